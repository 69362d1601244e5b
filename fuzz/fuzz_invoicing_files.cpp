// Feeds arbitrary text to the readers of fatturazione.json, clienti_fiscali.json and
// incassi.json, which several computers share. What reads must write text that reads back
// as the same record.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "invoicing/invoice_json.hpp"

namespace {

template <class Read, class Write>
void round_trip(std::string_view text, Read read, Write write) {
    const auto first = read(text);
    if (!first) return;
    const std::string written = write(*first);
    const auto again = read(written);
    if (!again || write(*again) != written) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tavolinex::invoicing;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    round_trip(text, fatturazione_from_json, fatturazione_to_json);
    round_trip(text, clienti_fiscali_from_json, clienti_fiscali_to_json);
    round_trip(text, incassi_from_json, incassi_to_json);
    if (const auto f = fatturazione_from_json(text)) (void)check_negozio(f->negozio);
    if (const auto c = clienti_fiscali_from_json(text))
        for (const auto& [id, d] : *c) (void)check_cliente(d);
    return 0;
}
