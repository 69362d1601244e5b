#include "util/text.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "util/unicase_tables.hpp"

namespace tavolinex {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

using Decoded = Utf8Char;

// Decodes the sequence starting at s[i] (i < s.size()). Errors follow the "maximal subpart"
// practice, as Rust's from_utf8_lossy and WHATWG decoders do: the lead byte plus every
// continuation byte that could still have led to a valid sequence make up one error.
Decoded decode(std::string_view s, std::size_t i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) return {b0, 1, true};

    std::size_t need = 0;
    char32_t cp = 0;
    // Allowed range of the second byte; it is narrower after E0/ED/F0/F4 so that overlong
    // forms, surrogates and values above U+10FFFF are rejected as early as possible.
    unsigned lo = 0x80;
    unsigned hi = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 1;
        cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2;
        cp = b0 & 0x0F;
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3;
        cp = b0 & 0x07;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;
    } else {
        return {kReplacement, 1, false};
    }

    for (std::size_t n = 1; n <= need; ++n) {
        if (i + n >= s.size()) return {kReplacement, n, false};
        const auto b = static_cast<unsigned char>(s[i + n]);
        if (b < lo || b > hi) return {kReplacement, n, false};
        cp = (cp << 6) | (b & 0x3F);
        lo = 0x80;
        hi = 0xBF;
    }
    return {cp, need + 1, true};
}

void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

bool in_ranges(std::span<const unicase::CodePointRange> ranges, char32_t cp) {
    auto it = std::upper_bound(ranges.begin(), ranges.end(), cp,
                               [](char32_t c, const unicase::CodePointRange& r) { return c < r.first; });
    return it != ranges.begin() && cp <= std::prev(it)->last;
}

// Appends the mapping of a non-ASCII code point.
void append_mapped(std::string& out, const unicase::CaseTable& table, char32_t cp) {
    const auto& ranges = table.ranges;
    auto r = std::upper_bound(ranges.begin(), ranges.end(), cp,
                              [](char32_t c, const unicase::CaseRange& x) { return c < x.first; });
    if (r != ranges.begin()) {
        --r;
        if (cp <= r->last && (cp - r->first) % r->stride == 0) {
            append_utf8(out, static_cast<char32_t>(static_cast<std::int32_t>(cp) + r->delta));
            return;
        }
    }
    const auto& sp = table.specials;
    if (!sp.empty() && cp >= sp.front().cp && cp <= sp.back().cp) {
        auto it = std::lower_bound(sp.begin(), sp.end(), cp,
                                   [](const unicase::CaseSpecial& x, char32_t c) { return x.cp < c; });
        if (it != sp.end() && it->cp == cp) {
            for (char32_t to : it->to) {
                if (to != 0) append_utf8(out, to);
            }
            return;
        }
    }
    append_utf8(out, cp);
}

// What the final-sigma rule needs to know about a character.
enum class SigmaClass : std::uint8_t { Other, Cased, Ignorable };

SigmaClass sigma_class(char32_t cp) {
    if (cp < 0x80) {
        if ((cp | 0x20) >= 'a' && (cp | 0x20) <= 'z') return SigmaClass::Cased;
        // Apostrophe, full stop and colon (word-internal punctuation) and the two ASCII
        // modifier symbols.
        if (cp == '\'' || cp == '.' || cp == ':' || cp == '^' || cp == '`') return SigmaClass::Ignorable;
        return SigmaClass::Other;
    }
    if (in_ranges(unicase::case_ignorable, cp)) return SigmaClass::Ignorable;
    if (in_ranges(unicase::cased, cp)) return SigmaClass::Cased;
    return SigmaClass::Other;
}

// True when the first character from `pos` on that is not case-ignorable is cased.
bool cased_follows(std::string_view s, std::size_t pos) {
    while (pos < s.size()) {
        const Decoded d = decode(s, pos);
        const SigmaClass c = sigma_class(d.cp);
        if (c != SigmaClass::Ignorable) return c == SigmaClass::Cased;
        pos += d.len;
    }
    return false;
}

constexpr char32_t kCapitalSigma = 0x03A3;

std::string map_case(std::string_view s, bool lower) {
    const unicase::CaseTable& table = lower ? unicase::lower_table : unicase::upper_table;
    const char ascii_first = lower ? 'A' : 'a';
    // Only a capital sigma needs context, so strings without one skip the bookkeeping.
    // Its bytes CE A3 always decode to U+03A3: a lead byte can never be swallowed by an
    // earlier sequence or error.
    const bool track_sigma = lower && s.find("\xCE\xA3") != std::string_view::npos;
    // Whether the last character that is not case-ignorable was cased.
    bool after_cased = false;

    std::string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        // ASCII runs are the common case (file names, codes): copy them whole, then flip case.
        std::size_t end = i;
        while (end < s.size() && static_cast<unsigned char>(s[end]) < 0x80) ++end;
        if (end > i) {
            const std::size_t from = out.size();
            out.append(s.substr(i, end - i));
            for (std::size_t k = from; k < out.size(); ++k) {
                const char c = out[k];
                if (static_cast<unsigned char>(c - ascii_first) < 26) out[k] = static_cast<char>(c ^ 0x20);
                if (track_sigma) {
                    const SigmaClass cls = sigma_class(static_cast<unsigned char>(c));
                    if (cls != SigmaClass::Ignorable) after_cased = cls == SigmaClass::Cased;
                }
            }
            i = end;
            if (i == s.size()) break;
        }
        const Decoded d = decode(s, i);
        if (track_sigma && d.cp == kCapitalSigma) {
            // Final_Sigma: a cased letter before (case-ignorables skipped) and none after.
            const bool word_final = after_cased && !cased_follows(s, i + d.len);
            append_utf8(out, word_final ? 0x03C2 : 0x03C3);
        } else if (d.ok) {
            append_mapped(out, table, d.cp);
        } else {
            append_utf8(out, kReplacement);
        }
        if (track_sigma) {
            const SigmaClass k = sigma_class(d.cp);
            if (k != SigmaClass::Ignorable) after_cased = k == SigmaClass::Cased;
        }
        i += d.len;
    }
    return out;
}

