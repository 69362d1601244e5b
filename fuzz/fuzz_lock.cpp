// Feeds arbitrary text to the reader of a lock file, which any computer sharing the data folder
// (or any program) may have written, and arbitrary names to the test for the program's own
// temporaries. A holder read must write a text that reads back as the same holder.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "storage/safe_write.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tavolinex::storage;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)is_leftover_name(text);
    auto holder = lock_holder(text);
    if (!holder) return 0;
    const auto again = lock_holder(lock_text(*holder));
    // The one change the writing makes: no line break inside the computer's name.
    std::erase_if(holder->computer, [](char c) { return c == '\r' || c == '\n'; });
    if (!again || *again != *holder) __builtin_trap();
    return 0;
}
