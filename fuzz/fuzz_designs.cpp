// Feeds arbitrary bytes to the design decoder. The first byte picks the extension the file
// claims (one past the table means an unknown one); the rest is the file.

#include <cstddef>
#include <cstdint>

#include "designs/ricamo.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const auto& exts = tavolinex::SUPPORTED_EXTENSIONS;
    const std::size_t pick = data[0] % (exts.size() + 1);
    const std::string_view ext = pick < exts.size() ? exts[pick] : std::string_view("txt");
    auto design = tavolinex::decode_design(tavolinex::Bytes(data + 1, size - 1), ext);
    if (design) {
        // A successful design must keep the builder's invariants.
        if (design->blocks.empty() || design->colour_changes + 1 != design->blocks.size() || design->stitches == 0)
            __builtin_trap();
    }
    return 0;
}
