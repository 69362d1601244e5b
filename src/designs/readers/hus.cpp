// HUS: three compressed streams (command, x and y bytes) decoded in lockstep.

#include "designs/readers/hus.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <span>
#include <utility>

#include "designs/readers/readers.hpp"

namespace tavolinex {

namespace {

// Longest code length a table may use; it keeps the direct lookup tables at 64 Ki entries.
constexpr unsigned MAX_CODE_LENGTH = 16;
constexpr std::uint32_t END_SYMBOL = 510;
constexpr std::uint32_t NO_CODE = 0xFFFF;  // above every value a table can give

// Most significant bit first; bits past the end of the stream read as 0.
class BitReader {
public:
    explicit BitReader(Bytes data) : in_(data), total_(in_.size() * 8) {}

    // Bits consumed: all loaded ones but those still pending; with eight bytes or more still
    // to load, that cannot be so.
    bool exhausted() const { return next_ + 8 > in_.size() && next_ * 8 - count_ >= total_; }

    // The next n bits (n <= 32) without consuming them.
    std::uint32_t peek(unsigned n) {
        if (n == 0) return 0;
        if (count_ < n) fill();
        return static_cast<std::uint32_t>(buf_ >> (64 - n));
    }
    // Only after a peek of at least n bits (so n <= 32).
    void skip(unsigned n) {
        buf_ <<= n;
        count_ -= n;
    }
    std::uint32_t read(unsigned n) {
        const std::uint32_t v = peek(n);
        skip(n);
        return v;
    }

private:
    // Inline, so that a decoding loop can keep the reader in registers.
    [[gnu::always_inline]] void fill() {
        // Eight bytes at a time where the stream has them. Bits of a byte only partly
        // taken are loaded again, at the same place, by the next fill.
        if (const auto word = in_.slice(next_, 8)) {
            std::uint64_t w;
            std::memcpy(&w, word->data(), 8);
            if constexpr (std::endian::native == std::endian::little) w = std::byteswap(w);
            buf_ |= w >> count_;
            const unsigned take = (63 - count_) / 8;
            next_ += take;
            count_ += take * 8;
            return;
        }
        while (count_ <= 56) {
            buf_ |= std::uint64_t{in_.u8(next_).value_or(0)} << (56 - count_);
            ++next_;
            count_ += 8;
        }
    }

    ByteReader in_;
    std::uint64_t total_;
    std::uint64_t next_ = 0;  // next byte to load into buf_
    std::uint64_t buf_ = 0;   // pending bits, left-aligned
    unsigned count_ = 0;      // pending bits in buf_
};

// A canonical Huffman code decoded through a direct table indexed by the next `longest_`
// bits, or the single-value form that yields one value and reads nothing.
class HuffmanTable {
public:
    void set_single(std::uint16_t value) {
        single_ = true;
        value_ = value;
    }

    // lengths[s] is the code length of symbol s, 0 when s has no code.
    bool build(std::span<const std::uint8_t> lengths) {
        single_ = false;
        std::array<std::uint32_t, MAX_CODE_LENGTH + 1> per_length{};
        for (std::uint8_t l : lengths) {
            if (l > MAX_CODE_LENGTH) return false;
            ++per_length[l];
        }
        longest_ = 0;
        for (unsigned l = 1; l <= MAX_CODE_LENGTH; ++l)
            if (per_length[l]) longest_ = l;
        if (longest_ == 0) return false;

        // Symbols in code order: by length, then by value.
        std::array<std::uint32_t, MAX_CODE_LENGTH + 2> start{};
        for (unsigned l = 1; l <= MAX_CODE_LENGTH; ++l) start[l + 1] = start[l] + per_length[l];
        order_.resize(start[MAX_CODE_LENGTH + 1]);
        for (std::size_t s = 0; s < lengths.size(); ++s)
            if (lengths[s]) order_[start[lengths[s]]++] = static_cast<std::uint16_t>(s);

        // Each code covers 2^(longest - length) consecutive entries from where the previous
        // one ended. An over-full code runs off the end; an incomplete one leaves a tail of
        // entries that no code reaches.
        const std::uint32_t size = 1u << longest_;
        if (entries_.size() < size) entries_.resize(size);
        std::uint32_t next = 0;
        for (std::uint16_t s : order_) {
            const unsigned l = lengths[s];
            const std::uint32_t end = std::min<std::uint32_t>(size, next + (1u << (longest_ - l)));
            std::fill(entries_.begin() + next, entries_.begin() + end, (std::uint32_t{s} << 8) | l);
            next = end;
            if (next == size) break;
        }
        // Entries no code reaches give the value NO_CODE and consume nothing, so that the
        // decoding loop needs no test of its own for them.
        std::fill(entries_.begin() + next, entries_.begin() + size, NO_CODE << 8);
        return true;
    }

