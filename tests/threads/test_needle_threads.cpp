// Each needle's thread: the line's own while the design keeps its colour count, what the colour
// notes say of a needle, and what a design read again keeps of the shop's choice.

#include <gtest/gtest.h>

#include "threads/print.hpp"

#include "threads/needle_threads.hpp"

namespace tavolinex {
namespace {

// A design of `blocks` colour blocks with the given threads.
Design design_of(std::size_t blocks, std::vector<Filo> threads = {}, bool from_sheet = false) {
    DesignBuilder b("DST");
    for (std::size_t i = 0; i < blocks; ++i) {
        if (i > 0) b.colour_change();
        b.stitch(10, 0);
        b.stitch(10, 0);
    }
    Design d = b.finish();
    d.threads = std::move(threads);
    d.threads_from_sheet = from_sheet;
    return d;
}

const ShopThread kRosso{"Madeira", "1147", "Rosso", {200, 30, 30}};
const ShopThread kNero{"Madeira", "1000", "Nero", {20, 20, 20}};
const Filo kRossoLine = to_filo(kRosso);
const Filo kNeroLine = to_filo(kNero);
const Filo kPalette{"Prussian Blue", "Brother", {14, 31, 124}};
const Filo kSheet{"Rosso", "Madeira 1147", {255, 0, 0}};

TEST(NeedleNotes, LinesThatSpeakOfANeedle) {
    const std::vector<NeedleNote> notes = needle_notes(
        "1: Madeira 1147 rosso\r\n"
        "  2. Madeira 1000 nero\n"
        "3) Gunold 61001\n"
        "4 - bianco\n"
        "1: un'altra riga per l'ago 1\n"  // the first line of a needle counts
        "1.5 mm di bordo\n"              // a measure
        "5 punti\n"                      // no separator
        "0: nessun ago\n"
        "6:\n"
        "Rosso come il campione");
    const std::vector<std::pair<std::size_t, std::string>> expected{
        {1, "Madeira 1147 rosso"}, {2, "Madeira 1000 nero"}, {3, "Gunold 61001"}, {4, "bianco"}};
    ASSERT_EQ(notes.size(), expected.size());
    for (std::size_t i = 0; i < notes.size(); ++i) {
        EXPECT_EQ(notes[i].needle, expected[i].first);
        EXPECT_EQ(notes[i].text, expected[i].second);
    }
}

TEST(NeedleThreads, TheLinesOwnThreadsHoldWhileTheColourCountIsTheirs) {
    const Design dst = design_of(3);
    const std::vector<Filo> given{kRossoLine, kNeroLine, unknown_thread(2)};
    EXPECT_EQ(threads_in_force(given, &dst, 3), given);
    // The design now has four colours: the line's threads were for another design.
    const Design four = design_of(4);
    EXPECT_EQ(threads_in_force(given, &four, 4),
              (std::vector<Filo>{unknown_thread(0), unknown_thread(1), unknown_thread(2), unknown_thread(3)}));
    // A design naming fewer threads than it has blocks: the rest are unknown.
    const Design pes = design_of(2, {kPalette});
    EXPECT_EQ(threads_in_force({}, &pes, 2), (std::vector<Filo>{kPalette, unknown_thread(1)}));
    // Without a design the line's threads are all there is.
    EXPECT_EQ(needle_count(given, 7, nullptr), 3u);
    EXPECT_EQ(needle_count({}, 7, nullptr), 7u);
    EXPECT_EQ(needle_count({}, 500, nullptr), kMostNeedles);
    EXPECT_EQ(threads_in_force(given, nullptr, 3), given);
}

TEST(NeedleThreads, ANoteIsShownWhereItSpeaksOfAnotherThreadThanTheNeedlesOwn) {
    const Design pes = design_of(3, {kPalette, kRossoLine, kSheet});
    const auto needles = needle_threads({}, "1: Madeira 1147 rosso\n2: Madeira 1147\n3: madeira 1147 rosso", &pes, 3);
    ASSERT_EQ(needles.size(), 3u);
    EXPECT_EQ(needles[0].note, "Madeira 1147 rosso");  // the palette says another thread
    EXPECT_EQ(needles[1].note, "");                    // the same thread
    EXPECT_EQ(needles[2].note, "");                    // the same, as a colour sheet writes it
    EXPECT_TRUE(needles[0].known);

    const Design dst = design_of(2, {Filo{"", "", {240, 200, 0}}});
    const auto unnamed = needle_threads({}, "", &dst, 2);
    EXPECT_FALSE(unnamed[0].known);
    EXPECT_TRUE(unnamed[0].coloured) << "the file gives its colour";
    EXPECT_FALSE(unnamed[1].coloured) << "nobody gave this one";
    EXPECT_EQ(thread_label(kRossoLine), "1147 Rosso (Madeira)");
}

TEST(NeedleThreads, WhatADesignReadIntoALineKeepsOfTheShopsChoice) {
    const std::vector<ShopThread> list{kNero, kRosso};
    struct Case {
        const char* what;
        Design design;
        std::vector<Filo> before;
        std::string notes;
        std::optional<std::vector<Filo>> expected;
    };
    const std::vector<Case> cases = {
        {"a new DST line: nothing to keep, no notes", design_of(2), {}, "", std::nullopt},
        {"notes naming listed threads give them to their needles", design_of(3), {},
         "1: Madeira 1147 rosso\n3: Madeira 1000 nero", std::vector<Filo>{kRossoLine, unknown_thread(1), kNeroLine}},
        {"a note naming no listed thread changes nothing", design_of(2), {}, "1: Gunold 61001 bianco", std::nullopt},
        {"the shop's threads stay while the colour count stays", design_of(2),
         {kNeroLine, unknown_thread(1)}, "", std::vector<Filo>{kNeroLine, unknown_thread(1)}},
        {"... and win over a note", design_of(2), {kNeroLine, unknown_thread(1)}, "1: Madeira 1147",
         std::vector<Filo>{kNeroLine, unknown_thread(1)}},
        {"another colour count: they go", design_of(3), {kNeroLine, kRossoLine}, "", std::nullopt},
        {"threads not of the list are the old file's: the new file's stand", design_of(2, {kPalette, kPalette}),
         {kSheet, kSheet}, "", std::nullopt},
        {"over a palette thread a listed note wins", design_of(2, {kPalette, kPalette}), {}, "2: Madeira 1000",
         std::vector<Filo>{kPalette, kNeroLine}},
        {"a colour sheet names its needles itself", design_of(2, {kSheet}, true), {},
         "1: Madeira 1000\n2: Madeira 1000", std::vector<Filo>{kSheet, kNeroLine}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(threads_with_shop_choices(c.design, c.design.threads, c.before, c.notes, list), c.expected);
    }
}

}  // namespace
}  // namespace tavolinex
