#pragma once
// The decompressor of the three HUS streams (commands, x and y): blocks of canonical
// Huffman codes with literal bytes and back-references.

#include <cstdint>
#include <optional>
#include <vector>

#include "designs/readers/bytes.hpp"

namespace tavolinex {

// Largest expected length accepted: it bounds the memory set aside for each output.
inline constexpr std::uint64_t HUS_MAX_EXPECTED = 10'000'000;

// The most a stream can produce past its expected length: decoding stops only once the
// output is longer than expected, and the last symbol may be a copy of up to 258 bytes.
inline constexpr std::uint64_t HUS_MAX_OVERSHOOT = 258;

// Decompresses one stream. The output may end short of `expected` (end symbol or end of
// input) or run past it by at most HUS_MAX_OVERSHOOT bytes. Nothing when `expected` is above
// HUS_MAX_EXPECTED or the stream is malformed.
std::optional<std::vector<std::uint8_t>> decompress_hus(Bytes stream, std::uint64_t expected);

}  // namespace tavolinex