    // The table as plain values, for a decoding loop that keeps them in registers: the
    // output it writes is bytes, which could alias any member it would otherwise reload.
    struct View {
        bool single;
        std::uint16_t value;
        unsigned longest;
        const std::uint32_t* entries;

        // The next value, or NO_CODE (with nothing consumed) where the bits start no code.
        std::uint32_t next(BitReader& bits) const {
            if (single) return value;
            const std::uint32_t e = entries[bits.peek(longest)];
            bits.skip(e & 0xFF);
            return e >> 8;
        }
        std::optional<std::uint16_t> decode(BitReader& bits) const {
            const std::uint32_t v = next(bits);
            if (v == NO_CODE) return std::nullopt;
            return static_cast<std::uint16_t>(v);
        }
    };
    View view() const { return {single_, value_, longest_, entries_.data()}; }

    std::optional<std::uint16_t> decode(BitReader& bits) const { return view().decode(bits); }

private:
    bool single_ = true;
    std::uint16_t value_ = 0;
    unsigned longest_ = 0;
    std::vector<std::uint32_t> entries_;  // symbol << 8 | code length
    std::vector<std::uint16_t> order_;
};

// A code length of the T and P tables: 3 bits, where 7 grows by one for each following 1
// bit. Lengths past the limit would fail the table anyway, so reading stops there.
std::optional<std::uint8_t> read_code_length(BitReader& bits) {
    unsigned v = bits.read(3);
    if (v == 7) {
        while (bits.read(1) == 1)
            if (++v > MAX_CODE_LENGTH) return std::nullopt;
    }
    return static_cast<std::uint8_t>(v);
}

class Decompressor {
public:
    explicit Decompressor(Bytes stream) : bits_(stream) {}

    // Decodes into out, which is kept large enough for the longest copy past the current end;
    // its size is set to what was decoded at the end.
    bool run(std::uint64_t expected, std::vector<std::uint8_t>& out) {
        std::size_t n = 0;
        const bool ok = decode_all(expected, out, n);
        out.resize(n);
        return ok;
    }

private:
    bool read_tables() {
        std::array<std::uint8_t, 31 + 3> t_lengths{};
        const unsigned t_count = bits_.read(5);
        if (t_count == 0) {
            lengths_.set_single(static_cast<std::uint16_t>(bits_.read(5)));
        } else {
            for (unsigned i = 0; i < t_count;) {
                const auto l = read_code_length(bits_);
                if (!l) return false;
                t_lengths[i++] = *l;
                // After the third length, a count of lengths that are simply 0.
                if (i == 3) i += bits_.read(2);
            }
            if (!lengths_.build(std::span(t_lengths).first(t_count))) return false;
        }

        std::array<std::uint8_t, 511> c_lengths{};
        const unsigned c_count = bits_.read(9);
        if (c_count == 0) {
            symbols_.set_single(static_cast<std::uint16_t>(bits_.read(9)));
        } else {
            for (unsigned i = 0; i < c_count;) {
                const auto t = lengths_.decode(bits_);
                if (!t) return false;
                if (*t == 0) {
                    ++i;
                } else if (*t == 1) {
                    i += bits_.read(4) + 3;
                } else if (*t == 2) {
                    i += bits_.read(9) + 20;
                } else {
                    if (*t - 2u > MAX_CODE_LENGTH) return false;
                    c_lengths[i++] = static_cast<std::uint8_t>(*t - 2);
                }
            }
            if (!symbols_.build(std::span(c_lengths).first(c_count))) return false;
        }

        std::array<std::uint8_t, 31> p_lengths{};
        const unsigned p_count = bits_.read(5);
        if (p_count == 0) {
            distances_.set_single(static_cast<std::uint16_t>(bits_.read(5)));
        } else {
            for (unsigned i = 0; i < p_count; ++i) {
                const auto l = read_code_length(bits_);
                if (!l) return false;
                p_lengths[i] = *l;
            }
            if (!distances_.build(std::span(p_lengths).first(p_count))) return false;
        }
        return true;
    }

    // Everything a decoding loop keeps in registers: the bit reader and the tables are copied
    // out of the members (see View), and so are the output's place and room, since a byte
    // written could be any of them.
    struct State {
        BitReader bits;
        HuffmanTable::View symbols, distances;
        std::uint8_t* o;
        std::size_t room;
        std::size_t n;
        std::uint32_t remaining;
    };
    enum class Stop { Block, End, Bad };

