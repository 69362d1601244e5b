// Needles and their threads: the line's own, the design's, the colour notes' word on them.

#include "threads/needle_threads.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "threads/words.hpp"
#include "util/text.hpp"

namespace tavolinex {

// `needle_index` counts from 0 and wraps round the palette, so needles a whole palette apart share
// a fallback colour. has_colour compares against this same result, so a change of the fallback
// changes which unnamed threads count as coloured.
Filo unknown_thread(std::size_t needle_index) {
    return Filo{"", "", PREVIEW_COLOURS[needle_index % PREVIEW_COLOURS.size()]};
}

bool is_known(const Filo& f) {
    return !trim(f.nome).empty() || !trim(f.marca).empty();
}

// A colour sheet's line without a name whose colour happens to equal this needle's fallback counts
// as not coloured: the two cannot be told apart here. The index must be the needle's own, from 0,
// or the comparison is made with another needle's fallback.
bool has_colour(const Filo& f, std::size_t needle_index) {
    return is_known(f) || f.rgb != unknown_thread(needle_index).rgb;
}

std::string thread_label(const Filo& f) {
    const std::string_view nome = trim(f.nome), marca = trim(f.marca);
    if (!nome.empty() && !marca.empty()) return fmt::format("{} ({})", nome, marca);
    return std::string(nome.empty() ? marca : nome);
}

// The first source that applies decides alone, and the result stays within 1 to kMostNeedles: a
// design without blocks still has one needle, one of 120 blocks has 99.
std::size_t needle_count(std::span<const Filo> fili, std::uint32_t colori, const Design* d) {
    if (d != nullptr) return std::clamp<std::size_t>(d->blocks.size(), 1, kMostNeedles);
    if (!fili.empty()) return std::min(fili.size(), kMostNeedles);
    return std::clamp<std::size_t>(colori, 1, kMostNeedles);
}

// The choice is made for the list as a whole, not needle by needle: with a design of 5 colours, a
// line holding 4 threads has all 4 passed over. Without a design a longer list is fine, since
// needle_count may have cut `count` to 99; a shorter one gives unknown threads throughout.
std::vector<Filo> threads_in_force(std::span<const Filo> fili, const Design* d, std::size_t count) {
    // Without a design the line's threads are all there is to go by.
    const bool own = d != nullptr ? fili.size() == count : fili.size() >= count;
    std::vector<Filo> out;
    out.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        if (own)
            out.push_back(fili[i]);
        else if (d != nullptr && i < d->threads.size())
            out.push_back(d->threads[i]);
        else
            out.push_back(unknown_thread(i));
    }
    return out;
}

std::vector<NeedleNote> needle_notes(std::string_view colour_notes) {
    std::vector<NeedleNote> out;
    while (!colour_notes.empty()) {
        const std::size_t lf = colour_notes.find('\n');
        std::string_view line = trim(colour_notes.substr(0, lf));
        colour_notes = lf == std::string_view::npos ? std::string_view() : colour_notes.substr(lf + 1);

        // Counting goes on to a fourth digit so that a longer number is refused instead of cut: a
        // line "1147: rosso" stops at 4 digits and is skipped, while "12: rosso" gives needle 12.
        std::size_t digits = 0;
        while (digits < line.size() && digits < 4 && line[digits] >= '0' && line[digits] <= '9') ++digits;
        if (digits == 0 || digits > 3) continue;
        const auto needle = parse_decimal(line.substr(0, digits), 999);
        std::string_view rest = line.substr(digits);
        while (rest.starts_with(' ') || rest.starts_with('\t')) rest.remove_prefix(1);
        if (rest.empty() || std::string_view(":.)-").find(rest.front()) == std::string_view::npos) continue;
        // "1.5 mm" is a measure, not needle 1.
        if (rest.front() == '.' && rest.size() > 1 && rest[1] >= '0' && rest[1] <= '9') continue;
        rest = trim(rest.substr(1));
        // A line with nothing after its mark is skipped before it is recorded, so a later line of
        // the same needle that does say something still counts.
        if (!needle || *needle == 0 || rest.empty()) continue;
        if (std::any_of(out.begin(), out.end(), [&](const NeedleNote& n) { return n.needle == *needle; })) continue;
        out.push_back({static_cast<std::size_t>(*needle), std::string(rest)});
    }
    return out;
}

