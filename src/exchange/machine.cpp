// Copies of accepted designs for the machine-transfer program, each with a job sidecar.

#include <fmt/format.h>

#include "designs/colori.hpp"
#include "exchange/folder_moves.hpp"
#include "exchange/scambio.hpp"
#include "util/alnum.hpp"
#include "util/files.hpp"
#include "util/text.hpp"

namespace tavolinex {

namespace fs = std::filesystem;

namespace {

// The line's name as a file-name part: letters, digits and hyphens, anything else an
// underscore, no underscores at the ends, at most 40 characters.
std::string short_name(std::string_view nome) {
    // Underscores are trimmed before the 40-character cut, so take the characters after them.
    const std::string all = underscore_non_alnum(nome, true);
    const std::string out = underscore_non_alnum(trim_underscores(all), true, 40);
    return out.empty() ? std::string("ricamo") : out;
}

// The source's extension as written; "pes" when it has none, or none that is valid text
// and fit for a file name.
std::string copy_extension(const fs::path& source) {
    std::string ext = source.extension().native();
    if (!ext.empty()) ext.erase(0, 1);
    const bool usable = !ext.empty() && is_valid_utf8(ext) && ext.find('\0') == std::string::npos;
    return usable ? ext : std::string("pes");
}

// The quote number goes into a file name: a separator (or a NUL, which would cut the name
// short) must not turn it into a path.
std::string number_for_file_name(std::string_view numero) {
    std::string out(numero);
    for (char& c : out)
        if (c == '/' || c == '\0') c = '_';
    return out;
}

std::string with_crlf(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (const char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

}  // namespace

std::string job_sidecar_text(const Preventivo& q, const Riga& line) {
    std::string text = fmt::format(
        "preventivo={}\ncliente={}\nricamo={}\nquantita={}\nposizioni={}\npunti={}\ncolori={}\n"
        "misura_mm={:.1f} x {:.1f}\nconsegna={}\n",
        q.numero, q.cliente.nome, line.nome, line.quantita, line.posizioni, line.punti, line.colori, line.larghezza_mm,
        line.altezza_mm, q.consegna);
    if (!line.note_colori.empty()) text += fmt::format("\n[colori]\n{}\n", line.note_colori);
    return with_crlf(text);
}

std::expected<std::uint32_t, std::string> send_to_machine(const DataStore& store, const Preventivo& q) {
    if (auto tree = ensure_exchange_tree(store); !tree) return std::unexpected(tree.error());
    const fs::path folder = machine_folder(store);
    const std::string numero = number_for_file_name(q.numero);

    std::uint32_t copied = 0;
    for (std::size_t k = 1; k <= q.righe.size(); ++k) {
        const Riga& line = q.righe[k - 1];
        const fs::path source(line.file);
        std::error_code ec;
        if (line.file.empty() || !fs::exists(source, ec)) continue;  // vanished since it was added

        const std::string stem = fmt::format("{}_{}_{}", numero, k, short_name(line.nome));
        // Copied under a hidden name and renamed in, never over an existing file: the
        // machine program sees either the whole design or none.
        const auto target = exchange::copy_under_free_name(source, folder, stem, "." + copy_extension(source));
        if (!target)
            return std::unexpected(
                fmt::format("non riesco a copiare {} ({})", line.file, os_error_text(target.error())));

        // The companions follow the copy's final name; their failures are not reported.
        const std::string final_stem = target->stem().native();
        const auto sidecar = exchange::child_path(folder, final_stem + ".txt");
        if (sidecar && *sidecar != *target) (void)exchange::put_file(*sidecar, job_sidecar_text(q, line));
        if (const auto sheet = find_colour_sheet(source)) {
            const auto bytes = read_outside_file(*sheet, COMPANION_FILE_LIMIT);
            const auto to = exchange::child_path(folder, final_stem + "_colori.txt");
            if (bytes && to) (void)exchange::put_file(*to, *bytes);
        }
        ++copied;
    }
    return copied;
}

}  // namespace tavolinex