    bool decode_all(std::uint64_t expected, std::vector<std::uint8_t>& out, std::size_t& n) {
        State st{bits_, symbols_.view(), distances_.view(), out.data(), out.size(), n, 0};
        Stop stop = Stop::Block;
        while (!st.bits.exhausted() && st.n <= expected) {
            if (st.remaining == 0) {
                bits_ = st.bits;
                st.remaining = bits_.read(16);
                const bool read = read_tables();
                st.bits = bits_;
                if (!read) {
                    stop = Stop::Bad;
                    break;
                }
                st.symbols = symbols_.view();
                st.distances = distances_.view();
                if (st.remaining == 0) continue;
            }
            stop = decode_block(st, expected, out);
            if (stop != Stop::Block) break;
        }
        n = st.n;
        return stop != Stop::Bad;
    }

    // The symbols of one block, through a loop made for the length of its table's index, so
    // that taking the index is a shift by a constant.
    static Stop decode_block(State& st, std::uint64_t expected, std::vector<std::uint8_t>& out) {
        if (st.symbols.single) return block_loop<0>(st, expected, out);
        switch (st.symbols.longest) {
            case 1: return block_loop<1>(st, expected, out);
            case 2: return block_loop<2>(st, expected, out);
            case 3: return block_loop<3>(st, expected, out);
            case 4: return block_loop<4>(st, expected, out);
            case 5: return block_loop<5>(st, expected, out);
            case 6: return block_loop<6>(st, expected, out);
            case 7: return block_loop<7>(st, expected, out);
            case 8: return block_loop<8>(st, expected, out);
            case 9: return block_loop<9>(st, expected, out);
            case 10: return block_loop<10>(st, expected, out);
            case 11: return block_loop<11>(st, expected, out);
            case 12: return block_loop<12>(st, expected, out);
            case 13: return block_loop<13>(st, expected, out);
            case 14: return block_loop<14>(st, expected, out);
            case 15: return block_loop<15>(st, expected, out);
            default: return block_loop<16>(st, expected, out);
        }
    }

    // LONGEST 0 is the single-value table. Only with symbols left in the block. Returns at the block's end, at the end of the
    // input or of what is expected (Block), at the end symbol (End) or at a bad one (Bad).
    template <unsigned LONGEST>
    static Stop block_loop(State& st, std::uint64_t expected, std::vector<std::uint8_t>& out) {
        static_assert(LONGEST <= MAX_CODE_LENGTH);
        BitReader bits = st.bits;
        const HuffmanTable::View symbols = st.symbols, distances = st.distances;
        std::uint8_t* o = st.o;
        std::size_t room = st.room, n = st.n;
        std::uint32_t remaining = st.remaining;
        Stop stop = Stop::Block;
        // Below `quiet` bytes, neither the output's room nor the expected count needs a look.
        const auto quiet_for = [expected](std::size_t r) -> std::size_t {
            return r >= HUS_MAX_OVERSHOOT ? std::min<std::uint64_t>(r - HUS_MAX_OVERSHOOT, expected) + 1 : 0;
        };
        std::size_t quiet = quiet_for(room);
        // Entered with symbols left in the block and the input and the count checked, before
        // the block's tables were read: the first symbol comes without another check.
        for (;;) {
            --remaining;
            if (n >= quiet) [[unlikely]] {
                if (n + HUS_MAX_OVERSHOOT > room) {
                    grow(out, expected);
                    o = out.data();
                    room = out.size();
                }
                quiet = quiet_for(room);
            }
            std::uint32_t symbol = symbols.value;
            if constexpr (LONGEST != 0) {
                const std::uint32_t e = symbols.entries[bits.peek(LONGEST)];
                bits.skip(e & 0xFF);
                symbol = e >> 8;
            }
            if (symbol < 256) {
                o[n++] = static_cast<std::uint8_t>(symbol);
            } else if (symbol == END_SYMBOL) {
                stop = Stop::End;
                break;
            } else if (symbol == NO_CODE || !copy(symbol - 253u, o, n, bits, distances)) {
                stop = Stop::Bad;
                break;
            }
            if (remaining == 0 || bits.exhausted() || (n >= quiet && n > expected)) break;
        }
        st = {bits, symbols, distances, o, room, n, remaining};
        return stop;
    }

    // Room for at least HUS_MAX_OVERSHOOT more bytes, doubling up to the most a stream may give
    // (all reserved beforehand, so nothing moves).
    static void grow(std::vector<std::uint8_t>& out, std::uint64_t expected) {
        const std::size_t most = static_cast<std::size_t>(expected + HUS_MAX_OVERSHOOT);
        out.resize(std::min(most, std::max<std::size_t>(out.size() * 2, 4096)));
    }

