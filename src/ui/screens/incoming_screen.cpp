// The incoming designs screen: what each waiting design shows, the folder button and the two
// buttons of a row.

#include "ui/screens/incoming_screen.hpp"

#include <fmt/format.h>

#include "exchange/scambio.hpp"
#include "ui/commands/design_import.hpp"
#include "ui/commands/desktop.hpp"
#include "ui/screens/customers_screen.hpp"
#include "ui/screens/line_card.hpp"
#include "ui/screens/quote_screen.hpp"
#include "ui/state/app_state.hpp"

namespace tavolinex {

std::string incoming_folder_text(const AppState& s) {
    return fmt::format("Cartella: {}", incoming_folder(s.store).string());
}

void open_incoming_folder(AppState& s) {
    // The folder may not be there yet; when it cannot be made, the file manager says so.
    (void)ensure_exchange_tree(s.store);
    open_with_desktop(s, incoming_folder(s.store));
}

std::vector<IncomingRow> incoming_rows(const AppState& s) {
    std::vector<IncomingRow> rows;
    rows.reserve(s.incoming.size());
    for (std::size_t i = 0; i < s.incoming.size(); ++i) {
        const IncomingDesign& in = s.incoming[i];
        IncomingRow row;
        row.index = i;
        row.path = in.path;
        row.name = in.path.filename().string();
        if (in.design) {
            const Design& d = *in.design;
            row.design = &d;
            const std::uint64_t colours = std::uint64_t{d.colour_changes} + 1;
            row.stats = fmt::format("{} punti · {} {} · {:.1f} x {:.1f} mm", stitch_count_text(d.stitches), colours,
                                    colours == 1 ? "colore" : "colori", d.width_mm, d.height_mm);
            row.warning = size_warning(d.width_mm, d.height_mm);
            for (const SidecarKeyLine& k : sidecar_key_lines(d.notes))
                row.key_lines.push_back(fmt::format("{}: {}", k.key, k.value));
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

void apply_incoming_choice(AppState& s, const std::optional<IncomingChoice>& choice) {
    if (!choice) return;
    if (choice->new_quote)
        use_incoming_in_new_quote(s, choice->path);
    else
        add_incoming_to_open_quote(s, choice->path);
}

}  // namespace tavolinex
