// Turning a path into a Design: reader choice by signature and extension through one table,
// the no-stitch check, and the companion notes file and colour sheet.

#include <fmt/format.h>

#include <array>
#include <iostream>
#include <ostream>
#include <ranges>
#include <span>

#include "designs/colori.hpp"
#include "designs/miniatura.hpp"
#include "designs/readers/readers.hpp"
#include "util/files.hpp"
#include "util/text.hpp"

namespace tavolinex {

namespace {

// The final path component as raw bytes, ignoring trailing separators.
std::string final_component(const std::filesystem::path& path) {
    // Works on the text because filename() is empty for a path with a trailing slash; here
    // "lavori/rosa.pes/" still gives "rosa.pes".
    std::string s = path.native();
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    const auto slash = s.rfind('/');
    std::string name = slash == std::string::npos ? s : s.substr(slash + 1);
    if (name == "." || name == ".." || name == "/") return {};
    return name;
}

// Position of the extension's dot in a file name, or npos when the name has no extension.
std::size_t extension_dot(const std::string& name) {
    const auto dot = name.rfind('.');
    // A leading dot marks a hidden file, not an extension: ".pes" has none, while "rosa.v2.pes" is
    // split at the last dot.
    if (dot == std::string::npos || dot == 0) return std::string::npos;
    return dot;
}

// A view, not a copy: the string must stay alive and unchanged while the bytes are in use.
Bytes as_bytes(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

std::filesystem::path notes_path(const std::filesystem::path& path) {
    const std::string name = final_component(path);
    const auto dot = extension_dot(name);
    // Only the last extension is replaced: "rosa.v2.pes" leads to "rosa.v2.txt", and a name
    // without extension just gains ".txt".
    const std::string notes_name = (dot == std::string::npos ? name : name.substr(0, dot)) + ".txt";
    return path.parent_path() / notes_name;
}

}  // namespace

std::string incomplete_file_error(std::string_view label) {
    return fmt::format("file {} incompleto o non valido", label);
}

std::string design_extension(const std::filesystem::path& path) {
    const std::string name = final_component(path);
    const auto dot = extension_dot(name);
    if (dot == std::string::npos) return {};
    const std::string_view ext = std::string_view(name).substr(dot + 1);
    // The extension can end up in a message shown to the user, so one that is not valid UTF-8 is
    // treated as missing.
    if (!is_valid_utf8(ext)) return {};
    // Lower case, to match the keys of the reader table: "ROSA.PES" gives "pes".
    return to_lower(ext);
}

bool is_design_extension(const std::filesystem::path& path) {
    const std::string ext = design_extension(path);
    for (auto e : SUPPORTED_EXTENSIONS)
        if (ext == e) return true;
    return false;
}

std::string supported_formats_text() {
    return join(SUPPORTED_EXTENSIONS | std::views::transform([](std::string_view e) { return to_upper(e); }), ", ");
}

namespace {

// Files that say what they are: their signature wins over the name.
constexpr std::array<FormatReader, 2> kSignatureReaders = {{
    {"#PES", [](Bytes d) { return read_pes(d); }},
    {"#PEC", [](Bytes d) { return read_pec(d); }},
}};

// One row per readable extension, in the order of SUPPORTED_EXTENSIONS (a test holds them
// together).
constexpr std::array<FormatReader, SUPPORTED_EXTENSIONS.size()> kFormatReaders = {{
    {"pes", [](Bytes d) { return read_pes(d); }},
    {"pec", [](Bytes d) { return read_pec(d); }},
    {"phb", [](Bytes d) { return read_phb(d); }},
    {"phc", [](Bytes d) { return read_phc(d); }},
    {"dst", [](Bytes d) { return read_tajima(d, 512, "DST"); }},
    {"tap", [](Bytes d) { return read_tajima(d, 0, "TAP"); }},
    {"exy", [](Bytes d) { return read_tajima(d, 256, "EXY"); }},
    {"dsb", [](Bytes d) { return read_dsb(d); }},
    {"dsz", [](Bytes d) { return read_dsz(d); }},
    {"fxy", [](Bytes d) { return read_fxy(d); }},
    {"gt", [](Bytes d) { return read_gt(d); }},
    {"u01", [](Bytes d) { return read_u01(d); }},
    {"dat", [](Bytes d) { return read_dat(d); }},
    {"exp", [](Bytes d) { return read_exp(d); }},
    {"jef", [](Bytes d) { return read_jef(d); }},
    {"jpx", [](Bytes d) { return read_jpx(d); }},
    {"sew", [](Bytes d) { return read_sew(d); }},
    {"hus", [](Bytes d) { return read_hus(d); }},
    {"vp3", [](Bytes d) { return read_vp3(d); }},
    {"shv", [](Bytes d) { return read_shv(d); }},
    {"xxx", [](Bytes d) { return read_xxx(d); }},
    {"tbf", [](Bytes d) { return read_tbf(d); }},
    {"10o", [](Bytes d) { return read_10o(d); }},
    {"100", [](Bytes d) { return read_100(d); }},
    {"ksm", [](Bytes d) { return read_ksm(d); }},
    {"pcs", [](Bytes d) { return read_pcs(d, "PCS"); }},
    {"pcd", [](Bytes d) { return read_pcs(d, "PCD"); }},
    {"pcq", [](Bytes d) { return read_pcs(d, "PCQ"); }},
    {"max", [](Bytes d) { return read_max(d); }},
    {"mit", [](Bytes d) { return read_mit(d); }},
    {"new", [](Bytes d) { return read_new(d); }},
    {"zxy", [](Bytes d) { return read_zxy(d); }},
    {"inb", [](Bytes d) { return read_inb(d); }},
    {"stc", [](Bytes d) { return read_stc(d); }},
    {"bro", [](Bytes d) { return read_bro(d); }},
    {"emd", [](Bytes d) { return read_emd(d); }},
    {"zhs", [](Bytes d) { return read_zhs(d); }},
}};

}  // namespace

// The span points at a constant with static lifetime, so callers may keep it.
std::span<const FormatReader> format_readers() {
    return kFormatReaders;
}

// Chooses one reader, runs it and refuses a design without stitches. ext must be in lower case and
// without the dot, as design_extension returns it, because it is compared exactly with the table
// keys.
DesignResult decode_design(Bytes data, std::string_view ext) {
    const ByteReader in(data);
    const auto starts_with = [&](std::string_view sig) {
        for (std::size_t i = 0; i < sig.size(); ++i)
            if (in.u8(i) != static_cast<std::uint8_t>(sig[i])) return false;
        return true;
    };
    // Null until a row matches, and the first match stays. Signatures are tried first, so data
    // starting with "#PEC" goes to read_pec even when the file is named "rosa.dst"; the extension
    // decides only when no signature fits.
    const FormatReader* reader = nullptr;
    for (const FormatReader& r : kSignatureReaders)
        if (starts_with(r.key)) reader = reader ? reader : &r;
    for (const FormatReader& r : kFormatReaders)
        if (!reader && r.key == ext) reader = &r;
    if (!reader) return std::unexpected("formato non riconosciuto: si possono aprire file " + supported_formats_text());

    DesignResult result = reader->read(data);
    // The reader's own error goes back unchanged; the stitch count may be read only once there is
    // a design.
    if (!result) return result;
    // Some formats have no signature to check, so a wrong or damaged file can be decoded without
    // an error and still hold nothing to sew. The zero count turns that into a message.
    if (result->stitches == 0)
        return std::unexpected(
            fmt::format("nel file {} non ho trovato punti: forse e' rovinato o di un tipo diverso", to_upper(ext)));
    return result;
}

// Only a failure to read or decode the design itself is an error. The notes and the colour sheet
// are optional, and the design is returned without them.
DesignResult read_design(const std::filesystem::path& path) {
    auto bytes = read_outside_file(path, DESIGN_FILE_LIMIT);
    if (!bytes) return std::unexpected(fmt::format("non riesco ad aprire il file ({})", bytes.error()));

    // as_bytes only points into *bytes, which lives until the end of this function and so outlasts
    // the decoding.
    DesignResult design = decode_design(as_bytes(*bytes), design_extension(path));
    if (!design) return design;

    if (auto notes = read_outside_file(notes_path(path), COMPANION_FILE_LIMIT))
        design->notes = std::string(trim(utf8_repair(*notes)));

    // A sheet with at least one valid thread replaces the whole list from the design file; the two
    // are not merged. The flag records where the list came from.
    if (auto sheet = read_colour_sheet(path)) {
        design->threads = std::move(*sheet);
        design->threads_from_sheet = true;
    }
    return design;
}

std::optional<int> run_command_line(std::span<const std::string> args, std::ostream& out) {
    return run_command_line(args, out, std::cerr);
}

// Nothing means the arguments ask for no command handled here, and the caller decides what to do
// next; a number is the result of a command that ran.
std::optional<int> run_command_line(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
    if (args.size() >= 2 && args[1] == "--miniatura") return thumbnail_command(args, err);
    // args[0] is not looked at. "--leggi" needs at least one path after it, and without one it
    // counts as no command. The size is tested before args[1] is read.
    if (args.size() < 3 || args[1] != "--leggi") return std::nullopt;
    for (std::size_t i = 2; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A file that cannot be read gets a line with its error and the loop goes on to the next;
        // the result is 0 either way.
        const DesignResult d = read_design(std::filesystem::path(arg));
        if (d)
            out << fmt::format("{}: {} punti, {} cambi, {} salti, {:.1f} x {:.1f} mm\n", arg, d->stitches,
                               d->colour_changes, d->jumps, d->width_mm, d->height_mm);
        else
            out << fmt::format("{}: {}\n", arg, d.error());
        // Flushed after each file, so finished lines are already out while a later file is still
        // being read.
        out.flush();
    }
    return 0;
}

}  // namespace tavolinex
