#pragma once
// The shop's own list of threads (brand, code, name, colour): its record, how two entries are
// the same thread, the JSON form of its file and the CSV a shop imports it from.

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "designs/ricamo.hpp"

namespace tavolinex {

struct ShopThread {
    std::string marca;   // "Madeira"
    std::string codice;  // "1147"; may be empty when the name says it all
    std::string nome;    // "Rosso"; may be empty when the code says it all
    std::array<std::uint8_t, 3> rgb{0, 0, 0};
    bool operator==(const ShopThread&) const = default;
};

// The thread as a quote line keeps it: `marca` the brand, `nome` the code and the name.
Filo to_filo(const ShopThread& t);

// Two entries are one thread when brand and code (or, without a code, brand and name) are
// alike, case and surrounding blanks aside.
bool same_thread(const ShopThread& a, const ShopThread& b);
// The text two entries share when they are one thread.
std::string thread_key(const ShopThread& t);

// Whether a line's thread is one of the list's (as to_filo gives it).
bool is_listed(std::span<const ShopThread> list, const Filo& f);

// The list's order: by brand, then by code (numbers by value), then by name.
void sort_thread_list(std::vector<ShopThread>& list);

// `more` taken into `list`: a thread already there is replaced by the new one, a new one
// added; then sorted.
struct ThreadListMerge {
    std::vector<ShopThread> list;
    std::size_t added = 0;
    std::size_t replaced = 0;
};
ThreadListMerge merge_threads(std::vector<ShopThread> list, std::span<const ShopThread> more);

// The entry a colour note names, as Filoventa writes it: "Madeira 1147 rosso" names the
// thread of brand Madeira and code 1147 (its name may be written differently). Nothing when
// the note names none of the list.
std::optional<std::size_t> thread_in_note(std::span<const ShopThread> list, std::string_view note);

// A colour typed by hand: "#C81E1E", "C81E1E", or "200;30;30" (also with commas or blanks).
std::optional<std::array<std::uint8_t, 3>> parse_colour_text(std::string_view text);

// A thread typed in the threads window; the Italian reason when something is missing.
std::expected<ShopThread, std::string> typed_thread(std::string_view marca, std::string_view codice,
                                                    std::string_view nome, std::string_view colour);

// The file's JSON: an array of {"marca", "codice", "nome", "rgb"}. Reading is strict (every
// key required, a repeated key or a value of the wrong kind fails the whole read), so that a
// damaged file is never taken for a shorter list and written back.
std::string thread_list_to_json(std::span<const ShopThread> list);
std::expected<std::vector<ShopThread>, std::string> thread_list_from_json(std::string_view text);

// CSV import: one thread per row, "marca;codice;nome;R;G;B". The separator is the first of
// ';', tab or ',' found in the first row; fields may be quoted ("" inside for a quote). An
// empty row is skipped, and so is a first row that is a heading (its R, G and B no numbers).
// Text that is not UTF-8 is read as Windows-1252, as spreadsheets save it.
struct RefusedRow {
    std::size_t line = 0;  // counting from 1
    std::string text;      // the row, cut when long
    std::string reason;
    bool operator==(const RefusedRow&) const = default;
};
struct ThreadCsv {
    std::vector<ShopThread> taken;
    std::vector<RefusedRow> refused;  // the first kMostListedRefusals of them
    std::size_t more_refused = 0;     // refused rows beyond those listed
    bool operator==(const ThreadCsv&) const = default;
};
// At most this many threads are taken from one file: the rest of the file is left unread.
inline constexpr std::size_t kMostCsvThreads = 20000;
inline constexpr std::size_t kMostListedRefusals = 200;
ThreadCsv read_thread_csv(std::string_view text);

}  // namespace tavolinex
