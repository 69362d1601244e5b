// Turning a path into a Design: reader choice by signature and extension, the no-stitch
// check, and the companion notes file and colour sheet.

#include <fmt/format.h>

#include <iostream>
#include <ostream>
#include <ranges>

#include "designs/colori.hpp"
#include "designs/miniatura.hpp"
#include "designs/readers/readers.hpp"
#include "util/files.hpp"
#include "util/text.hpp"

namespace tavolinex {

namespace {

// The final path component as raw bytes, ignoring trailing separators.
std::string final_component(const std::filesystem::path& path) {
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
    if (dot == std::string::npos || dot == 0) return std::string::npos;
    return dot;
}

Bytes as_bytes(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

std::filesystem::path notes_path(const std::filesystem::path& path) {
    const std::string name = final_component(path);
    const auto dot = extension_dot(name);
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
    if (!is_valid_utf8(ext)) return {};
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

DesignResult decode_design(Bytes data, std::string_view ext) {
    ByteReader in(data);
    auto starts_with = [&](const char* sig) {
        for (int i = 0; i < 4; ++i)
            if (in.u8(static_cast<std::uint64_t>(i)) != static_cast<std::uint8_t>(sig[i])) return false;
        return true;
    };

    DesignResult result = std::unexpected(std::string());
    if (starts_with("#PES")) {
        result = read_pes(data);
    } else if (starts_with("#PEC")) {
        result = read_pec(data);
    } else if (ext == "pes")
        result = read_pes(data);
    else if (ext == "pec")
        result = read_pec(data);
    else if (ext == "phb")
        result = read_phb(data);
    else if (ext == "phc")
        result = read_phc(data);
    else if (ext == "dst")
        result = read_tajima(data, 512, "DST");
    else if (ext == "exy")
        result = read_tajima(data, 256, "EXY");
    else if (ext == "tap")
        result = read_tajima(data, 0, "TAP");
    else if (ext == "jef")
        result = read_jef(data);
    else if (ext == "jpx")
        result = read_jpx(data);
    else if (ext == "sew")
        result = read_sew(data);
    else if (ext == "exp")
        result = read_exp(data);
    else if (ext == "emd")
        result = read_emd(data);
    else if (ext == "bro")
        result = read_bro(data);
    else if (ext == "dsb")
        result = read_dsb(data);
    else if (ext == "dsz")
        result = read_dsz(data);
    else if (ext == "fxy")
        result = read_fxy(data);
    else if (ext == "gt")
        result = read_gt(data);
    else if (ext == "u01")
        result = read_u01(data);
    else if (ext == "dat")
        result = read_dat(data);
    else if (ext == "10o")
        result = read_10o(data);
    else if (ext == "inb")
        result = read_inb(data);
    else if (ext == "ksm")
        result = read_ksm(data);
    else if (ext == "100")
        result = read_100(data);
    else if (ext == "hus")
        result = read_hus(data);
    else if (ext == "vp3")
        result = read_vp3(data);
    else if (ext == "shv")
        result = read_shv(data);
    else if (ext == "pcs" || ext == "pcd" || ext == "pcq")
        result = read_pcs(data, to_upper(ext));
    else if (ext == "max")
        result = read_max(data);
    else if (ext == "mit")
        result = read_mit(data);
    else if (ext == "new")
        result = read_new(data);
    else if (ext == "stc")
        result = read_stc(data);
    else if (ext == "tbf")
        result = read_tbf(data);
    else if (ext == "xxx")
        result = read_xxx(data);
    else if (ext == "zxy")
        result = read_zxy(data);
    else if (ext == "zhs")
        result = read_zhs(data);
    else
        return std::unexpected("formato non riconosciuto: si possono aprire file " + supported_formats_text());

    if (!result) return result;
    if (result->stitches == 0)
        return std::unexpected(
            fmt::format("nel file {} non ho trovato punti: forse e' rovinato o di un tipo diverso", to_upper(ext)));
    return result;
}

DesignResult read_design(const std::filesystem::path& path) {
    auto bytes = read_outside_file(path, DESIGN_FILE_LIMIT);
    if (!bytes) return std::unexpected(fmt::format("non riesco ad aprire il file ({})", bytes.error()));

    DesignResult design = decode_design(as_bytes(*bytes), design_extension(path));
    if (!design) return design;

    if (auto notes = read_outside_file(notes_path(path), COMPANION_FILE_LIMIT))
        design->notes = std::string(trim(utf8_repair(*notes)));

    if (auto sheet = read_colour_sheet(path)) {
        design->threads = std::move(*sheet);
        design->threads_from_sheet = true;
    }
    return design;
}

std::optional<int> run_command_line(std::span<const std::string> args, std::ostream& out) {
    return run_command_line(args, out, std::cerr);
}

std::optional<int> run_command_line(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
    if (args.size() >= 2 && args[1] == "--miniatura") return thumbnail_command(args, err);
    if (args.size() < 3 || args[1] != "--leggi") return std::nullopt;
    for (std::size_t i = 2; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const DesignResult d = read_design(std::filesystem::path(arg));
        if (d)
            out << fmt::format("{}: {} punti, {} cambi, {} salti, {:.1f} x {:.1f} mm\n", arg, d->stitches,
                               d->colour_changes, d->jumps, d->width_mm, d->height_mm);
        else
            out << fmt::format("{}: {}\n", arg, d.error());
        out.flush();
    }
    return 0;
}

}  // namespace tavolinex
