#pragma once
// The program's own memory of sending and printing, "invii.json" in the data folder: the day
// each quote was sent, the follow-up delay and, per computer, the printer and the copies.
// The data folder may be shared by several shop computers, so every change is made under the
// lock file "invii.lock" and applied to the file as it is on disk at that moment, and a file
// that changed while it was being written is read again and the change applied once more: no
// computer overwrites another's change unseen.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace tavolinex {

inline constexpr std::string_view SEND_MEMORY_FILE = "invii.json";
inline constexpr std::uint32_t DEFAULT_FOLLOW_UP_DAYS = 7;

// The printer of one computer: empty means the system's default printer.
struct PrinterChoice {
    std::string stampante;
    std::uint32_t copie = 1;
    bool operator==(const PrinterChoice&) const = default;
};

struct SendMemory {
    std::uint32_t giorni_sollecito = DEFAULT_FOLLOW_UP_DAYS;  // 1..365
    std::map<std::string, PrinterChoice> stampa;              // by computer name
    std::map<std::string, std::string> inviati;               // quote number -> "%Y-%m-%d"
    bool operator==(const SendMemory&) const = default;
};

std::filesystem::path send_memory_file(const std::filesystem::path& data_folder);

// The memory as the file holds it; a missing file gives the starting values. Values out of
// range or of the wrong kind are skipped one by one, so a hand-edited file keeps the rest.
SendMemory parse_send_memory(std::string_view text);
std::string send_memory_text(const SendMemory& m);
// The same over the file's current text, whose other keys are kept as they are.
std::string send_memory_text(const SendMemory& m, std::string_view base);
// The memory in the data folder. A damaged file (not the memory's JSON, or past its size
// limit) or one that cannot be read gives the starting values, and `problem`, when given, the
// sentence that says so; it is emptied otherwise.
SendMemory read_send_memory(const std::filesystem::path& data_folder, std::string* problem = nullptr);

// Applies `change` to the memory as it is on disk now and writes it by safe replacement.
// Returns the memory as written, or "non riesco a salvare {} ({})". A damaged file is first put
// aside under a name of its own, and `note`, when given, says where (it is emptied otherwise);
// a file that cannot be read is left alone and the change refused.
std::expected<SendMemory, std::string> update_send_memory(const std::filesystem::path& data_folder,
                                                          const std::function<void(SendMemory&)>& change,
                                                          std::string* note = nullptr);

}  // namespace tavolinex
