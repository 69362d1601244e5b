// Feeds arbitrary text to the colour-sheet parser.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "designs/colori.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto threads = tavolinex::parse_colour_sheet(std::string_view(reinterpret_cast<const char*>(data), size));
    (void)threads;
    return 0;
}
