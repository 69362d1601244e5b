// Feeds arbitrary bytes to the reader of a thread list's CSV, as a shop's spreadsheet may save
// anything. Every thread taken must be a whole thread in valid UTF-8 that the list's file
// writes and reads back unchanged; the counts stay within their limits.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "threads/thread_list.hpp"
#include "util/text.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tavolinex;
    const ThreadCsv read = read_thread_csv(std::string_view(reinterpret_cast<const char*>(data), size));
    if (read.taken.size() > kMostCsvThreads || read.refused.size() > kMostListedRefusals) __builtin_trap();
    for (const ShopThread& t : read.taken) {
        if (t.marca.empty() || (t.codice.empty() && t.nome.empty())) __builtin_trap();
        if (!is_valid_utf8(t.marca) || !is_valid_utf8(t.codice) || !is_valid_utf8(t.nome)) __builtin_trap();
    }
    for (const RefusedRow& r : read.refused)
        if (r.line == 0 || r.reason.empty() || !is_valid_utf8(r.text)) __builtin_trap();
    const auto back = thread_list_from_json(thread_list_to_json(read.taken));
    if (!back || *back != read.taken) __builtin_trap();
    return 0;
}
