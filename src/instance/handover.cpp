// Writing and reading the message that hands a second start's files to the running window.

#include "instance/handover.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>

namespace tavolinex::instance {

namespace {

// Shifting instead of copying memory makes the byte order the same on every host: 300 (0x12C) is
// appended as 2C 01 00 00.
void put_u32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// Reads from the front of the bytes, never past their end.
class Cursor {
public:
    explicit Cursor(std::string_view bytes) : rest_(bytes) {}
    // A failed take consumes nothing, so done() stays false and a truncated tail is not mistaken
    // for a clean end.
    std::optional<std::string_view> take(std::size_t n) {
        if (n > rest_.size()) return std::nullopt;
        const std::string_view part = rest_.substr(0, n);
        rest_.remove_prefix(n);
        return part;
    }
    std::optional<std::uint32_t> u32() {
        const auto b = take(4);
        if (!b) return std::nullopt;
        std::uint32_t v = 0;
        // Goes from the last byte to the first, so 2C 01 00 00 gives 0, 0, 1, then 300. Without
        // the unsigned char cast, a byte of 0x80 or more could be sign-extended and set the higher
        // bits.
        for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>((*b)[static_cast<std::size_t>(i)]);
        return v;
    }
    bool done() const { return rest_.empty(); }

private:
    std::string_view rest_;
};

// The zero length holds the place until close_message overwrites it, so the body is always what
// follows kHeaderBytes.
std::string new_message() {
    std::string m(kMagic);
    put_u32(m, 0);
    return m;
}

void close_message(std::string& m) {
    const auto body = static_cast<std::uint32_t>(m.size() - kHeaderBytes);
    for (std::size_t i = 0; i < 4; ++i) m[4 + i] = static_cast<char>((body >> (8 * i)) & 0xFF);
}

}  // namespace

std::string handover_problem(std::string_view path) {
    if (path.empty() || path.front() != '/') return "il percorso non è assoluto";
    if (path.size() > kMaxPathBytes) return "il percorso è troppo lungo";
    if (path.find('\0') != std::string_view::npos) return "il percorso contiene un carattere nullo";
    return {};
}

// Starts with one open message, so back() is valid throughout and the result is never empty, which
// claim_or_hand_over needs when it takes front().
std::vector<std::string> encode_handover(std::span<const std::string> files) {
    std::vector<std::string> messages{new_message()};
    for (const std::string& f : files) {
        if (!handover_problem(f).empty()) continue;
        // The 4 is the path's own length field. The longest path takes 4099 bytes, so 255 of them
        // (1045245) fit in 1048576 and the 256th opens a new message. A path always fits in a
        // fresh one.
        if (messages.back().size() - kHeaderBytes + 4 + f.size() > kMaxBodyBytes) {
            close_message(messages.back());
            messages.push_back(new_message());
        }
        put_u32(messages.back(), static_cast<std::uint32_t>(f.size()));
        messages.back() += f;
    }
    close_message(messages.back());
    return messages;
}

std::expected<std::size_t, std::string> handover_body_length(std::string_view header) {
    Cursor c(header);
    const auto magic = c.take(kMagic.size());
    if (!magic || *magic != kMagic) return std::unexpected(std::string("non è un messaggio di TAVOLINEX"));
    const auto length = c.u32();
    if (!length || !c.done()) return std::unexpected(std::string("intestazione incompleta"));
    // Listener::serve sizes its buffer from this number, so the limit has to hold before the body
    // is read.
    if (*length > kMaxBodyBytes) return std::unexpected(std::string("messaggio troppo lungo"));
    return static_cast<std::size_t>(*length);
}

// An empty body gives an empty list, not an error. One bad entry refuses the whole body, including
// the paths already read.
std::expected<std::vector<std::string>, std::string> parse_handover_body(std::string_view body) {
    if (body.size() > kMaxBodyBytes) return std::unexpected(std::string("messaggio troppo lungo"));
    Cursor c(body);
    std::vector<std::string> files;
    while (!c.done()) {
        const auto length = c.u32();
        if (!length) return std::unexpected(std::string("lunghezza di un file incompleta"));
        if (*length == 0 || *length > kMaxPathBytes)
            return std::unexpected(std::string("lunghezza di un file fuori misura"));
        const auto path = c.take(*length);
        if (!path) return std::unexpected(std::string("percorso di un file incompleto"));
        if (std::string why = handover_problem(*path); !why.empty()) return std::unexpected(why);
        // Copied, because the view points into the caller's buffer.
        files.emplace_back(*path);
    }
    return files;
}

std::expected<std::vector<std::string>, std::string> parse_handover(std::string_view message) {
    auto length = handover_body_length(message.substr(0, kHeaderBytes));
    if (!length) return std::unexpected(length.error());
    const std::string_view body = message.substr(std::min(message.size(), kHeaderBytes));
    // Refuses missing bytes and trailing ones alike.
    if (body.size() != *length) return std::unexpected(std::string("il messaggio non ha la lunghezza annunciata"));
    return parse_handover_body(body);
}

}  // namespace tavolinex::instance
