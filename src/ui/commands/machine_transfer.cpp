// Sending an accepted quote's designs to the machine folder.

#include "ui/commands/machine_transfer.hpp"

#include <fmt/format.h>

#include "exchange/scambio.hpp"
#include "ui/state/status.hpp"

namespace tavolinex {

void send_open_quote_to_machine(AppState& s) {
    const auto sent = send_to_machine(s.store, s.open_quote);
    if (!sent)
        set_error(s, sent.error());
    else if (*sent == 0)
        set_error(s, "Nessun ricamo con il file da mandare.");
    else
        set_info(s, fmt::format("{} ricami copiati in PER_MACCHINA.", *sent));
}

}  // namespace tavolinex
