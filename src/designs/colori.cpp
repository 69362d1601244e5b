// Thread colours: the fixed Brother palette and the colour sheet Filoventa (or the operator)
// leaves beside a design.

#include "designs/colori.hpp"

#include <algorithm>
#include <span>
#include <string>
#include <system_error>

#include "util/files.hpp"
#include "util/text.hpp"

namespace tavolinex {

// Thread colours come from two places here: a fixed table looked up by index, and a text sheet
// found beside the design. read_colour_sheet locates the sheet, reads it under a size limit and
// passes the text to parse_colour_sheet, which repairs the UTF-8 once and then works line by line.
// A line is tried as tab-separated fields first and as a numbered sentence otherwise; one that
// fits neither adds no thread. The helpers in between pass views into the repaired text, so that
// string must outlive them.
const std::array<PaletteEntry, 65> PEC_PALETTE = {
    PaletteEntry{0x000000, "Sconosciuto"},      // 0
    PaletteEntry{0x0E1F7C, "Prussian Blue"},    // 1
    PaletteEntry{0x0A55A3, "Blue"},             // 2
    PaletteEntry{0x008777, "Teal Green"},       // 3
    PaletteEntry{0x4B6BAF, "Cornflower Blue"},  // 4
    PaletteEntry{0xED171F, "Red"},              // 5
    PaletteEntry{0xD15C00, "Reddish Brown"},    // 6
    PaletteEntry{0x913697, "Magenta"},          // 7
    PaletteEntry{0xE49ACB, "Light Lilac"},      // 8
    PaletteEntry{0x915FAC, "Lilac"},            // 9
    PaletteEntry{0x9ED67D, "Mint Green"},       // 10
    PaletteEntry{0xE8A900, "Deep Gold"},        // 11
    PaletteEntry{0xFEBA35, "Orange"},           // 12
    PaletteEntry{0xFFFF00, "Yellow"},           // 13
    PaletteEntry{0x70BC1F, "Lime Green"},       // 14
    PaletteEntry{0xBA9800, "Brass"},            // 15
    PaletteEntry{0xA8A8A8, "Silver"},           // 16
    PaletteEntry{0x7D6F00, "Russet Brown"},     // 17
    PaletteEntry{0xFFFFB3, "Cream Brown"},      // 18
    PaletteEntry{0x4F5556, "Pewter"},           // 19
    PaletteEntry{0x000000, "Black"},            // 20
    PaletteEntry{0x0B3D91, "Ultramarine"},      // 21
    PaletteEntry{0x770176, "Royal Purple"},     // 22
    PaletteEntry{0x293133, "Dark Gray"},        // 23
    PaletteEntry{0x2A1301, "Dark Brown"},       // 24
    PaletteEntry{0xF64A8A, "Deep Rose"},        // 25
    PaletteEntry{0xB27624, "Light Brown"},      // 26
    PaletteEntry{0xFCBBC5, "Salmon Pink"},      // 27
    PaletteEntry{0xFE370F, "Vermilion"},        // 28
    PaletteEntry{0xF0F0F0, "White"},            // 29
    PaletteEntry{0x6A1C8A, "Violet"},           // 30
    PaletteEntry{0xA8DDC4, "Seacrest"},         // 31
    PaletteEntry{0x2584BB, "Sky Blue"},         // 32
    PaletteEntry{0xFEB343, "Pumpkin"},          // 33
    PaletteEntry{0xFFF36B, "Cream Yellow"},     // 34
    PaletteEntry{0xD0A660, "Khaki"},            // 35
    PaletteEntry{0xD15400, "Clay Brown"},       // 36
    PaletteEntry{0x66BA49, "Leaf Green"},       // 37
    PaletteEntry{0x134A46, "Peacock Blue"},     // 38
    PaletteEntry{0x878787, "Gray"},             // 39
    PaletteEntry{0xD8CCC6, "Warm Gray"},        // 40
    PaletteEntry{0x435607, "Dark Olive"},       // 41
    PaletteEntry{0xFDD9DE, "Flesh Pink"},       // 42
    PaletteEntry{0xF993BC, "Pink"},             // 43
    PaletteEntry{0x003822, "Deep Green"},       // 44
    PaletteEntry{0xB2AFD4, "Lavender"},         // 45
    PaletteEntry{0x686AB0, "Wisteria Violet"},  // 46
    PaletteEntry{0xEFE3B9, "Beige"},            // 47
    PaletteEntry{0xF73866, "Carmine"},          // 48
    PaletteEntry{0xB54B64, "Amber Red"},        // 49
    PaletteEntry{0x132B1A, "Olive Green"},      // 50
    PaletteEntry{0xC70156, "Dark Fuchsia"},     // 51
    PaletteEntry{0xFE9E32, "Tangerine"},        // 52
    PaletteEntry{0xA8DEEB, "Light Blue"},       // 53
    PaletteEntry{0x00673E, "Emerald Green"},    // 54
    PaletteEntry{0x4E2990, "Purple"},           // 55
    PaletteEntry{0x2F7E20, "Moss Green"},       // 56
    PaletteEntry{0xFFCCCC, "Flesh Pink"},       // 57
    PaletteEntry{0xFFD911, "Harvest Gold"},     // 58
    PaletteEntry{0x095BA6, "Electric Blue"},    // 59
    PaletteEntry{0xF0F970, "Lemon Yellow"},     // 60
    PaletteEntry{0xE3F35B, "Fresh Green"},      // 61
    PaletteEntry{0xFF9900, "Orange"},           // 62
    PaletteEntry{0xFFF08D, "Cream Yellow"},     // 63
    PaletteEntry{0xFFC8C8, "Applique"},         // 64
};

Filo palette_thread(std::uint8_t index) {
    // The index is clamped, so a value past the table gives the last entry instead of reading
    // outside it: 200 becomes 64, "Applique".
    const PaletteEntry& e = PEC_PALETTE[std::min<std::size_t>(index, PEC_PALETTE.size() - 1)];
    // The casts keep the low byte of each shift. For entry 5, 0xED171F, the shift by 8 leaves
    // 0xED17 and the cast keeps 0x17, the green part.
    return Filo{std::string(e.name),
                "Brother",
                {static_cast<std::uint8_t>(e.rgb >> 16), static_cast<std::uint8_t>(e.rgb >> 8),
                 static_cast<std::uint8_t>(e.rgb)}};
}

namespace {

// Byte length of the Unicode white-space character starting at s[i], 0 when there is none.
// The text has been repaired to valid UTF-8 before it gets here.
std::size_t space_at(std::string_view s, std::size_t i) {
    // Reading past the end yields 0, which none of the tests below accept, so a sequence cut short
    // by the end of the text is not white space and needs no length check of its own.
    const auto b = [&](std::size_t k) { return i + k < s.size() ? static_cast<unsigned char>(s[i + k]) : 0u; };
    const unsigned c0 = b(0);
    if ((c0 >= 0x09 && c0 <= 0x0D) || c0 == 0x20) return 1;
    if (c0 == 0xC2 && (b(1) == 0x85 || b(1) == 0xA0)) return 2;  // NEL, no-break space
    if (c0 == 0xE1 && b(1) == 0x9A && b(2) == 0x80) return 3;    // ogham space mark
    if (c0 == 0xE2 && b(1) == 0x80) {
        const unsigned c2 = b(2);
        // The spaces U+2000 to U+200A, the line and paragraph separators U+2028 and U+2029, and
        // the narrow no-break space U+202F.
        if ((c2 >= 0x80 && c2 <= 0x8A) || c2 == 0xA8 || c2 == 0xA9 || c2 == 0xAF) return 3;
    }
    if (c0 == 0xE2 && b(1) == 0x81 && b(2) == 0x9F) return 3;  // medium mathematical space
    if (c0 == 0xE3 && b(1) == 0x80 && b(2) == 0x80) return 3;  // ideographic space
    return 0;
}

std::string_view trim_start(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const std::size_t n = space_at(s, i);
        if (n == 0) break;
        // Advances by the whole character, so a multi-byte space is never cut in the middle.
        i += n;
    }
    return s.substr(i);
}

// The words are views into s and are never empty, since a run of several spaces is skipped before
// the next word starts.
std::vector<std::string_view> split_words(std::string_view s) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < s.size()) {
        if (const std::size_t n = space_at(s, i)) {
            i += n;
            continue;
        }
        // The word is walked byte by byte. That is enough in valid UTF-8, because a continuation
        // byte (0x80 to 0xBF) is never the first byte of a white-space character.
        const std::size_t start = i;
        while (i < s.size() && space_at(s, i) == 0) ++i;
        words.push_back(s.substr(start, i - start));
    }
    return words;
}

