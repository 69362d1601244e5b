// Designs dropped into DA_PREVENTIVARE: the listing, the move into PREVENTIVATI and the
// sidecar's key lines.

#include <algorithm>
#include <cerrno>

#include "designs/colori.hpp"
#include "exchange/files.hpp"
#include "exchange/scambio.hpp"
#include "util/files.hpp"
#include "util/text.hpp"

namespace tavolinex {

namespace fs = std::filesystem;

std::vector<fs::path> scan_incoming(const DataStore& store) {
    std::vector<fs::path> found;
    std::error_code ec;
    fs::directory_iterator it(incoming_folder(store), ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::error_code type_error;
        // Sidecars and colour sheets lie beside the designs; only the designs are listed.
        if (it->is_regular_file(type_error) && is_design_extension(it->path())) found.push_back(it->path());
    }
    if (ec) return {};  // a folder that cannot be read lists nothing
    std::sort(found.begin(), found.end());
    return found;
}

std::expected<fs::path, std::string> take_incoming(const DataStore& store, const fs::path& design) {
    const fs::path used = used_folder(store);
    std::error_code ec;
    fs::create_directories(used, ec);
    if (ec) return std::unexpected(ec.message());

    const std::string stem = design.stem().native();
    // A path without a plain file name names no design that could be moved.
    const auto target = exchange::unique_child(used, stem, design.extension().native());
    if (!target) return std::unexpected(os_error_text(EINVAL));
    const std::string new_stem = target->stem().native();

    std::vector<std::pair<fs::path, fs::path>> moves{{design, *target}};
    fs::path sidecar = design;
    sidecar.replace_extension("txt");
    if (fs::exists(sidecar, ec)) {
        if (auto to = exchange::child_path(used, new_stem + ".txt")) moves.emplace_back(sidecar, *to);
    }
    if (const auto sheet = find_colour_sheet(design)) {
        std::string name = sheet->filename().native();
        if (const auto at = name.find(stem); at != std::string::npos) name.replace(at, stem.size(), new_stem);
        if (auto to = exchange::child_path(used, name)) moves.emplace_back(*sheet, *to);
    }

    // In this order, so that a failure never leaves companions moved without their design.
    for (const auto& [from, to] : moves)
        if (auto moved = exchange::move_file(from, to); !moved) return std::unexpected(moved.error());
    return *target;
}

Sidecar parse_sidecar(std::string_view notes) {
    Sidecar out;
    while (!notes.empty()) {
        const auto lf = notes.find('\n');
        std::string_view line = notes.substr(0, lf);
        notes = lf == std::string_view::npos ? std::string_view() : notes.substr(lf + 1);
        if (lf != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);

        const auto eq = line.find('=');
        const std::string_view key = eq == std::string_view::npos ? std::string_view() : trim(line.substr(0, eq));
        if (key.empty() || key.find(' ') != std::string_view::npos) {
            out.colour_notes.emplace_back(line);
            continue;
        }
        const std::string lower = to_lower(key);
        std::optional<std::string>* slot = lower == "cliente"     ? &out.cliente
                                           : lower == "oggetto"   ? &out.oggetto
                                           : lower == "ricamo"    ? &out.ricamo
                                           : lower == "quantita"  ? &out.quantita
                                           : lower == "posizioni" ? &out.posizioni
                                                                  : nullptr;
        // Only the first line of a key counts; unknown keys are no colour notes either.
        if (slot && !*slot) *slot = std::string(trim(line.substr(eq + 1)));
    }
    return out;
}

}  // namespace tavolinex
