// A thread list saved from a spreadsheet: "marca;codice;nome;R;G;B", one thread a row.

#include <algorithm>
#include <map>

#include <fmt/format.h>

#include "threads/thread_list.hpp"
#include "threads/words.hpp"
#include "util/text.hpp"

namespace tavolinex {

namespace {

constexpr std::size_t kShownRow = 80;  // characters of a refused row kept to show it

// Windows-1252's characters 0x80 to 0x9F; the five it leaves free become U+FFFD.
constexpr char32_t kCp1252High[32] = {0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
                                      0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

// Three bytes are the longest form written, enough for code points up to 0xFFFF; those passed here
// are single byte values or entries of the table above. The euro sign 0x20AC becomes E2 82 AC.
void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Outside 0x80 to 0x9F a byte's value is its code point: 0xE8 is U+00E8 and comes out as C3 A8.
// The extra quarter reserved is an estimate; the string grows when many letters are accented.
std::string from_windows_1252(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 4);
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        append_utf8(out, b >= 0x80 && b < 0xA0 ? kCp1252High[b - 0x80] : static_cast<char32_t>(b));
    }
    return out;
}

// Steps by whole characters, so the cut does not fall inside an accented letter. A row of exactly
// kShownRow characters is kept whole, without dots.
std::string shown_row(std::string_view row) {
    std::size_t at = 0, n = 0;
    while (at < row.size() && n < kShownRow) {
        at += decode_utf8_at(row, at).len;
        ++n;
    }
    return at < row.size() ? std::string(row.substr(0, at)) + "..." : std::string(row);
}

// The fields of one row; nothing when a quote is left open.
std::optional<std::vector<std::string>> split_row(std::string_view row, char separator) {
    std::vector<std::string> fields;
    std::string current;
    bool quoted = false;
    for (std::size_t i = 0; i < row.size(); ++i) {
        const char c = row[i];
        // Between quotes the separator is ordinary text and a doubled quote stands for one:
        // "rosso; ""vivo""" in quotes gives rosso; "vivo" as a single field.
        if (quoted) {
            if (c != '"') {
                current += c;
            } else if (i + 1 < row.size() && row[i + 1] == '"') {
                current += '"';
                ++i;
            } else {
                quoted = false;
            }
        } else if (c == separator) {
            // Fields are trimmed whether quoted or not, so the checks for empty fields further on
            // also catch fields of blanks.
            fields.emplace_back(trim(current));
            current.clear();
        } else if (c == '"' && trim(current).empty()) {
            // A quote opens a quoted field only when nothing but blanks came before it, and those
            // blanks go. One in the middle of a text, as in 12" nero, stays as a character.
            current.clear();
            quoted = true;
        } else {
            current += c;
        }
    }
    // Rows are cut at line ends before they come here, so a quoted field with a line break inside
    // ends up here as an open quote.
    if (quoted) return std::nullopt;
    fields.emplace_back(trim(current));
    return fields;
}

// One digit or '#' anywhere is enough. A first row with a mistyped colour such as "2OO" is thus
// still taken as a thread and refused with a reason, instead of passing silently for a heading.
bool looks_numeric(std::string_view s) {
    return s.find_first_of("0123456789#") != std::string_view::npos;
}

// The first row names the columns when its colour fields hold words, not numbers.
bool is_heading(const std::vector<std::string>& f) {
    // Four columns are enough, for a list with one colour column ("marca;codice;nome;colore"); of
    // a wider row the fourth to sixth fields are looked at, and each must hold words.
    if (f.size() < 4) return false;
    for (std::size_t k = 3; k < std::min<std::size_t>(f.size(), 6); ++k)
        if (f[k].empty() || looks_numeric(f[k])) return false;
    return true;
}

// One row as a thread, or the reason it is not one.
std::expected<ShopThread, std::string> row_thread(const std::vector<std::string>& f) {
    // Lets a colour in one field be followed by empty ones, as in "Madeira;1147;Rosso;#C81E1E;;",
    // where the row is padded to the width of the others.
    const auto blank_from = [&](std::size_t k) {
        for (std::size_t i = k; i < f.size(); ++i)
            if (!f[i].empty()) return false;
        return true;
    };
    ShopThread t;
    // A colour written "#RRGGBB" in the fourth field stands for the three numbers.
    const bool hex = f.size() >= 4 && trim(f[3]).starts_with('#') && blank_from(4);
    // Fields after the sixth are ignored, so extra columns do not refuse a row.
    if (f.size() < 6 && !hex) return std::unexpected("mancano dei campi: ne servono 6 (marca;codice;nome;R;G;B)");
    t.marca = f[0];
    t.codice = f[1];
    t.nome = f[2];
    if (t.marca.empty()) return std::unexpected("manca la marca");
    if (t.codice.empty() && t.nome.empty()) return std::unexpected("mancano codice e nome");
    for (const std::string* s : {&t.marca, &t.codice, &t.nome})
        if (characters(*s) > kLongestThreadText)
            return std::unexpected(fmt::format("testo troppo lungo (al massimo {} caratteri)", kLongestThreadText));
    if (hex) {
        // The field starts with '#', so parse_colour_text can only accept its six-digit form here,
        // not three numbers.
        const auto rgb = parse_colour_text(f[3]);
        if (!rgb) return std::unexpected(fmt::format("il colore \"{}\" non si legge (si scrive #C81E1E)", f[3]));
        t.rgb = *rgb;
        return t;
    }
    static constexpr const char* kChannel[3] = {"R", "G", "B"};
    for (std::size_t k = 0; k < 3; ++k) {
        // The limit of 255 is what makes the cast to a byte below lose nothing. An empty field
        // gets a message of its own, since "not a number" would puzzle whoever left it out.
        const auto v = parse_decimal(f[3 + k], 255);
        if (!v) {
            if (f[3 + k].empty()) return std::unexpected(fmt::format("manca {} (un numero da 0 a 255)", kChannel[k]));
            return std::unexpected(fmt::format("{} = \"{}\" non è un numero da 0 a 255", kChannel[k], f[3 + k]));
        }
        t.rgb[k] = static_cast<std::uint8_t>(*v);
    }
    return t;
}

}  // namespace

