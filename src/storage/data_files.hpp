#pragma once
// The program's own files in the data folder, as they are read: each within a size limit far
// above a real shop's file, and one that is damaged (its text is not the program's, or it is
// past the limit) put aside under a name of its own before it is first written over, so that
// nothing a shop kept in it is lost. A file that is there but cannot be read at all (no
// permission, an input/output error, a folder or a device under its name) is neither put
// aside nor written over: what it holds is unknown, so its saves are refused instead.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace tavolinex {

// The limits, each about ten times a large shop's file or more:
// - settings: a few kilobytes; a price list of ten thousand items is under a megabyte;
inline constexpr std::uint64_t SETTINGS_FILE_LIMIT = std::uint64_t{16} << 20;
// - customer book: 60,000 customers with full addresses and notes make 22 MB (390 bytes
//   each as written);
inline constexpr std::uint64_t CUSTOMER_BOOK_LIMIT = std::uint64_t{256} << 20;
// - invii.json: 100,000 quotes sent make 2.8 MB;
inline constexpr std::uint64_t SEND_MEMORY_LIMIT = std::uint64_t{32} << 20;
// - produzione.json: 100,000 jobs make 15 MB;
inline constexpr std::uint64_t PRODUCTION_FILE_LIMIT = std::uint64_t{64} << 20;
// - fili.json: twenty thousand threads are under 2 MB;
inline constexpr std::uint64_t THREAD_LIST_LIMIT = std::uint64_t{16} << 20;
// - one quote: a hundred lines with fifty threads each are under a megabyte;
inline constexpr std::uint64_t QUOTE_FILE_LIMIT = std::uint64_t{16} << 20;
// - the recovery file: two quotes, a customer and the settings;
inline constexpr std::uint64_t RECOVERY_FILE_LIMIT = std::uint64_t{64} << 20;
// - the design browser's memory: a handful of folder lines.
inline constexpr std::uint64_t FOLDER_MEMORY_LIMIT = std::uint64_t{1} << 20;

// A data file as it was found.
struct DataFile {
    enum class State {
        Missing,     // no file under the name
        Read,        // `text` holds its bytes; whether they read as a record is the caller's
        TooLarge,    // past the limit: damaged, `why` says so
        Unreadable,  // there, but not readable: `why` is the reason
    };
    State state = State::Missing;
    std::string text;
    std::string why;
};
[[nodiscard]] DataFile read_data_file(const std::filesystem::path& file, std::uint64_t limit);

// Moves the damaged `file` ("clienti.json") aside as "clienti_danneggiato.json", or
// "clienti_danneggiato_2.json" and so on when that is taken: nothing is ever replaced. The path
// it now has, or "non riesco a salvare {file} (...)" naming the name it could not take.
[[nodiscard]] std::expected<std::filesystem::path, std::string> put_damaged_file_aside(
    const std::filesystem::path& file);

// Puts `file` aside when `damaged`, and gives the sentence for the status line that says where
// it went ("" when nothing was moved); the error of put_damaged_file_aside otherwise.
[[nodiscard]] std::expected<std::string, std::string> put_aside_if_damaged(const std::filesystem::path& file,
                                                                           bool damaged);

// The message of a save refused because the file under the name cannot be read: "non riesco a
// salvare {file} (il file che c'è non si legge: {why}; ...)".
std::string unreadable_save_error(const std::filesystem::path& file, std::string_view why);

// What the start says of a data file it could not use, naming the file: damaged (`what_now`
// says what is used instead; the file is put aside at the first save) or unreadable (its saves
// are refused).
std::string damaged_file_note(const std::filesystem::path& file, std::string_view why, std::string_view what_now,
                              std::string_view first_save);
std::string unreadable_file_note(const std::filesystem::path& file, std::string_view why, std::string_view what_now);

}  // namespace tavolinex
