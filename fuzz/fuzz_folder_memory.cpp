// Feeds arbitrary text to the reader of the design browser's memory file
// ("cartelle_{computer}.txt" in the data folder, which a shop may edit by hand). It keeps at
// most one folder per number, and what it read writes as text that reads back the same.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "ui/sfoglia/folder_memory.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tavolinex;
    const FolderMemory read = parse_folder_memory(std::string_view(reinterpret_cast<const char*>(data), size));
    if (read.folders.size() > MAX_MEMORISED_FOLDERS) __builtin_trap();
    for (std::size_t i = 0; i < read.folders.size(); ++i) {
        const MemorisedFolder& f = read.folders[i];
        if (f.numero == 0 || f.numero > MAX_MEMORISED_FOLDERS || (i > 0 && read.folders[i - 1].numero >= f.numero))
            __builtin_trap();
    }
    // A path that cannot be stored (a line break inside it) is left out of the text.
    const std::string text = format_folder_memory(read);
    if (format_folder_memory(parse_folder_memory(text)) != text) __builtin_trap();
    return 0;
}