// The byte order mark goes first, or it would stick to the first field of the first row.
ThreadCsv read_thread_csv(std::string_view bytes) {
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    // Decided for the whole file: a single sequence that is not UTF-8 makes every byte be read as
    // Windows-1252. From here on the text is UTF-8, which shown_row and the length check count on.
    const std::string text = is_valid_utf8(bytes) ? std::string(bytes) : from_windows_1252(bytes);

    ThreadCsv out;
    const auto refuse = [&](std::size_t line, std::string_view row, std::string reason) {
        // Past the limit refusals are only counted, so a wrong file of many rows does not build a
        // huge list.
        if (out.refused.size() < kMostListedRefusals)
            out.refused.push_back({line, shown_row(row), std::move(reason)});
        else
            ++out.more_refused;
    };
    std::map<std::string, std::size_t> first_line;  // of each thread taken
    // Set by the first row that is not blank and kept for the whole file. A semicolon wins over a
    // tab, and a tab over a comma, so "Madeira;1147;Rosso, vivo" splits at the semicolons.
    std::optional<char> separator;
    bool first_row = true;
    std::size_t line = 0;
    std::string_view rest = text;
    while (!rest.empty()) {
        // Rows end with LF, CR LF or a lone CR (older spreadsheets on a Mac).
        const std::size_t end = rest.find_first_of("\r\n");
        const std::string_view row = rest.substr(0, end);
        if (end == std::string_view::npos)
            rest = {};
        else
            rest.remove_prefix(end + (rest[end] == '\r' && end + 1 < rest.size() && rest[end + 1] == '\n' ? 2 : 1));
        // Blank rows count too and CR LF is one row end, so the numbers match the lines a text
        // editor shows.
        ++line;
        if (trim(row).empty()) continue;
        if (!separator) {
            separator = row.find(';') != std::string_view::npos    ? ';'
                        : row.find('\t') != std::string_view::npos ? '\t'
                                                                   : ',';
        }
        const auto fields = split_row(row, *separator);
        if (!fields) {
            refuse(line, row, "virgolette non chiuse");
            first_row = false;
            continue;
        }
        // A row of separators alone, such as ";;;;;", is skipped like a blank one and leaves
        // `first_row` set: the heading may still follow it.
        if (std::all_of(fields->begin(), fields->end(), [](const std::string& f) { return f.empty(); })) continue;
        if (first_row && is_heading(*fields)) {
            first_row = false;
            continue;
        }
        first_row = false;
        auto thread = row_thread(*fields);
        if (!thread) {
            refuse(line, row, std::move(thread.error()));
            continue;
        }
        // The first row of a thread wins, and a later one with the same key is refused even if its
        // colour differs. The line number stored here is the one its message names.
        const auto [seen, fresh] = first_line.emplace(thread_key(*thread), line);
        if (!fresh) {
            refuse(line, row, fmt::format("lo stesso filo è già alla riga {}", seen->second));
            continue;
        }
        // Tested after all other checks, so a file with exactly kMostCsvThreads threads draws no
        // complaint: it takes one more good, new thread to get here. Rows after that one are
        // neither read nor counted as refused.
        if (out.taken.size() == kMostCsvThreads) {
            refuse(line, row,
                   fmt::format("troppi fili: da un file se ne leggono al massimo {}, il resto del file è lasciato",
                               group_thousands(std::to_string(kMostCsvThreads))));
            break;
        }
        out.taken.push_back(std::move(*thread));
    }
    return out;
}

}  // namespace tavolinex
