// Feeds arbitrary streams to the HUS decompressor. The first three bytes (little-endian,
// 20 bits kept) are the expected length; the rest is the stream.

#include <cstddef>
#include <cstdint>

#include "designs/readers/hus.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const tavolinex::ByteReader in(tavolinex::Bytes(data, size));
    const auto b0 = in.u8(0), b1 = in.u8(1), b2 = in.u8(2);
    if (!b0 || !b1 || !b2) return 0;
    const std::uint64_t expected = (std::uint64_t{*b0} | std::uint64_t{*b1} << 8 | std::uint64_t{*b2} << 16) & 0xFFFFF;
    const auto out = tavolinex::decompress_hus(in.tail(3), expected);
    // Decoding stops once the output is longer than expected, after one symbol at most.
    if (out && out->size() > expected + tavolinex::HUS_MAX_OVERSHOOT) __builtin_trap();
    return 0;
}
