// Feeds arbitrary text to the reader of invii.json, the file several computers share. What
// reads must write text that reads back as the same memory, also when written over the text
// it came from (whose unknown keys are kept).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "storage/invii.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tavolinex;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const SendMemory first = parse_send_memory(text);
    const std::string written = send_memory_text(first);
    if (parse_send_memory(written) != first) __builtin_trap();
    const std::string over = send_memory_text(first, text);
    if (parse_send_memory(over) != first) __builtin_trap();
    return 0;
}
