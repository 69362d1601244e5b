// The decisions of a quote line's card.

#include "ui/screens/line_card.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "ui/commands/undo.hpp"
#include "ui/screens/shell.hpp"
#include "ui/state/app_state.hpp"
#include "ui/state/status.hpp"

namespace tavolinex {

void apply_line_actions(AppState& s, const LineActions& actions) {
    std::vector<Riga>& lines = s.open_quote.righe;
    // No request is an index past every line, which is ignored like any other out of range.
    constexpr std::size_t none = std::numeric_limits<std::size_t>::max();
    const std::size_t remove = actions.remove.value_or(none);
    std::size_t duplicate = actions.duplicate.value_or(none);
    std::size_t change_file = actions.change_file.value_or(none);

    if (remove < lines.size()) {
        const std::string name = lines[remove].nome;
        // Any edit of this frame is a step of its own, so that "Annulla" takes back the
        // removal alone.
        note_quote_edits(s, false);
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(remove));
        note_quote_edits(s, false);
        set_info(s, name.empty() ? fmt::format("Riga {} tolta.", remove + 1) : fmt::format("Riga «{}» tolta.", name));
        s.status->undo_serial = s.history.serial;
        // Indices are those of the lines as they were drawn: they follow their line up, and a
        // request on the removed line itself is dropped.
        for (std::size_t* i : {&duplicate, &change_file}) {
            if (*i == remove)
                *i = none;
            else if (*i > remove && *i != none)
                --*i;
        }
    }
    if (duplicate < lines.size()) {
        Riga copy = lines[duplicate];
        copy.nome = fmt::format("{} (copia)", copy.nome);
        // The design is digitized once, whatever the number of lines that sew it.
        copy.punt_modo = DigitizingMode::Nessuna;
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(duplicate) + 1, std::move(copy));
        if (change_file > duplicate && change_file != none) ++change_file;
    }
    if (change_file < lines.size()) open_browser(s, LineTarget{change_file});
}

std::optional<std::string> size_warning(const Riga& line) {
    return size_warning(line.larghezza_mm, line.altezza_mm);
}

std::optional<std::string> size_warning(double width_mm, double height_mm) {
    constexpr double kLargest = 1000.0;
    if (!(width_mm > kLargest || height_mm > kLargest)) return std::nullopt;
    return fmt::format("Attenzione: {:.1f} x {:.1f} mm è più di un metro: il file potrebbe essere danneggiato, "
                       "controlla punti e misure prima di dare il prezzo.",
                       width_mm, height_mm);
}

void set_supplement(Riga& line, const std::string& name, bool ticked) {
    auto& list = line.supplementi;
    if (ticked) {
        if (std::find(list.begin(), list.end(), name) == list.end()) list.push_back(name);
    } else {
        std::erase(list, name);
    }
}

}  // namespace tavolinex
