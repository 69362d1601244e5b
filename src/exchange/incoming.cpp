// Designs dropped into DA_PREVENTIVARE: the listing, the move into PREVENTIVATI and the
// sidecar's key lines.

#include <algorithm>
#include <cerrno>

#include "designs/colori.hpp"
#include "exchange/folder_moves.hpp"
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
    const std::string ext = design.extension().native();
    // The new stem leaves every name of the design's family free, whether or not this design
    // brings that companion: a design must not land beside another job's sidecar or colour
    // sheet, nor move its own over them.
    const std::string family[] = {ext, ".txt", "_colori.txt", "_colori_Filoventa.txt"};

    // A name taken between the choice and the move (another program at work) makes the next
    // free stem the destination.
    std::string new_stem;
    fs::path target;
    for (int attempt = 0;; ++attempt) {
        const auto found = exchange::free_stem(used, stem, family);
        // A path without a plain file name names no design that could be moved.
        const auto to = found ? exchange::child_path(used, *found + ext) : std::nullopt;
        if (!to) return std::unexpected(os_error_text(EINVAL));
        const auto moved = exchange::move_file(design, *to);
        if (moved) {
            new_stem = *found;
            target = *to;
            break;
        }
        if (attempt >= 15 || !exchange::name_taken(*to)) return std::unexpected(moved.error());
    }

    // The design is in its new place: a companion that cannot follow stays where it is, and
    // the import goes on from the design's new path.
    fs::path sidecar = design;
    sidecar.replace_extension("txt");
    if (sidecar != design && fs::exists(sidecar, ec)) {
        if (const auto to = exchange::child_path(used, new_stem + ".txt")) (void)exchange::move_file(sidecar, *to);
    }
    if (const auto sheet = find_colour_sheet(design)) {
        std::string name = sheet->filename().native();
        if (const auto at = name.find(stem); at != std::string::npos) name.replace(at, stem.size(), new_stem);
        if (const auto to = exchange::child_path(used, name)) (void)exchange::move_file(*sheet, *to);
    }
    return target;
}

namespace {

// Calls `fn(line, key_line)` for every line of a sidecar, split at line feeds (a carriage
// return before one is dropped). `key_line` is set for a key line: an equals sign with a
// non-empty key before it that has no blank inside; every other line is a colour note.
template <typename F>
void for_each_sidecar_line(std::string_view notes, F&& fn) {
    while (!notes.empty()) {
        const auto lf = notes.find('\n');
        std::string_view line = notes.substr(0, lf);
        notes = lf == std::string_view::npos ? std::string_view() : notes.substr(lf + 1);
        if (lf != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);

        const auto eq = line.find('=');
        const std::string_view key = eq == std::string_view::npos ? std::string_view() : trim(line.substr(0, eq));
        if (key.empty() || key.find(' ') != std::string_view::npos)
            fn(line, std::optional<SidecarKeyLine>());
        else
            fn(line,
               std::optional<SidecarKeyLine>(SidecarKeyLine{to_lower(key), std::string(trim(line.substr(eq + 1)))}));
    }
}

}  // namespace

Sidecar parse_sidecar(std::string_view notes) {
    Sidecar out;
    for_each_sidecar_line(notes, [&](std::string_view line, const std::optional<SidecarKeyLine>& kv) {
        if (!kv) {
            out.colour_notes.emplace_back(line);
            return;
        }
        std::optional<std::string>* slot = kv->key == "cliente"     ? &out.cliente
                                           : kv->key == "oggetto"   ? &out.oggetto
                                           : kv->key == "ricamo"    ? &out.ricamo
                                           : kv->key == "quantita"  ? &out.quantita
                                           : kv->key == "posizioni" ? &out.posizioni
                                                                    : nullptr;
        // Only the first line of a key counts; unknown keys are no colour notes either.
        if (slot && !*slot) *slot = kv->value;
    });
    return out;
}

std::vector<SidecarKeyLine> sidecar_key_lines(std::string_view notes) {
    std::vector<SidecarKeyLine> out;
    for_each_sidecar_line(notes, [&](std::string_view, const std::optional<SidecarKeyLine>& kv) {
        if (kv) out.push_back(*kv);
    });
    return out;
}

}  // namespace tavolinex
