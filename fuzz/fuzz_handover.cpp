// Feeds arbitrary bytes to the reader of the message a second start sends to the running
// window. A message it takes must be exactly what the writer makes of the files it found.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "instance/handover.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tavolinex::instance;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto files = parse_handover(bytes);
    if (!files) return 0;
    const auto written = encode_handover(*files);
    if (written.size() != 1 || written[0] != bytes) __builtin_trap();
    if (handover_body_length(bytes.substr(0, kHeaderBytes)) != size - kHeaderBytes) __builtin_trap();
    return 0;
}
