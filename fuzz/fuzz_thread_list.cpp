// Feeds arbitrary text to the reader of fili.json, the thread list the shop's computers share
// and edit by hand. A list that reads must write text that reads back as the same list, and
// merging it into itself adds nothing (a hand-edited list may hold one thread twice).

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "threads/thread_list.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tavolinex;
    const auto list = thread_list_from_json(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!list) return 0;
    const auto back = thread_list_from_json(thread_list_to_json(*list));
    if (!back || *back != *list) __builtin_trap();
    const ThreadListMerge again = merge_threads(*list, *list);
    if (again.added != 0 || again.list.size() != list->size()) __builtin_trap();
    return 0;
}
