// Feeds arbitrary bytes to the design decoder. The first byte picks the extension the file
// claims (one past the table means an unknown one); the rest is the file. A design that
// decodes is also measured for thread, drawn as a thumbnail (also as the file manager's PNG) and on an approval sheet, whatever
// its points.

#include <cstddef>
#include <cstdint>

#include "designs/consumo.hpp"
#include "designs/ricamo.hpp"
#include "pdf/approvazione.hpp"
#include "util/files.hpp"
#include "util/png.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // read_design never hands a decoder more than this.
    if (size == 0 || size - 1 > tavolinex::DESIGN_FILE_LIMIT) return 0;
    const auto& exts = tavolinex::SUPPORTED_EXTENSIONS;
    const std::size_t pick = data[0] % (exts.size() + 1);
    const std::string_view ext = pick < exts.size() ? exts[pick] : std::string_view("txt");
    auto design = tavolinex::decode_design(tavolinex::Bytes(data + 1, size - 1), ext);
    if (design) {
        // A successful design must keep the builder's invariants.
        if (design->blocks.empty() || design->colour_changes + 1 != design->blocks.size() || design->stitches == 0)
            __builtin_trap();
        const tavolinex::ThreadUsage usage = tavolinex::thread_usage(*design);
        if (usage.blocks.size() != design->blocks.size()) __builtin_trap();
        const int side = 16 + static_cast<int>(size % 64);
        if (tavolinex::draw_design_picture(*design, side).size() != static_cast<std::size_t>(side * side * 4))
            __builtin_trap();
        // The file manager's thumbnail: the palette picture and its PNG file.
        if (const auto indexed = tavolinex::draw_design_indices(*design, side))
            if (tavolinex::encode_png_indexed(indexed->rows, indexed->palette, side, side).empty()) __builtin_trap();
        tavolinex::Preventivo q;
        q.righe.resize(1);
        const tavolinex::Design* designs[] = {&*design};
        if (tavolinex::build_approval_pdf(q, tavolinex::Impostazioni{}, designs).empty()) __builtin_trap();
    }
    return 0;
}
