#pragma once
// A small HUS stream writer for tests: it emits exactly the table forms a test asks for, so
// the decompressor can be checked on streams whose content is known.

#include <algorithm>
#include <bit>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <unordered_map>
#include <vector>

namespace hus_test {

// Most significant bit first.
class BitWriter {
public:
    void put(std::uint64_t value, unsigned count) {
        for (unsigned i = count; i-- > 0;) {
            if (bits_ % 8 == 0) bytes_.push_back(0);
            if ((value >> i) & 1u) bytes_.back() |= static_cast<std::uint8_t>(0x80u >> (bits_ % 8));
            ++bits_;
        }
    }
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }
    std::size_t bits() const { return bits_; }

private:
    std::vector<std::uint8_t> bytes_;
    std::size_t bits_ = 0;
};

struct Code {
    std::uint32_t bits = 0;
    unsigned length = 0;
};

// Canonical codes: by increasing length, then by increasing value.
inline std::vector<Code> canonical_codes(const std::vector<unsigned>& lengths) {
    std::vector<Code> codes(lengths.size());
    std::uint32_t next = 0;
    unsigned previous = 0;
    for (unsigned len = 1; len <= 32; ++len) {
        for (std::size_t s = 0; s < lengths.size(); ++s) {
            if (lengths[s] != len) continue;
            next <<= (len - previous);
            previous = len;
            codes[s] = {next++, len};
        }
    }
    return codes;
}

// A table in its single-value form or with explicit code lengths (index = value).
struct Table {
    std::optional<unsigned> single;
    std::vector<unsigned> lengths;
    unsigned skip = 0;  // T only: the count of zero lengths written after index 2
};

// One C symbol: a literal byte, the end symbol, or a copy with its distance.
struct Token {
    unsigned symbol = 0;
    std::uint64_t distance = 0;
};
inline Token lit(std::uint8_t b) {
    return {b, 0};
}
inline Token copy(unsigned length, std::uint64_t distance) {
    return {length + 253, distance};
}
inline const Token END{510, 0};

struct Block {
    Table t, c, p;
    std::vector<Token> tokens;
    std::optional<unsigned> count;  // the header's symbol count; tokens.size() by default
};

inline Table single(unsigned v) {
    return {v, {}, 0};
}

// Every used value gets a code of the same length (at least 1).
inline Table flat_table(const std::vector<unsigned>& used) {
    if (used.empty()) return single(0);
    unsigned top = 0;
    for (unsigned u : used) top = std::max(top, u);
    const unsigned len = std::max(1u, static_cast<unsigned>(std::bit_width(used.size() - 1)));
    Table t;
    t.lengths.assign(top + 1, 0);
    for (unsigned u : used) t.lengths[u] = len;
    return t;
}

// Distance class and extra bits of a copy distance.
inline unsigned distance_class(std::uint64_t d) {
    return d <= 1 ? 0 : static_cast<unsigned>(std::bit_width(d - 1));
}

// A block whose tables simply cover the symbols and distance classes it uses.
inline Block plain_block(std::vector<Token> tokens) {
    std::vector<unsigned> symbols, classes;
    auto add = [](std::vector<unsigned>& set, unsigned v) {
        for (unsigned u : set)
            if (u == v) return;
        set.push_back(v);
    };
    for (const Token& tk : tokens) {
        add(symbols, tk.symbol);
        if (tk.symbol > 255 && tk.symbol != 510) add(classes, distance_class(tk.distance));
    }
    Block b;
    b.c = flat_table(symbols);
    b.p = flat_table(classes);
    // T needs the zero-run codes and the one length the flat C table uses.
    const unsigned c_len = b.c.lengths.empty() ? 1 : *std::max_element(b.c.lengths.begin(), b.c.lengths.end());
    b.t.lengths.assign(c_len + 3, 0);
    for (unsigned v : {0u, 1u, 2u, c_len + 2}) b.t.lengths[v] = 2;
    b.tokens = std::move(tokens);
    return b;
}

