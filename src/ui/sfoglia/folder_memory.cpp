// The design browser's memory file: reading it and naming it after the computer.

#include "ui/sfoglia/folder_memory.hpp"

#include <algorithm>
#include <cstdlib>

#include <fmt/format.h>

#include "storage/data_files.hpp"
#include "util/alnum.hpp"
#include "util/files.hpp"
#include "util/text.hpp"

namespace tavolinex {

namespace {

// Finds the name of the memory file for this computer and converts its text to and from a
// FolderMemory. computer_name picks the first name source that answers and cleans it, and
// folder_memory_file builds the path from the result. read_folder_memory fetches the text and
// hands it to parse_folder_memory, which drops lines it cannot use; format_folder_memory writes
// the same three-field lines, so a change to the format must be made in both.
constexpr std::size_t kMaxNameChars = 60;
// A host name is at most 64 bytes; the file may carry a comment or two.
constexpr std::uint64_t kHostnameFileLimit = 64 << 10;

// A set, non-empty environment variable.
std::optional<std::string> env(const char* name) {
    const char* value = std::getenv(name);
    // An empty variable counts as unset, so computer_name goes on to its next source.
    if (value == nullptr || *value == '\0') return std::nullopt;
    return std::string(value);
}

}  // namespace

std::string file_safe_computer_name(std::string_view raw) {
    const std::string repaired = utf8_repair(raw);
    const std::string out = underscore_non_alnum(trim(repaired), true, kMaxNameChars);
    return out.empty() ? std::string("questo_pc") : out;
}

std::string computer_name() {
    if (auto v = env("COMPUTERNAME")) return file_safe_computer_name(*v);
    if (auto v = env("HOSTNAME")) return file_safe_computer_name(*v);
    const auto text = read_outside_file("/etc/hostname", kHostnameFileLimit);
    // A failed read becomes an empty name, which ends as "questo_pc".
    return file_safe_computer_name(text ? *text : std::string());
}

std::filesystem::path folder_memory_file(const std::filesystem::path& data_folder) {
    return data_folder / fmt::format("cartelle_{}.txt", computer_name());
}

FolderMemory parse_folder_memory(std::string_view text) {
    FolderMemory memory;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // The last line must empty the text by hand: npos + 1 wraps to 0, and the loop would read
        // the same line for ever.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);

        const std::size_t first = line.find(';');
        if (first == std::string_view::npos) continue;
        // Only the first two semicolons separate fields, so a path may hold more:
        // "2;Fiori;/dati/a;b" gives 2, "Fiori" and "/dati/a;b".
        const std::size_t second = line.find(';', first + 1);
        if (second == std::string_view::npos) continue;
        // Digits only; a number beyond 32 bits is no memorised folder either.
        const auto number = parse_u32(trim(line.substr(0, first)));
        const std::string_view name = trim(line.substr(first + 1, second - first - 1));
        const std::string_view path = trim(line.substr(second + 1));
        if (!number || path.empty()) continue;

        if (*number == 0) {
            memory.last_folder = std::filesystem::path(std::string(path));
        } else if (*number <= MAX_MEMORISED_FOLDERS) {
            // The first line with a number wins, while for number 0 a later line replaces an
            // earlier one.
            const bool taken = std::any_of(memory.folders.begin(), memory.folders.end(),
                                           [&](const MemorisedFolder& f) { return f.numero == *number; });
            if (!taken) memory.folders.push_back({*number, std::string(name), std::string(path)});
        }
    }
    std::stable_sort(memory.folders.begin(), memory.folders.end(),
                     [](const MemorisedFolder& a, const MemorisedFolder& b) { return a.numero < b.numero; });
    return memory;
}

std::optional<FolderMemory> read_folder_memory(const std::filesystem::path& file) {
    const auto text = read_outside_file(file, FOLDER_MEMORY_LIMIT);
    if (!text) return std::nullopt;
    return parse_folder_memory(*text);
}

std::string format_folder_memory(const FolderMemory& memory) {
    // A line break would cut the record in two, and parse_folder_memory skips an empty path
    // anyway.
    const auto storable = [](const std::string& path) {
        return !path.empty() && path.find_first_of("\r\n") == std::string::npos;
    };
    std::string out;
    if (memory.last_folder && storable(memory.last_folder->string()))
        out += fmt::format("0;ultima;{}\n", memory.last_folder->string());
    for (const MemorisedFolder& f : memory.folders) {
        if (!storable(f.path.string())) continue;
        // A semicolon left in the name would move the path's start: "A;B" before "/x" would read
        // back as the path "B;/x".
        std::string name = f.nome;
        std::replace_if(
            name.begin(), name.end(), [](char c) { return c == ';' || c == '\r' || c == '\n'; }, ' ');
        out += fmt::format("{};{};{}\n", f.numero, name, f.path.string());
    }
    return out;
}

}  // namespace tavolinex
