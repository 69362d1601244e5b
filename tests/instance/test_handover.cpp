// The message that hands a second start's files to the running window: what it carries comes
// back unchanged, long lists are split within the limits, and damaged messages are refused.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "instance/handover.hpp"

namespace tavolinex::instance {
namespace {

using Files = std::vector<std::string>;

// Little-endian, low byte first, built by hand so that the tests fix the byte order themselves: 10
// becomes 0A 00 00 00. The top byte needs no mask, since a 32-bit value shifted right by 24 has
// eight bits left.
std::string u32(std::uint32_t v) {
    return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF), static_cast<char>((v >> 16) & 0xFF),
            static_cast<char>(v >> 24)};
}

// The header's length counts the body alone, without the magic or itself. Because it is right
// here, a message built this way is refused for what its body holds or for what is appended after
// it.
std::string message(const std::string& body) {
    return std::string(kMagic) + u32(static_cast<std::uint32_t>(body.size())) + body;
}

// The size is in bytes and comes from the string, so a NUL inside the path is counted and sent.
// Unlike encode_handover, this also frames paths that must be refused.
std::string entry(const std::string& path) {
    return u32(static_cast<std::uint32_t>(path.size())) + path;
}

TEST(Handover, FilesComeBackAsTheyWereSent) {
    const Files cases[] = {
        {},
        {"/home/negozio/ricami/stemma.dst"},
        // Names in another encoding, blanks, quotes and line breaks are file names like any.
        {"/srv/Per\xf2/logo.pes", "/tmp/a b/\"c\"\n.jef", "/x"},
        {std::string("/") + std::string(kMaxPathBytes - 1, 'a')},
    };
    for (const Files& files : cases) {
        const auto messages = encode_handover(files);
        // An empty list still gives one message, which is how a start without files can reach the
        // window.
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(parse_handover(messages[0]), files);
    }
}

TEST(Handover, PathsThatCannotBeSentAreLeftOutAndNamed) {
    EXPECT_EQ(handover_problem("/a/b.dst"), "");
    EXPECT_EQ(handover_problem("ricami/b.dst"), "il percorso non è assoluto");
    EXPECT_EQ(handover_problem(""), "il percorso non è assoluto");
    // The slash makes this one byte longer than the limit; the round trip above uses a path of
    // exactly kMaxPathBytes.
    EXPECT_EQ(handover_problem("/" + std::string(kMaxPathBytes, 'a')), "il percorso è troppo lungo");
    // The explicit length 4 keeps the NUL and the b; without it the string would end at "/a".
    EXPECT_EQ(handover_problem(std::string("/a\0b", 4)), "il percorso contiene un carattere nullo");
    const Files sent = {"relativo.dst", "/buono.dst", "", "/" + std::string(kMaxPathBytes, 'a')};
    EXPECT_EQ(parse_handover(encode_handover(sent).at(0)), Files{"/buono.dst"});
}

TEST(Handover, AListLongerThanOneMessageIsSplitInOrder) {
    Files files;
    // 700 paths of a little over 3000 bytes make about 2.1 MB. The number in each keeps them
    // distinct, so a swapped or lost path shows in the final comparison.
    for (int i = 0; i < 700; ++i) files.push_back("/" + std::to_string(i) + "/" + std::string(3000, 'x'));
    const auto messages = encode_handover(files);
    ASSERT_GT(messages.size(), 1u);
    Files back;
    for (const std::string& m : messages) {
        EXPECT_LE(m.size(), kHeaderBytes + kMaxBodyBytes);
        const auto part = parse_handover(m);
        ASSERT_TRUE(part) << part.error();
        back.insert(back.end(), part->begin(), part->end());
    }
    EXPECT_EQ(back, files);
}

// Lengths are read from the message and must be held against the bytes that are left: an entry
// announcing 50 with four bytes behind it is refused. With 0xFFFFFFFF, a 32-bit sum of offset 4
// and length would wrap round to 3 and look in range.
TEST(Handover, DamagedMessagesAreRefused) {
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"nothing", ""},
        {"another magic", "TVX2" + u32(0)},
        {"header cut short", std::string(kMagic) + "\x01\x00"},
        {"body longer than the limit", std::string(kMagic) + u32(kMaxBodyBytes + 1)},
        {"body shorter than announced", std::string(kMagic) + u32(10) + entry("/a")},
        {"bytes after the body", message(entry("/a")) + "x"},
        {"length cut short", message("\x02\x00")},
        {"empty path", message(entry(""))},
        {"path longer than announced body", message(u32(50) + "/abc")},
        {"path over the limit", message(entry("/" + std::string(kMaxPathBytes, 'a')))},
        {"relative path", message(entry("/a") + entry("b.dst"))},
        {"NUL in a path", message(entry(std::string("/a\0b", 4)))},
        {"length near 4 GiB", message(u32(0xFFFFFFFF) + "/a")},
    };
    for (const auto& c : cases) EXPECT_FALSE(parse_handover(c.bytes)) << c.what;
}

TEST(Handover, TheHeaderAloneTellsTheBodysLength) {
    const std::string m = encode_handover(Files{"/a.dst", "/b.pes"}).at(0);
    const auto length = handover_body_length(std::string_view(m).substr(0, kHeaderBytes));
    ASSERT_TRUE(length);
    EXPECT_EQ(*length, m.size() - kHeaderBytes);
    EXPECT_FALSE(handover_body_length(std::string_view(m).substr(0, kHeaderBytes - 1)));
}

}  // namespace
}  // namespace tavolinex::instance