class HusWriter {
public:
    HusWriter& block(const Block& b) {
        w_.put(b.count.value_or(static_cast<unsigned>(b.tokens.size())), 16);
        put_t(b.t);
        const auto t_codes = canonical_codes(b.t.lengths);
        put_c(b.c, b.t, t_codes);
        put_p(b.p);
        const auto c_codes = canonical_codes(b.c.lengths);
        const auto p_codes = canonical_codes(b.p.lengths);
        for (const Token& tk : b.tokens) {
            put_symbol(b.c, c_codes, tk.symbol);
            if (tk.symbol < 256 || tk.symbol == 510) continue;
            const unsigned p = distance_class(tk.distance);
            put_symbol(b.p, p_codes, p);
            if (p > 1) w_.put(tk.distance - 1 - (std::uint64_t{1} << (p - 1)), p - 1);
        }
        return *this;
    }
    HusWriter& raw(std::uint64_t value, unsigned count) {
        w_.put(value, count);
        return *this;
    }
    const std::vector<std::uint8_t>& bytes() const { return w_.bytes(); }
    std::size_t bits() const { return w_.bits(); }

private:
    // 3 bits; 7 and above continue with one 1 bit per extra unit and a closing 0.
    void put_length(unsigned len) {
        w_.put(std::min(len, 7u), 3);
        if (len < 7) return;
        for (unsigned i = 7; i < len; ++i) w_.put(1, 1);
        w_.put(0, 1);
    }
    void put_t(const Table& t) {
        if (t.single) return w_.put(0, 5), w_.put(*t.single, 5);
        w_.put(t.lengths.size(), 5);
        for (std::size_t i = 0; i < t.lengths.size();) {
            put_length(t.lengths[i++]);
            if (i == 3) w_.put(t.skip, 2), i += t.skip;
        }
    }
    void put_p(const Table& p) {
        if (p.single) return w_.put(0, 5), w_.put(*p.single, 5);
        w_.put(p.lengths.size(), 5);
        for (unsigned len : p.lengths) put_length(len);
    }
    // C lengths through T codes, with the zero-run codes wherever T has them.
    void put_c(const Table& c, const Table& t, const std::vector<Code>& t_codes) {
        if (c.single) return w_.put(0, 9), w_.put(*c.single, 9);
        w_.put(c.lengths.size(), 9);
        if (t.single) return;  // every length is implied by T's single value
        auto has = [&](unsigned v) { return v < t_codes.size() && t_codes[v].length > 0; };
        auto put_t_value = [&](unsigned v) {
            if (!has(v)) throw std::logic_error("T has no code for a needed value");
            w_.put(t_codes[v].bits, t_codes[v].length);
        };
        for (std::size_t i = 0; i < c.lengths.size();) {
            if (c.lengths[i] != 0) {
                put_t_value(c.lengths[i++] + 2);
                continue;
            }
            std::size_t run = 0;
            while (i + run < c.lengths.size() && c.lengths[i + run] == 0) ++run;
            if (run >= 20 && has(2)) {
                const std::size_t b = std::min<std::size_t>(run - 20, 511);
                put_t_value(2), w_.put(b, 9), i += b + 20;
            } else if (run >= 3 && has(1)) {
                const std::size_t b = std::min<std::size_t>(run - 3, 15);
                put_t_value(1), w_.put(b, 4), i += b + 3;
            } else {
                put_t_value(0), ++i;
            }
        }
    }
    void put_symbol(const Table& table, const std::vector<Code>& codes, unsigned v) {
        if (table.single) {
            if (*table.single != v) throw std::logic_error("value differs from the single-value table");
            return;
        }
        if (v >= codes.size() || codes[v].length == 0) throw std::logic_error("value without a code");
        w_.put(codes[v].bits, codes[v].length);
    }

    BitWriter w_;
};

// One plain block ending with the end symbol.
inline std::vector<std::uint8_t> plain_stream(std::vector<Token> tokens) {
    tokens.push_back(END);
    return HusWriter().block(plain_block(std::move(tokens))).bytes();
}

inline std::vector<Token> literals(const std::vector<std::uint8_t>& bytes) {
    std::vector<Token> out;
    for (std::uint8_t b : bytes) out.push_back(lit(b));
    return out;
}

// Greedy LZ77 over a hash of the next three bytes, split into blocks of at most 65535
// symbols, each with tables that cover its own symbols; the last block ends the stream.
inline std::vector<std::uint8_t> compress(const std::vector<std::uint8_t>& data) {
    std::vector<Token> tokens;
    std::unordered_map<std::uint32_t, std::size_t> last;
    for (std::size_t i = 0; i < data.size();) {
        std::size_t best_len = 0, best_dist = 0;
        if (i + 3 <= data.size()) {
            const std::uint32_t key = data[i] | data[i + 1] << 8 | data[i + 2] << 16;
            const auto it = last.find(key);
            if (it != last.end() && i - it->second <= (1u << 15)) {
                std::size_t len = 0;
                while (i + len < data.size() && len < 256 && data[it->second + len] == data[i + len]) ++len;
                if (len >= 3) best_len = len, best_dist = i - it->second;
            }
            last[key] = i;
        }
        if (best_len) {
            tokens.push_back(copy(static_cast<unsigned>(best_len), best_dist));
            i += best_len;
        } else {
            tokens.push_back(lit(data[i++]));
        }
    }
    tokens.push_back(END);
    HusWriter w;
    for (std::size_t at = 0; at < tokens.size(); at += 65535) {
        const std::size_t end = std::min(tokens.size(), at + 65535);
        w.block(plain_block(std::vector<Token>(tokens.begin() + at, tokens.begin() + end)));
    }
    return w.bytes();
}

}  // namespace hus_test
