// Feeds arbitrary text to the reader of the recovery file, which every start of the program
// reads when it finds one. What reads must write text that reads back as the same work; what
// does not read must say why.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ui/commands/recovery.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tavolinex;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto first = recovery_from_json(text, "2027-01-02");
    if (!first) {
        if (first.error().empty()) __builtin_trap();
        return 0;
    }
    // Every number that reads is finite, so whatever reads must write.
    const auto written = recovery_to_json(first->content, first->written_at);
    if (!written) __builtin_trap();
    const auto second = recovery_from_json(*written, "2027-01-02");
    if (!second || second->content != first->content || second->written_at != first->written_at) __builtin_trap();
    return 0;
}
