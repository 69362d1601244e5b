// The key lines of a sidecar as the incoming screen lists them, under the same line rules as
// parse_sidecar.

#include "exchange/scambio.hpp"
#include "util/text.hpp"

namespace tavolinex {

std::vector<SidecarKeyLine> sidecar_key_lines(std::string_view notes) {
    std::vector<SidecarKeyLine> out;
    while (!notes.empty()) {
        const auto lf = notes.find('\n');
        std::string_view line = notes.substr(0, lf);
        notes = lf == std::string_view::npos ? std::string_view() : notes.substr(lf + 1);
        if (lf != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);

        const auto eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        const std::string_view key = trim(line.substr(0, eq));
        // A key with a blank inside makes the line a colour note.
        if (key.empty() || key.find(' ') != std::string_view::npos) continue;
        out.push_back({to_lower(key), std::string(trim(line.substr(eq + 1)))});
    }
    return out;
}

}  // namespace tavolinex