// ASCII digits only, whatever the locale, and with no trouble from negative char values, which
// std::isdigit does not accept.
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Digits only, at least one; the value itself is never needed, so no size limit applies.
bool is_unsigned_number(std::string_view s) {
    // all_of is true for an empty range, so the empty text has to be ruled out first.
    return !s.empty() && std::all_of(s.begin(), s.end(), is_digit);
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "#RRGGBB", exactly.
std::optional<std::array<std::uint8_t, 3>> parse_colour(std::string_view s) {
    if (s.size() != 7 || s[0] != '#') return std::nullopt;
    std::array<std::uint8_t, 3> rgb{};
    for (std::size_t k = 0; k < 3; ++k) {
        // Digit pairs sit at 1-2, 3-4 and 5-6, after the '#'. In "#0E1F7C" the first pair gives 0
        // * 16 + 14 = 14.
        const int hi = hex_value(s[1 + 2 * k]);
        const int lo = hex_value(s[2 + 2 * k]);
        if (hi < 0 || lo < 0) return std::nullopt;
        rgb[k] = static_cast<std::uint8_t>(hi * 16 + lo);
    }
    return rgb;
}

// Form B: "3. Blu notte (~1200 punti) #000080 1200 punti Madeira 1166".
std::optional<Filo> parse_numbered_line(std::string_view line) {
    line = trim_start(line);
    const auto sep = line.find(". ");
    // Only the first ". " counts, and all before it must be digits. In "3. Blu notte" sep is 1,
    // the number is "3" and the words start at index 3.
    if (sep == std::string_view::npos || !is_unsigned_number(line.substr(0, sep))) return std::nullopt;
    const auto words = split_words(line.substr(sep + 2));
    // Written as j + 2 < size because size - 2 would wrap around for a list of fewer than two
    // words.
    for (std::size_t j = 0; j + 2 < words.size(); ++j) {
        const auto rgb = parse_colour(words[j]);
        // The name has no fixed length, so its end is found by the sequence colour, number,
        // "punti". In the example above that matches at j = 4: the four words before it form the
        // name, cut back to "Blu notte", and the words from 7 on give "Madeira 1166".
        if (!rgb || !is_unsigned_number(words[j + 1]) || words[j + 2] != "punti") continue;
        if (j == 0) return std::nullopt;  // a colour without a name is no thread
        std::string nome = join(std::span(words).first(j), " ");
        // Filoventa appends "(~N punti)" to names; that part is not the name.
        if (const auto cut = nome.find("(~"); cut != std::string::npos)
            nome = std::string(trim(std::string_view(nome).substr(0, cut)));
        // When the line stops right after "punti", j + 3 equals the word count, the subspan is
        // empty and so is the brand.
        return Filo{std::move(nome), join(std::span(words).subspan(j + 3), " "), *rgb};
    }
    return std::nullopt;
}

std::optional<Filo> parse_line(std::string_view line) {
    // Form A: number, colour, brand, code, name, separated by tabs.
    std::vector<std::string_view> fields;
    for (std::size_t start = 0;;) {
        const auto tab = line.find('\t', start);
        // Two tabs in a row give an empty field, which keeps the later fields in their positions.
        // For the last field the npos length takes the rest of the line.
        fields.push_back(trim(line.substr(start, tab == std::string_view::npos ? tab : tab - start)));
        if (tab == std::string_view::npos) break;
        start = tab + 1;
    }
    if (fields.size() >= 5 && is_unsigned_number(fields[0])) {
        const auto rgb = parse_colour(fields[1]);
        // Five fields with a leading number settle that this is form A, so a bad colour rejects
        // the line without trying form B.
        if (!rgb) return std::nullopt;
        std::vector<std::string_view> marca;
        // An empty brand or code is left out, so that join adds no stray space around the other
        // one.
        for (auto f : {fields[2], fields[3]})
            if (!f.empty()) marca.push_back(f);
        return Filo{std::string(fields[4]), join(marca, " "), *rgb};
    }
    return parse_numbered_line(line);
}

}  // namespace