// The key must start the note and end at a word's end: for brand "madeira" and name "1147 rosso"
// the key is "madeira 1147", which fits "madeira 1147 scuro" but not "madeira 11475". A thread
// with a brand alone fits a note that begins with that brand.
bool note_names_thread(std::string_view note, const Filo& f) {
    if (!is_known(f)) return false;
    const std::string brand = folded(f.marca), name = folded(f.nome);
    std::string key;
    if (brand.empty()) {
        key = name;
    } else {
        // The brand and the first word of the name: the code, or the sheet's colour name.
        key = brand;
        if (!name.empty()) key += " " + name.substr(0, name.find(' '));
    }
    const std::string text = folded(note);
    return text.size() >= key.size() && text.compare(0, key.size(), key) == 0 &&
           (text.size() == key.size() || text[key.size()] == ' ');
}

std::vector<NeedleThread> needle_threads(std::span<const Filo> fili, std::string_view colour_notes,
                                         const Design* d, std::size_t count) {
    const std::vector<NeedleNote> notes = needle_notes(colour_notes);
    std::vector<NeedleThread> out;
    out.reserve(count);
    for (Filo& f : threads_in_force(fili, d, count)) {
        NeedleThread n;
        n.known = is_known(f);
        n.coloured = has_colour(f, out.size());
        // `out` grows by one each turn, so its size is this needle's index from 0; notes count
        // needles from 1.
        const std::size_t number = out.size() + 1;
        const auto note = std::find_if(notes.begin(), notes.end(), [&](const NeedleNote& x) { return x.needle == number; });
        if (note != notes.end() && !note_names_thread(note->text, f)) n.note = note->text;
        // Moved last, because the tests above still read `f`.
        n.thread = std::move(f);
        out.push_back(std::move(n));
    }
    return out;
}

std::optional<std::vector<Filo>> threads_with_shop_choices(const Design& d, std::span<const Filo> from_design,
                                                           std::span<const Filo> before,
                                                           std::string_view colour_notes,
                                                           std::span<const ShopThread> list) {
    const std::size_t count = needle_count(from_design, 1, &d);
    std::vector<Filo> out = threads_in_force(from_design, &d, count);
    std::vector<bool> chosen(count, false);
    // Differences are counted against the design's own threads, not against `before`: a kept
    // choice equal to what the design gives anyway changes nothing.
    bool changed = false;
    // With another number of needles the old positions no longer match the new blocks, so none of
    // the earlier threads is carried over.
    if (before.size() == count) {
        for (std::size_t i = 0; i < count; ++i) {
            if (!is_listed(list, before[i])) continue;
            // Marked even when the design already has the same thread, so that a colour note
            // cannot take the needle from the shop's choice below.
            chosen[i] = true;
            if (out[i] != before[i]) {
                out[i] = before[i];
                changed = true;
            }
        }
    }
    for (const NeedleNote& note : needle_notes(colour_notes)) {
        const std::size_t i = note.needle - 1;
        // needle_notes refuses needle 0, so the subtraction above cannot wrap; a note for a needle
        // past the last is passed over.
        if (i >= count || chosen[i]) continue;
        if (d.threads_from_sheet && i < d.threads.size() && is_known(d.threads[i])) continue;
        const auto listed = thread_in_note(list, note.text);
        if (!listed) continue;
        const Filo f = to_filo(list[*listed]);
        chosen[i] = true;
        if (out[i] != f) {
            out[i] = f;
            changed = true;
        }
    }
    if (!changed) return std::nullopt;
    return out;
}

}  // namespace tavolinex
