#pragma once
// Bounds-checked access to the bytes of a file read from outside. Every reader of design
// files goes through this: whatever offset or count a header claims, a read outside the
// buffer yields nothing instead of touching memory it does not own.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace tavolinex {

using Bytes = std::span<const std::uint8_t>;

class ByteReader {
public:
    explicit ByteReader(Bytes data) : data_(data) {}

    std::uint64_t size() const { return data_.size(); }

    // True when the n bytes starting at off all lie inside the buffer (overflow-safe).
    bool has(std::uint64_t off, std::uint64_t n = 1) const { return off <= data_.size() && n <= data_.size() - off; }

    std::optional<std::uint8_t> u8(std::uint64_t off) const {
        if (!has(off, 1)) return std::nullopt;
        return data_[static_cast<std::size_t>(off)];
    }
    std::optional<std::int8_t> i8(std::uint64_t off) const {
        auto v = u8(off);
        if (!v) return std::nullopt;
        return static_cast<std::int8_t>(*v);
    }
    std::optional<std::uint16_t> u16le(std::uint64_t off) const { return uint_le<std::uint16_t>(off); }
    std::optional<std::uint16_t> u16be(std::uint64_t off) const { return uint_be<std::uint16_t>(off); }
    std::optional<std::uint32_t> u32le(std::uint64_t off) const { return uint_le<std::uint32_t>(off); }
    std::optional<std::uint32_t> u32be(std::uint64_t off) const { return uint_be<std::uint32_t>(off); }
    std::optional<std::int16_t> i16le(std::uint64_t off) const { return as_signed<std::int16_t>(u16le(off)); }
    std::optional<std::int16_t> i16be(std::uint64_t off) const { return as_signed<std::int16_t>(u16be(off)); }
    std::optional<std::int32_t> i32le(std::uint64_t off) const { return as_signed<std::int32_t>(u32le(off)); }
    std::optional<std::int32_t> i32be(std::uint64_t off) const { return as_signed<std::int32_t>(u32be(off)); }

    // The n bytes at off, or nothing when they do not all lie inside the buffer.
    std::optional<Bytes> slice(std::uint64_t off, std::uint64_t n) const {
        if (!has(off, n)) return std::nullopt;
        return data_.subspan(static_cast<std::size_t>(off), static_cast<std::size_t>(n));
    }
    // Everything from off to the end (empty when off is at or past the end).
    Bytes tail(std::uint64_t off) const {
        if (off >= data_.size()) return {};
        return data_.subspan(static_cast<std::size_t>(off));
    }

private:
    template <typename T>
    std::optional<T> uint_le(std::uint64_t off) const {
        if (!has(off, sizeof(T))) return std::nullopt;
        T v = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i)
            v = static_cast<T>(v | static_cast<T>(static_cast<T>(data_[static_cast<std::size_t>(off) + i]) << (8 * i)));
        return v;
    }
    template <typename T>
    std::optional<T> uint_be(std::uint64_t off) const {
        if (!has(off, sizeof(T))) return std::nullopt;
        T v = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i)
            v = static_cast<T>((v << 8) | data_[static_cast<std::size_t>(off) + i]);
        return v;
    }
    template <typename S, typename U>
    static std::optional<S> as_signed(std::optional<U> v) {
        if (!v) return std::nullopt;
        return static_cast<S>(*v);  // two's complement conversion, defined since C++20
    }

    Bytes data_;
};

}  // namespace tavolinex
