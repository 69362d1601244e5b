// Transliteration into the invoice's character repertoire, and XML escaping.

#include "invoicing/latin.hpp"

#include <string_view>

#include "util/text.hpp"

namespace tavolinex::invoicing {

namespace {

// Writes one or two bytes, enough up to U+07FF; normalise passes nothing above U+00FF. È, U+00C8,
// becomes 0xC3 0x88.
void put_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// The nearest Latin text of a character outside Latin-1; empty: dropped.
std::string_view latin_form(char32_t cp) {
    switch (cp) {
        case 0x2018: case 0x2019: case 0x201A: case 0x2032: return "'";
        case 0x201C: case 0x201D: case 0x201E: case 0x2033: return "\"";
        case 0x2010: case 0x2011: case 0x2012: case 0x2013: case 0x2014: case 0x2015: case 0x2212: return "-";
        case 0x2026: return "...";
        // Reached only by to_ascii: in Latin mode normalise keeps these two marks as they are. The
        // same holds for U+00B7 below.
        case 0x00AB: case 0x00BB: return "\"";
        case 0x20AC: return "EUR";
        case 0x2022: case 0x00B7: return "-";
        case 0x2122: return "TM";
        case 0x0152: return "OE";
        case 0x0153: return "oe";
        case 0x0160: return "S";
        case 0x0161: return "s";
        case 0x017D: return "Z";
        case 0x017E: return "z";
        case 0x0178: return "Y";
        case 0x0141: return "L";
        case 0x0142: return "l";
        case 0x0106: case 0x010C: return "C";
        case 0x0107: case 0x010D: return "c";
        case 0x0118: case 0x011A: return "E";
        case 0x0119: case 0x011B: return "e";
        case 0x0143: case 0x0147: return "N";
        case 0x0144: case 0x0148: return "n";
        case 0x0158: return "R";
        case 0x0159: return "r";
        case 0x015A: case 0x015E: return "S";
        case 0x015B: case 0x015F: return "s";
        case 0x0162: case 0x0164: return "T";
        case 0x0163: case 0x0165: return "t";
        case 0x016E: return "U";
        case 0x016F: return "u";
        case 0x0179: case 0x017B: return "Z";
        case 0x017A: case 0x017C: return "z";
        case 0x0131: return "i";
        case 0x011E: return "G";
        case 0x011F: return "g";
        case 0x0130: return "I";
        case 0x0150: return "O";
        case 0x0151: return "o";
        case 0x0170: return "U";
        case 0x0171: return "u";
        case 0x0100: case 0x0102: case 0x0104: return "A";
        case 0x0101: case 0x0103: case 0x0105: return "a";
        case 0x00A0: case 0x2002: case 0x2003: case 0x2009: case 0x202F: return " ";
        default: return {};
    }
}

// The Basic Latin letter of a Latin-1 letter with an accent; 0 for others.
char plain_letter(char32_t cp) {
    // Each table has 32 entries, indexed by the distance from its first character: È is 0xC8 -
    // 0xC0 = 8, which gives 'E'. An entry is one character, so Æ becomes 'A' and ß 's'; adding or
    // removing one would shift all that follow.
    constexpr std::string_view kUpper = "AAAAAAACEEEEIIII" "DNOOOOOxOUUUUYTs";  // U+00C0..U+00DF
    constexpr std::string_view kLower = "aaaaaaaceeeeiiii" "dnooooo/ouuuuyty";  // U+00E0..U+00FF
    if (cp >= 0xC0 && cp <= 0xDF) return kUpper[cp - 0xC0];
    if (cp >= 0xE0 && cp <= 0xFF) return kLower[cp - 0xE0];
    return 0;
}

// Common work of to_latin and to_ascii: decodes each character, turns white space into a blank,
// then keeps it, replaces it or drops it. All output goes through put, so the result has no blank
// at either end and no two in a row, even where a character between blanks was dropped: "a ☺ b"
// gives "a b".
std::string normalise(std::string_view text, bool ascii) {
    std::string out;
    out.reserve(text.size());
    bool blank = true;  // drops leading blanks and runs
    const auto put = [&](char32_t cp) {
        if (cp == ' ') {
            if (!blank) out += ' ';
            blank = true;
            return;
        }
        blank = false;
        put_utf8(out, cp);
    };
    for (std::size_t i = 0; i < text.size();) {
        const Utf8Char u = decode_utf8_at(text, i);
        // Moves on by at least one byte even when the decoder reports length 0; otherwise the loop
        // would never end on a broken sequence. Such bytes are skipped.
        i += u.len == 0 ? 1 : u.len;
        if (!u.ok) continue;
        char32_t cp = u.cp;
        // Done before the range tests, since tabs and line breaks lie below 0x20 and would be
        // dropped, joining the words on either side.
        if (cp == '\t' || cp == '\n' || cp == '\r' || is_white_space(cp)) cp = ' ';
        if (cp >= 0x20 && cp <= 0x7E) {
            put(cp);
        } else if (cp >= 0xA1 && cp <= 0xFF && !ascii) {
            put(cp);
        } else if (cp >= 0xC0 && cp <= 0xFF && ascii) {
            if (const char c = plain_letter(cp); c != 0) put(static_cast<char32_t>(c));
        } else {
            // One character may become several, as € becomes "EUR", so the text can grow; limits
            // on length are therefore applied afterwards with cut_chars.
            for (char c : latin_form(cp)) put(static_cast<unsigned char>(c));
        }
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

}  // namespace

std::string to_latin(std::string_view text) {
    return normalise(text, false);
}

std::string to_ascii(std::string_view text) {
    return normalise(text, true);
}

// Keeps at most max_chars characters, counted by decoding, so a two-byte letter such as è counts
// once and is never split. A blank left at the end is dropped, so the result can be shorter than
// the limit: "Bar Roma" cut to 4 gives "Bar".
std::string cut_chars(std::string_view latin, std::size_t max_chars) {
    std::size_t i = 0, n = 0;
    while (i < latin.size() && n < max_chars) {
        const Utf8Char u = decode_utf8_at(latin, i);
        i += u.len == 0 ? 1 : u.len;
        ++n;
    }
    std::string out(latin.substr(0, i));
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// Works byte by byte, which is enough for UTF-8: the bytes of longer characters are all 0x80 or
// above and match none of the cases. To be applied once to each text, as a second pass would
// escape the ampersands of the first.
std::string xml_escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            default: out += c;
        }
    }
    return out;
}

}  // namespace tavolinex::invoicing