std::vector<Filo> parse_colour_sheet(std::string_view text) {
    // Owns the text that all the views below point into, so it has to live until the loop ends.
    const std::string repaired = utf8_repair(text);
    const std::string_view all = repaired;
    std::vector<Filo> threads;
    // start may equal the size: after a final line feed, or for an empty text, one empty line is
    // parsed, gives no thread, and the loop breaks.
    for (std::size_t start = 0; start <= all.size();) {
        const auto lf = all.find('\n', start);
        std::string_view line = all.substr(start, lf == std::string_view::npos ? lf : lf - start);
        if (lf != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
        if (auto filo = parse_line(line)) threads.push_back(std::move(*filo));
        if (lf == std::string_view::npos) break;
        start = lf + 1;
    }
    return threads;
}

std::optional<std::filesystem::path> find_colour_sheet(const std::filesystem::path& design) {
    const std::filesystem::path name = design.filename();
    // A path ending in a slash, "." or ".." names no design file, so there is no stem to build a
    // sheet name from.
    if (name.empty() || name == "." || name == "..") return std::nullopt;
    const std::string stem = design.stem().native();
    const std::filesystem::path folder = design.parent_path();

    for (const char* ending : {"_colori.txt", "_colori_Filoventa.txt"}) {
        // For "lavori/rosa.pes" the first candidate is "lavori/rosa_colori.txt". With a bare file
        // name the folder is empty and the candidate stays relative to the working directory.
        std::filesystem::path candidate = folder / (stem + ending);
        std::error_code ec;
        // With the error_code form a failed lookup counts as not found and does not throw.
        if (std::filesystem::is_regular_file(candidate, ec)) return candidate;
    }
    return std::nullopt;
}

std::optional<std::vector<Filo>> read_colour_sheet(const std::filesystem::path& design_path) {
    // Only the first sheet that exists is consulted, whatever it holds.
    const auto sheet = find_colour_sheet(design_path);
    if (!sheet) return std::nullopt;
    const auto text = read_outside_file(*sheet, COMPANION_FILE_LIMIT);
    if (!text) return std::nullopt;
    std::vector<Filo> threads = parse_colour_sheet(*text);
    // An empty list becomes nothing, so read_design leaves the design's threads as the reader set
    // them.
    if (threads.empty()) return std::nullopt;
    return threads;
}

}  // namespace tavolinex
