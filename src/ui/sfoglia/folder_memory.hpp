#pragma once
// The design browser's memory file "cartelle_{computer}.txt" in the data folder: the last
// folder a design was chosen from and up to five numbered folders. One file per computer,
// because the data folder may sit on a share used by several shop computers whose paths differ.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavolinex {

inline constexpr std::uint32_t MAX_MEMORISED_FOLDERS = 5;

struct MemorisedFolder {
    std::uint32_t numero = 0;  // 1..MAX_MEMORISED_FOLDERS
    std::string nome;
    std::filesystem::path path;
    bool operator==(const MemorisedFolder&) const = default;
};

struct FolderMemory {
    std::optional<std::filesystem::path> last_folder;
    std::vector<MemorisedFolder> folders;  // sorted by number, one per number
    bool operator==(const FolderMemory&) const = default;
};

// A raw computer name made safe for a file name: trimmed, at most 60 characters, everything
// but Unicode letters, digits and "-" turned into "_"; "questo_pc" when nothing is left.
std::string file_safe_computer_name(std::string_view raw);

// COMPUTERNAME, else HOSTNAME, else /etc/hostname, made safe as above.
std::string computer_name();

std::filesystem::path folder_memory_file(const std::filesystem::path& data_folder);

// Lines "0;ultima;{path}" and "{number};{name};{path}"; anything else is skipped.
FolderMemory parse_folder_memory(std::string_view text);

// Nothing when the file is missing or unreadable.
std::optional<FolderMemory> read_folder_memory(const std::filesystem::path& file);

// The file's text, one line per record, the last folder first. A name cannot hold ";" or a
// line break (they become blanks); a path with a line break cannot be stored and is left out.
std::string format_folder_memory(const FolderMemory& memory);

}  // namespace tavolinex
