// The shop's thread list: identity, order, merging, colour notes that name a listed thread, a
// thread typed by hand and the JSON form of the list's file.

#include "threads/thread_list.hpp"

#include <algorithm>
#include <map>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "threads/words.hpp"
#include "util/strict_json.hpp"
#include "util/text.hpp"

namespace tavolinex {

namespace {

using Json = nlohmann::json;
using OJson = nlohmann::ordered_json;

// An empty text is not a number, so a missing code is compared as text in code_before.
bool all_digits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Codes that are numbers go by value ("2" before "10"); any other code by its text.
bool code_before(std::string_view a, std::string_view b) {
    a = trim(a);
    b = trim(b);
    if (all_digits(a) && all_digits(b)) {
        // Without leading zeros the longer number is the larger, and equal lengths compare digit
        // by digit: "007" becomes "7" and goes before "10". Nothing is converted, so a code of any
        // length cannot overflow. The last digit stays, so "000" becomes "0".
        const auto strip = [](std::string_view s) {
            while (s.size() > 1 && s.front() == '0') s.remove_prefix(1);
            return s;
        };
        const std::string_view x = strip(a), y = strip(b);
        if (x.size() != y.size()) return x.size() < y.size();
        return x < y;
    }
    return folded(a) < folded(b);
}

// Thrown by the field readers below and caught in thread_list_from_json, which turns it into its
// error value; it does not derive from std::exception, hence the separate catch there.
struct BadEntry {
    std::string message;
};

// `index` counts from 0, the message from 1, for a person looking for the entry in the file. An
// empty text is accepted: only a missing field or another JSON type fails.
std::string text_field(const Json& entry, const char* key, std::size_t index) {
    const auto it = entry.find(key);
    if (it == entry.end()) throw BadEntry{fmt::format("filo {}: manca il campo '{}'", index + 1, key)};
    if (!it->is_string()) throw BadEntry{fmt::format("filo {}: il campo '{}' non è un testo", index + 1, key)};
    return it->get<std::string>();
}

std::array<std::uint8_t, 3> rgb_field(const Json& entry, std::size_t index) {
    const auto it = entry.find("rgb");
    if (it == entry.end()) throw BadEntry{fmt::format("filo {}: manca il campo 'rgb'", index + 1)};
    const auto bad = [&] { return BadEntry{fmt::format("filo {}: 'rgb' deve avere tre numeri da 0 a 255", index + 1)}; };
    if (!it->is_array() || it->size() != 3) throw bad();
    std::array<std::uint8_t, 3> rgb{};
    for (std::size_t k = 0; k < 3; ++k) {
        const Json& v = (*it)[k];
        // The parser stores non-negative whole numbers as unsigned; the signed branch takes values
        // held as signed. Both check the range before the cast, so 256, -1 and also 200.0, a
        // floating-point number, are refused rather than rounded or wrapped.
        if (v.is_number_unsigned() && v.get<std::uint64_t>() <= 255)
            rgb[k] = static_cast<std::uint8_t>(v.get<std::uint64_t>());
        else if (v.is_number_integer() && v.get<std::int64_t>() >= 0 && v.get<std::int64_t>() <= 255)
            rgb[k] = static_cast<std::uint8_t>(v.get<std::int64_t>());
        else
            throw bad();
    }
    return rgb;
}

}  // namespace

// Code "1147" and name "Rosso" give the name "1147 Rosso". The code must stay the first word,
// because note_names_thread takes the first word of a name as the code, and is_listed recognises a
// line's threads by this exact form.
Filo to_filo(const ShopThread& t) {
    const std::string_view code = trim(t.codice), name = trim(t.nome);
    std::string nome;
    if (!code.empty() && !name.empty())
        nome = fmt::format("{} {}", code, name);
    else
        nome = std::string(code.empty() ? name : code);
    return Filo{std::move(nome), std::string(trim(t.marca)), t.rgb};
}

// With a code the name is left out, so a thread that changes its name or colour remains the same
// thread. Without one the name identifies it, behind a \x01 that keeps a thread named "1147" apart
// from one with code 1147. The line break stops brand and code from running together: "ab" with
// "c" is not "a" with "bc".
std::string thread_key(const ShopThread& t) {
    const std::string code = folded(t.codice);
    return folded(t.marca) + (code.empty() ? std::string("\n\x01") + folded(t.nome) : "\n" + code);
}

bool same_thread(const ShopThread& a, const ShopThread& b) {
    return thread_key(a) == thread_key(b);
}

bool is_listed(std::span<const ShopThread> list, const Filo& f) {
    // A list edited by hand may hold an entry with all its texts empty; without this test a needle
    // nobody named could match it and pass for a choice of the shop.
    if (trim(f.nome).empty() && trim(f.marca).empty()) return false;
    return std::any_of(list.begin(), list.end(), [&](const ShopThread& t) { return to_filo(t) == f; });
}

void sort_thread_list(std::vector<ShopThread>& list) {
    std::stable_sort(list.begin(), list.end(), [](const ShopThread& a, const ShopThread& b) {
        const std::string ma = folded(a.marca), mb = folded(b.marca);
        if (ma != mb) return ma < mb;
        // Asked both ways round, because code_before says only "before": when neither code
        // precedes the other, the name decides.
        if (code_before(a.codice, b.codice)) return true;
        if (code_before(b.codice, a.codice)) return false;
        return folded(a.nome) < folded(b.nome);
    });
}

ThreadListMerge merge_threads(std::vector<ShopThread> list, std::span<const ShopThread> more) {
    ThreadListMerge out;
    std::map<std::string, std::size_t> at;
    // emplace keeps the first index of a key, so if the file already holds a thread twice, the
    // first copy is the one replaced.
    for (std::size_t i = 0; i < list.size(); ++i) at.emplace(thread_key(list[i]), i);
    for (const ShopThread& t : more) {
        // list.size() is the index the push_back below will give a new thread. A thread that comes
        // twice in `more` finds its first copy here, and the later one wins, counted as replaced
        // if it differs. One equal to what is listed counts as neither added nor replaced.
        const auto [it, fresh] = at.emplace(thread_key(t), list.size());
        if (fresh) {
            list.push_back(t);
            ++out.added;
        } else if (list[it->second] != t) {
            list[it->second] = t;
            ++out.replaced;
        }
    }
    // Sorted only now: `at` holds positions in the list, which sorting earlier would make wrong.
    sort_thread_list(list);
    out.list = std::move(list);
    return out;
}

// Looks for brand and code, or brand and name for a thread without a code. With "rosso" and "rosso
// scuro" both listed under madeira, the note "madeira rosso scuro 40" fits both and the longer key
// wins; of equal keys the earlier entry is kept.
std::optional<std::size_t> thread_in_note(std::span<const ShopThread> list, std::string_view note) {
    const std::string text = folded(note);
    std::optional<std::size_t> best;
    std::size_t best_length = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const ShopThread& t = list[i];
        const std::string brand = folded(t.marca);
        const std::string second = folded(trim(t.codice).empty() ? t.nome : t.codice);
        // An entry lacking either half is passed over, since a brand alone would claim each note
        // about that brand.
        if (brand.empty() || second.empty()) continue;
        const std::string key = brand + " " + second;
        // The longest key that the note starts with, as whole words.
        if (text.size() >= key.size() && text.compare(0, key.size(), key) == 0 &&
            (text.size() == key.size() || text[key.size()] == ' ') && key.size() > best_length) {
            best = i;
            best_length = key.size();
        }
    }
    return best;
}