    [[gnu::always_inline]] static bool copy(std::uint32_t length, std::uint8_t* out, std::size_t& n, BitReader& bits,
                     const HuffmanTable::View& distances) {
        const auto p = distances.decode(bits);
        if (!p) return false;
        std::uint64_t distance = 1;
        if (*p >= 1) distance = (std::uint64_t{1} << (*p - 1)) + bits.read(*p - 1u) + 1;
        if (distance > n) return false;
        const std::size_t from = n - static_cast<std::size_t>(distance);
        if (distance >= length) {
            std::memcpy(out + n, out + from, length);
        } else {
            // A distance shorter than the length repeats what was just written.
            for (std::uint32_t k = 0; k < length; ++k) out[n + k] = out[from + k];
        }
        n += length;
        return true;
    }

    BitReader bits_;
    HuffmanTable lengths_;    // T: codes for the C code lengths
    HuffmanTable symbols_;    // C: literals, copies and the end
    HuffmanTable distances_;  // P: distance classes
};

// The first command at or after `from` (before n) that is not a stitch, eight at a time.
std::size_t stitch_stretch_end(const std::uint8_t* cs, std::size_t from, std::size_t n) {
    if constexpr (std::endian::native == std::endian::little) {
        for (; from + 8 <= n; from += 8) {
            std::uint64_t w;
            std::memcpy(&w, cs + from, 8);
            w ^= 0x8080808080808080u;
            if (w != 0) return from + static_cast<std::size_t>(std::countr_zero(w)) / 8;
        }
    }
    while (from < n && cs[from] == 0x80) ++from;
    return from;
}

std::unexpected<std::string> hus_error() {
    return std::unexpected(incomplete_file_error("HUS"));
}

}  // namespace

std::optional<std::vector<std::uint8_t>> decompress_hus(Bytes stream, std::uint64_t expected) {
    if (expected > HUS_MAX_EXPECTED) return std::nullopt;
    std::vector<std::uint8_t> out;
    if (stream.empty()) return out;
    // The output never outgrows this, so it is allocated once; it is made longer (within that)
    // as decoding goes.
    out.reserve(static_cast<std::size_t>(expected + HUS_MAX_OVERSHOOT));
    Decompressor d(stream);
    if (!d.run(expected, out)) return std::nullopt;
    return out;
}

DesignResult read_hus(Bytes data) {
    const ByteReader in(data);
    if (!in.has(0, 32)) return hus_error();
    const std::uint32_t stitches = *in.u32le(4);
    const std::uint32_t c = *in.u32le(20), x = *in.u32le(24), y = *in.u32le(28);
    if (stitches > HUS_MAX_EXPECTED || c > x || x > y || y > in.size()) return hus_error();

    const auto commands = decompress_hus(*in.slice(c, x - c), stitches);
    if (!commands) return hus_error();
    const auto xs = decompress_hus(*in.slice(x, y - x), stitches);
    if (!xs) return hus_error();
    const auto ys = decompress_hus(in.tail(y), stitches);
    if (!ys) return hus_error();

    DesignBuilder b("HUS");
    const std::size_t n = std::min({commands->size(), xs->size(), ys->size()});
    const std::uint8_t* const cs = commands->data();
    const std::uint8_t* const xv = xs->data();
    const std::uint8_t* const yv = ys->data();
    for (std::size_t i = 0; i < n; ++i) {
        const std::int32_t dx = static_cast<std::int8_t>(xv[i]);
        const std::int32_t dy = -static_cast<std::int32_t>(static_cast<std::int8_t>(yv[i]));
        const std::uint8_t command = cs[i];
        if (command == 0x80) {
            // A whole stretch of stitches at once.
            const std::size_t end = stitch_stretch_end(cs, i + 1, n);
            b.stitches(end - i, [&](std::size_t k) {
                return std::pair{static_cast<std::int32_t>(static_cast<std::int8_t>(xv[i + k])),
                                 -static_cast<std::int32_t>(static_cast<std::int8_t>(yv[i + k]))};
            });
            i = end - 1;
        } else if (command == 0x81) {
            b.jump(dx, dy);
        } else if (command == 0x84) {
            b.colour_change();
            if (dx != 0 || dy != 0) b.move(dx, dy);
        } else if (command == 0x88) {
            if (dx != 0 || dy != 0) b.jump(dx, dy);
            b.cut();
        } else {
            break;
        }
    }
    return b.finish();
}

}  // namespace tavolinex
