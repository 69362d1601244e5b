// Reading the data folder's files within their limits, and putting a damaged one aside.

#include "storage/data_files.hpp"

#include <cerrno>

#include <fmt/format.h>

#include "storage/archivio.hpp"
#include "util/file_safety.hpp"
#include "util/files.hpp"

namespace tavolinex {

namespace {

// Beyond this many damaged copies of one file something keeps damaging it: a person has to look.
constexpr int kMostAside = 1000;

}  // namespace

// `why` stays empty for Read and Missing, and start_problem takes an empty `why` as nothing to
// report. A caller whose parse of the text then fails has to fill `why` in itself.
DataFile read_data_file(const std::filesystem::path& file, std::uint64_t limit) {
    auto text = read_bounded_file(file, limit);
    if (text) return DataFile{DataFile::State::Read, std::move(*text), {}};
    switch (text.error().kind) {
        case ReadFailure::Kind::Missing:
            return DataFile{};
        case ReadFailure::Kind::TooLarge:
            return DataFile{DataFile::State::TooLarge, {}, std::move(text.error().text)};
        case ReadFailure::Kind::Unreadable:
            break;
    }
    // Outside the switch, so a kind without a case of its own also ends as Unreadable, the state
    // whose saves are refused.
    return DataFile{DataFile::State::Unreadable, {}, std::move(text.error().text)};
}

std::expected<std::filesystem::path, std::string> put_damaged_file_aside(const std::filesystem::path& file) {
    const std::string stem = file.stem().string(), extension = file.extension().string();
    for (int n = 1; n <= kMostAside; ++n) {
        // The plain name counts as the first, so numbers start at 2 and the last one tried for
        // clienti.json is "clienti_danneggiato_1000.json".
        const std::filesystem::path aside =
            file.parent_path() / (n == 1 ? fmt::format("{}_danneggiato{}", stem, extension)
                                         : fmt::format("{}_danneggiato_{}{}", stem, n, extension));
        // The move itself tests whether the name is free; a separate check beforehand would leave
        // a gap in which another computer could take it.
        const auto moved = file_safety::move_no_replace(file, aside);
        if (moved) return aside;
        // Only a taken name is worth another number; any other error ends the search at once.
        if (moved.error() != EEXIST) return std::unexpected(save_error_text(aside, os_error_text(moved.error())));
    }
    // Every name was taken: the file is still in its place, so the message names it and not a
    // copy.
    return std::unexpected(save_error_text(file, os_error_text(EEXIST)));
}

// Savers call this just before writing, and add a non-empty sentence to their error if that write
// fails, since the file has already moved.
std::expected<std::string, std::string> put_aside_if_damaged(const std::filesystem::path& file, bool damaged) {
    if (!damaged) return std::string();
    auto aside = put_damaged_file_aside(file);
    if (!aside) return std::unexpected(aside.error());
    return fmt::format("Il vecchio {} era danneggiato: è stato messo da parte come {}.", file.filename().string(),
                       aside->string());
}

std::string unreadable_save_error(const std::filesystem::path& file, std::string_view why) {
    return save_error_text(
        file, fmt::format("il file che c'è non si legge: {}; non lo sostituisco finché non si legge", why));
}

// `what_now` continues after a colon and `first_save` opens a new sentence, so only the latter
// starts with a capital.
std::string damaged_file_note(const std::filesystem::path& file, std::string_view why, std::string_view what_now,
                              std::string_view first_save) {
    // The name alone: the status line has room for one line, and the folder is the data folder.
    return fmt::format("{} è danneggiato ({}): {}. {} lo metto da parte con un altro nome, senza cancellarlo.",
                       file.filename().string(), why, what_now, first_save);
}

// `what_now` runs on into ", e finché", so it must not end with a full stop.
std::string unreadable_file_note(const std::filesystem::path& file, std::string_view why, std::string_view what_now) {
    return fmt::format("Non riesco a leggere {} ({}): {}, e finché non si legge non salvo nulla al suo posto.",
                       file.filename().string(), why, what_now);
}

}  // namespace tavolinex