constexpr bool white_space(char32_t cp) {
    // The Unicode White_Space property; the set has not changed since Unicode 6.3.
    switch (cp) {
        case 0x09:
        case 0x0A:
        case 0x0B:
        case 0x0C:
        case 0x0D:
        case 0x20:
        case 0x85:
        case 0xA0:
        case 0x1680:
        case 0x2000:
        case 0x2001:
        case 0x2002:
        case 0x2003:
        case 0x2004:
        case 0x2005:
        case 0x2006:
        case 0x2007:
        case 0x2008:
        case 0x2009:
        case 0x200A:
        case 0x2028:
        case 0x2029:
        case 0x202F:
        case 0x205F:
        case 0x3000:
            return true;
        default:
            return false;
    }
}

// Byte length of the white-space character ending `s`, or 0. Every White_Space character
// is one to three bytes long and starts with a lead byte, which is always the start of a
// decoding unit, so checking the tail directly is safe even in damaged text.
std::size_t trailing_space_len(std::string_view s) {
    for (std::size_t len = 1; len <= 3 && len <= s.size(); ++len) {
        const std::size_t at = s.size() - len;
        const auto b = static_cast<unsigned char>(s[at]);
        if (b >= 0x80 && b < 0xC0) continue;  // continuation byte: look further back
        const Decoded d = decode(s, at);
        return d.ok && d.len == len && white_space(d.cp) ? len : 0;
    }
    return 0;
}

}  // namespace

bool is_valid_utf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        if (static_cast<unsigned char>(s[i]) < 0x80) {
            ++i;
            continue;
        }
        const Decoded d = decode(s, i);
        if (!d.ok) return false;
        i += d.len;
    }
    return true;
}

std::string utf8_repair(std::string_view s) {
    if (is_valid_utf8(s)) return std::string(s);
    std::string out;
    out.reserve(s.size() + 8);
    std::size_t i = 0;
    while (i < s.size()) {
        const Decoded d = decode(s, i);
        if (d.ok) {
            out.append(s.substr(i, d.len));
        } else {
            append_utf8(out, kReplacement);
        }
        i += d.len;
    }
    return out;
}

std::string to_lower(std::string_view s) {
    return map_case(s, true);
}

std::string to_upper(std::string_view s) {
    return map_case(s, false);
}

std::string_view trim(std::string_view s) {
    while (!s.empty()) {
        const Decoded d = decode(s, 0);
        if (!d.ok || !white_space(d.cp)) break;
        s.remove_prefix(d.len);
    }
    while (const std::size_t len = trailing_space_len(s)) s.remove_suffix(len);
    return s;
}

Utf8Char decode_utf8_at(std::string_view s, std::size_t i) {
    return decode(s, i);
}

std::optional<std::uint64_t> parse_decimal(std::string_view s, std::uint64_t max, PlusSign plus) {
    if (plus == PlusSign::Allowed && !s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (const char ch : s) {
        if (ch < '0' || ch > '9') return std::nullopt;
        const auto digit = static_cast<std::uint64_t>(ch - '0');
        // Checked before multiplying, so that no value can wrap.
        if (digit > max || value > (max - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

std::optional<std::uint32_t> parse_u32(std::string_view s, PlusSign plus) {
    const auto value = parse_decimal(s, std::numeric_limits<std::uint32_t>::max(), plus);
    if (!value) return std::nullopt;
    return static_cast<std::uint32_t>(*value);
}

std::string group_thousands(std::string_view digits) {
    std::string out;
    out.reserve(digits.size() + digits.size() / 3);
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += '.';
        out += digits[i];
    }
    return out;
}

void replace_all(std::string& text, std::string_view from, std::string_view to) {
    if (from.empty()) return;
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

bool is_white_space(char32_t cp) {
    return white_space(cp);
}

std::string first_characters(std::string_view text, std::size_t max_chars) {
    std::size_t end = 0;
    for (std::size_t n = 0; n < max_chars && end < text.size(); ++n) end += decode_utf8_at(text, end).len;
    return std::string(text.substr(0, end));
}

std::string fit_to_width(std::string_view text, float width, const TextMeasure& measure, std::string_view ellipsis) {
    if (measure(text) <= width) return std::string(text);
    std::string cut(text);
    const auto with_ellipsis = [&] { return cut + std::string(ellipsis); };
    while (!cut.empty() && measure(with_ellipsis()) > width) {
        std::size_t n = cut.size() - 1;
        while (n > 0 && (static_cast<unsigned char>(cut[n]) & 0xC0) == 0x80) --n;
        cut.resize(n);
    }
    return with_ellipsis();
}

}  // namespace tavolinex