std::optional<std::array<std::uint8_t, 3>> parse_colour_text(std::string_view text) {
    text = trim(text);
    const auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string_view digits = text;
    if (digits.starts_with('#')) digits.remove_prefix(1);
    // Tried first, with or without '#', so six digits in a row are read as hexadecimal: "C81E1E"
    // gives 12*16+8 = 200, then 1*16+14 = 30 twice.
    if (digits.size() == 6 && std::all_of(digits.begin(), digits.end(), [&](char c) { return hex(c) >= 0; })) {
        std::array<std::uint8_t, 3> rgb{};
        for (std::size_t k = 0; k < 3; ++k)
            rgb[k] = static_cast<std::uint8_t>(hex(digits[2 * k]) * 16 + hex(digits[2 * k + 1]));
        return rgb;
    }
    // A '#' promises the hexadecimal form; a wrong one is refused here rather than tried as three
    // numbers.
    if (text.starts_with('#')) return std::nullopt;
    // Three numbers 0 to 255 with ';', ',' or blanks between them.
    std::vector<std::string> parts;
    std::string current;
    for (char c : text) {
        // Separators in a row count as one, so "200; 30; 30" gives three parts and not five.
        if (c == ';' || c == ',' || c == ' ' || c == '\t') {
            if (!current.empty()) parts.push_back(std::move(current));
            // Also needed after the move above, which leaves the string's content unspecified.
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty()) parts.push_back(std::move(current));
    if (parts.size() != 3) return std::nullopt;
    std::array<std::uint8_t, 3> rgb{};
    for (std::size_t k = 0; k < 3; ++k) {
        const auto v = parse_decimal(parts[k], 255);
        if (!v) return std::nullopt;
        rgb[k] = static_cast<std::uint8_t>(*v);
    }
    return rgb;
}

// The checks run in the order of the arguments and stop at the first fault, so one message is
// shown at a time. Brand and one of code or name are required because thread_in_note cannot find a
// thread without them. The texts are kept trimmed.
std::expected<ShopThread, std::string> typed_thread(std::string_view marca, std::string_view codice,
                                                    std::string_view nome, std::string_view colour) {
    ShopThread t;
    t.marca = std::string(trim(marca));
    t.codice = std::string(trim(codice));
    t.nome = std::string(trim(nome));
    if (t.marca.empty()) return std::unexpected("Scrivi la marca del filo (per esempio Madeira).");
    if (t.codice.empty() && t.nome.empty()) return std::unexpected("Scrivi il codice o il nome del filo.");
    for (const std::string* s : {&t.marca, &t.codice, &t.nome})
        if (characters(*s) > kLongestThreadText)
            return std::unexpected(fmt::format("Testo troppo lungo: al massimo {} caratteri.", kLongestThreadText));
    if (trim(colour).empty()) return std::unexpected("Scrivi il colore del filo, per esempio #C81E1E, o sceglilo.");
    const auto rgb = parse_colour_text(colour);
    if (!rgb) return std::unexpected("Il colore si scrive come #C81E1E oppure come 200;30;30.");
    t.rgb = *rgb;
    return t;
}

// The ordered JSON type writes the keys in the order set here, where the plain one would sort them
// by name, which keeps the file easy to read and edit by hand.
std::string thread_list_to_json(std::span<const ShopThread> list) {
    OJson out = OJson::array();
    for (const ShopThread& t : list) {
        OJson j = OJson::object();
        j["marca"] = t.marca;
        j["codice"] = t.codice;
        j["nome"] = t.nome;
        j["rgb"] = OJson::array({t.rgb[0], t.rgb[1], t.rgb[2]});
        out.push_back(std::move(j));
    }
    return out.dump(2, ' ', false, OJson::error_handler_t::replace);
}

// All or nothing: one bad entry fails the whole read, and add_to_thread_list then puts the file
// aside as damaged instead of writing back a list with gaps. Empty or very long texts pass, since
// the checks of typed_thread are not made here.
std::expected<std::vector<ShopThread>, std::string> thread_list_from_json(std::string_view text) {
    // A hand-edited list may be anything: a repeated key, or nesting no list has, fails the read.
    auto parsed = parse_strict_json<Json>(text);
    if (!parsed) {
        // A plain syntax fault gets a short text; other faults keep the reader's own message.
        if (parsed.error().kind == JsonFault::Kind::Syntax) return std::unexpected("JSON non valido");
        return std::unexpected(parsed.error().message());
    }
    try {
        const Json& j = *parsed;
        if (!j.is_array()) return std::unexpected("il file non contiene un elenco di fili");
        std::vector<ShopThread> list;
        list.reserve(j.size());
        for (std::size_t i = 0; i < j.size(); ++i) {
            const Json& entry = j[i];
            if (!entry.is_object()) return std::unexpected(fmt::format("filo {}: atteso un oggetto", i + 1));
            ShopThread t;
            t.marca = text_field(entry, "marca", i);
            t.codice = text_field(entry, "codice", i);
            t.nome = text_field(entry, "nome", i);
            t.rgb = rgb_field(entry, i);
            list.push_back(std::move(t));
        }
        return list;
    } catch (const BadEntry& e) {
        return std::unexpected(e.message);
    } catch (const std::exception& e) {
        return std::unexpected(std::string("lettura JSON non riuscita: ") + e.what());
    }
}

}  // namespace tavolinex
