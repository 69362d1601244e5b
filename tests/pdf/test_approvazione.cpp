// Thread estimates and the approval sheet: its pages, texts, scale and size, read back by
// qpdf, pdftotext and pdftoppm.

#include "pdf/approvazione.hpp"

#include <gtest/gtest.h>

#include <zlib.h>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "designs/consumo.hpp"
#include "pdf/pdf.hpp"
#include "pdf/pdf_check.hpp"
#include "support/temp_dir.hpp"

namespace tavolinex {
namespace {

using testing_support::TempDir;
using testing_support::write_file;

// Runs of straight stitches given as corner lists in tenths of a millimetre; each new block
// starts with a colour change, each new run with a jump.
Design build(const std::vector<std::vector<std::vector<std::array<int, 2>>>>& blocks, std::vector<Filo> threads = {}) {
    // DesignBuilder takes moves relative to the needle, so x and y carry the last absolute point
    // across runs and blocks. In the first test the square closes at (0, 0) and the next block
    // starts at (500, 0), which becomes jump(500, 0). Resetting them per block would shift every
    // later block.
    DesignBuilder b("DST");
    int x = 0, y = 0;
    for (std::size_t k = 0; k < blocks.size(); ++k) {
        // Colour changes stand between blocks, so n blocks make n - 1 changes and a single block
        // makes none.
        if (k > 0) b.colour_change();
        for (const auto& run : blocks[k]) {
            // Each run must hold at least one point, because its first corner is read without a
            // check. That point is reached by a jump and adds no stitch, so a run of k points
            // gives k - 1 stitches.
            b.jump(run[0][0] - x, run[0][1] - y);
            x = run[0][0];
            y = run[0][1];
            for (std::size_t i = 1; i < run.size(); ++i) {
                b.stitch(run[i][0] - x, run[i][1] - y);
                x = run[i][0];
                y = run[i][1];
            }
        }
    }
    Design d = b.finish();
    // The list may be shorter than the number of blocks, or empty. Tests use this to get blocks
    // without a thread of their own.
    d.threads = std::move(threads);
    return d;
}

// A rectangle outline of w x h tenths of a millimetre sewn in stitches of at most `step`.
std::vector<std::array<int, 2>> rectangle(int w, int h, int step = 20) {
    // The outline starts and ends at (0, 0), so rectangles in successive blocks share that corner
    // and a design built from them begins its path at the origin.
    std::vector<std::array<int, 2>> run{{0, 0}};
    const std::array<std::array<int, 2>, 4> corners{{{w, 0}, {w, h}, {0, h}, {0, 0}}};
    for (const auto& c : corners) {
        // This has to be a copy: push_back below may reallocate the vector, and a reference to its
        // last element would then dangle.
        const auto from = run.back();
        // The longer axis decides the count: 500 at a step of 20 gives 25 stitches of 2 mm. A side
        // shorter than the step would give 0 and lose its corner, hence the minimum of 1.
        const int n = std::max(1, std::max(std::abs(c[0] - from[0]), std::abs(c[1] - from[1])) / step);
        // Every point is computed from the side's start, multiplying before dividing, so integer
        // rounding does not add up and i == n lands exactly on the corner.
        for (int i = 1; i <= n; ++i)
            run.push_back({from[0] + (c[0] - from[0]) * i / n, from[1] + (c[1] - from[1]) * i / n});
    }
    return run;
}

TEST(ThreadUsage, StitchLengthsTopAndBobbinThreadPerBlock) {
    // Block 1: a 10 mm square in four stitches (40 mm). Block 2: after a jump, two stitches
    // of 3-4-5 triangles (10 mm); then an empty block from two changes in a row.
    Design d = build({{{{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}}}, {{{500, 0}, {530, 40}, {560, 80}}}});
    const ThreadUsage u = thread_usage(d);
    ASSERT_EQ(u.blocks.size(), 2u);
    // The expected figures come from two rules: top thread is the stitch length times 1.1 plus 1.5
    // mm per stitch, and bobbin thread is 35% of the top thread. Here that is 44 + 6 = 50 mm on
    // top and 17.5 mm below.
    EXPECT_EQ(u.blocks[0].stitches, 4u);
    EXPECT_NEAR(u.blocks[0].stitch_length_mm, 40.0, 1e-4);
    EXPECT_NEAR(u.blocks[0].top_mm, 40.0 * 1.1 + 4 * 1.5, 1e-4);
    EXPECT_NEAR(u.blocks[0].bobbin_mm, (40.0 * 1.1 + 4 * 1.5) * 0.35, 1e-4);
    EXPECT_EQ(u.blocks[1].stitches, 2u);  // the jump to the triangle takes no thread
    EXPECT_NEAR(u.blocks[1].stitch_length_mm, 10.0, 1e-4);
    EXPECT_EQ(u.total.stitches, 6u);
    // The totals are the sum of the blocks: 50 mm from the square and 11 + 3 = 14 mm from the
    // second block make 64 mm.
    EXPECT_NEAR(u.total.top_mm, 50.0 * 1.1 + 6 * 1.5, 1e-4);
    EXPECT_EQ(u.total.stitches, d.stitches);

    // times() scales lengths and stitch counts alike: 64 mm and 6 stitches become 15,360 mm and
    // 1,440 stitches.
    const ThreadAmount order = times(u.total, 240);
    EXPECT_NEAR(order.top_mm, u.total.top_mm * 240, 1e-6);
    EXPECT_EQ(order.stitches, 6u * 240);

    // The empty block is put into a copy by hand, with the stitches left alone. It must keep an
    // entry of its own with zero values, so that index i in the usage still means block i of the
    // design.
    Design empty_middle = d;
    empty_middle.blocks.insert(empty_middle.blocks.begin() + 1, ColourBlock{});
    const ThreadUsage with_empty = thread_usage(empty_middle);
    ASSERT_EQ(with_empty.blocks.size(), 3u);
    EXPECT_EQ(with_empty.blocks[1].stitches, 0u);
    EXPECT_EQ(with_empty.blocks[1].top_mm, 0.0);
}

TEST(ThreadUsage, SumsAreThoseOfAPlainLoopToTheLastBit) {
    // Runs of every length from 0 to 9 stitches (odd and even, for the two-at-a-time roots),
    // odd coordinates, blocks one after the other.
    std::mt19937 rng(2027);
    Design d;
    for (int b = 0; b < 6; ++b) {
        ColourBlock block;
        for (int r = 0; r < 10; ++r) {
            StitchRun run;
            for (int p = 0; p < r; ++p)
                run.push_back({static_cast<float>(static_cast<int>(rng() % 4001) - 2000) / 10.0f,
                               static_cast<float>(static_cast<int>(rng() % 4001) - 2000) / 7.0f});
            block.push_back(std::move(run));
        }
        d.blocks.push_back(std::move(block));
    }
    const ThreadUsage u = thread_usage(d);
    double total = 0;
    for (std::size_t b = 0; b < d.blocks.size(); ++b) {
        double length = 0;
        for (const StitchRun& run : d.blocks[b])
            for (std::size_t i = 1; i < run.size(); ++i) {
                const double dx = static_cast<double>(run[i].x) - run[i - 1].x;
                const double dy = static_cast<double>(run[i].y) - run[i - 1].y;
                length += std::sqrt(dx * dx + dy * dy);
            }
        EXPECT_EQ(u.blocks[b].stitch_length_mm, length) << "block " << b;
        total += length;
    }
    EXPECT_EQ(u.total.stitch_length_mm, total);
}

TEST(ThreadUsage, MetresAreWrittenTheItalianWay) {
    // Millimetres become metres with one decimal, a comma before it and dots between thousands. 49
    // mm rounds down and 50 mm rounds up to 0,1. The last pair shows that rounding comes before
    // grouping: 999.96 m turns into 1000.0 and then needs its dot.
    const std::pair<double, const char*> cases[] = {
        {0.0, "0,0"},           {49.0, "0,0"}, {50.0, "0,1"}, {48'240.0, "48,2"}, {1'234'567.0, "1.234,6"},
        {999'960.0, "1.000,0"},
    };
    for (const auto& [mm, text] : cases) EXPECT_EQ(metres_text(mm), text) << mm;

    // Only the totals are filled in and the block list stays empty, so the line has to be made
    // from the totals alone.
    ThreadUsage u;
    u.total.top_mm = 48'240.0;
    u.total.bobbin_mm = 16'884.0;
    EXPECT_EQ(thread_estimate_line(u), "Filo stimato per ricamo: 48,2 m sopra, 16,9 m spolina");
}

TEST(ApprovalScale, RealSizeWhenItFitsElseTheNextPlainReduction) {
    struct Case {
        double w, h;
        double scale;
        const char* text;
    };
    // The box is 400 x 300. The larger of the two ratios counts and is raised to the next step of
    // the scale: 700 / 400 = 1.75 gives 2, and 4100 / 400 = 10.25 gives 12.5. A ratio that is
    // already a step stays as it is (1000 / 400 = 2.5). An empty design keeps real size.
    const Case cases[] = {
        {400, 300, 1.0, "Scala 1:1"}, {401, 300, 1.25, "Scala 1:1,25"}, {400, 301, 1.25, "Scala 1:1,25"},
        {700, 100, 2.0, "Scala 1:2"}, {1000, 10, 2.5, "Scala 1:2,5"},   {4100, 10, 12.5, "Scala 1:12,5"},
        {0, 0, 1.0, "Scala 1:1"},
    };
    for (const auto& c : cases) {
        const double r = approval_scale(c.w, c.h, 400, 300);
        EXPECT_EQ(r, c.scale) << c.w << " x " << c.h;
        EXPECT_EQ(scale_text(r), c.text);
    }
}

// ---- Sheets ----------------------------------------------------------------------------------

Preventivo sheet_quote(std::size_t lines) {
    // Each line stands for 120 garments with 2 positions, so 240 embroideries. Names and files are
    // numbered from 1, which lets the tests tell which line a page belongs to.
    Preventivo q;
    q.numero = "P042";
    q.data = "2026-12-15";
    q.cliente.nome = "Circolo Tennis Ca' Bianca";
    for (std::size_t i = 0; i < lines; ++i) {
        Riga r;
        r.nome = fmt::format("Logo {}", i + 1);
        r.file = fmt::format("/negozio/logo{}.dst", i + 1);
        r.quantita = 120;
        r.posizioni = 2;
        q.righe.push_back(r);
    }
    return q;
}

Impostazioni shop_settings() {
    Impostazioni s;
    s.intestazione = true;
    s.ditta.nome = "Ricami Dolomiti";
    s.ditta.righe = "Via Roma 1, Trento\nP.IVA 01234567890";
    s.ditta.piede = "Ricami Dolomiti - Trento";
    return s;
}

struct Sheet {
    std::string pdf;
    std::string text;                  // pdftotext
    std::vector<std::string> streams;  // decompressed page contents
};

Sheet sheet_of(const Preventivo& q, const std::vector<const Design*>& designs) {
    Sheet s;
    s.pdf = build_approval_pdf(q, shop_settings(), designs);
    EXPECT_TRUE(pdf_check::well_formed(s.pdf));
    s.text = pdf_check::checked_text(s.pdf);
    for (const auto& packed : pdf_check::page_streams(s.pdf)) s.streams.push_back(pdf_check::inflate(packed));
    for (std::size_t p = 0; p < s.streams.size(); ++p) {
        const auto draws = pdf_check::text_draws(s.streams[p]);
        const auto overlaps = pdf_check::overlapping_texts(draws, 2.0);
        EXPECT_TRUE(overlaps.empty()) << "page " << p + 1 << ": " << ::testing::PrintToString(overlaps);
        for (const auto& d : draws) {
            EXPECT_LE(pdf_check::end_of(d), 545.5) << "page " << p + 1 << ": " << pdf_check::utf8_of(d.literal);
            if (d.y != 32.0) EXPECT_GE(d.y, 66.0) << "page " << p + 1 << ": " << pdf_check::utf8_of(d.literal);
        }
    }
    return s;
}

// A page rendered by pdftoppm at 10 pixels per millimetre (254 dpi), as RGB rows.
struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
    // Each pixel takes three bytes, row after row. There is no bounds check, so callers keep x and
    // y inside the picture. The cast makes the product a size_t instead of an int.
    const std::uint8_t* at(int x, int y) const { return &rgb[(static_cast<std::size_t>(y) * width + x) * 3]; }
};
Picture render_first_page(const std::string& pdf) {
    TempDir dir;
    write_file(dir / "sheet.pdf", pdf);
    // With -singlefile pdftoppm adds no page number to the output name, so the picture is found as
    // page.ppm.
    int status = 0;
    pdf_check::run(fmt::format("pdftoppm -r 254 -f 1 -l 1 -singlefile '{}' '{}' 2>&1", (dir / "sheet.pdf").string(),
                               (dir / "page").string()),
                   status);
    EXPECT_EQ(status, 0);
    const std::string ppm = testing_support::read_file(dir / "page.ppm");
    Picture p;
    int maxval = 0, consumed = 0;
    // The %n is not counted as a conversion, so a complete header gives 3. Exactly one whitespace
    // byte separates the header from the pixels, hence the + 1 below. An unreadable header leaves
    // the width at 0, which the callers' size checks catch.
    if (std::sscanf(ppm.c_str(), "P6 %d %d %d%n", &p.width, &p.height, &maxval, &consumed) != 3) return p;
    p.rgb.assign(ppm.begin() + consumed + 1, ppm.end());
    return p;
}

// The longest straight run of pixels near the colour, along a row or along a column, gaps of
// up to three pixels bridged: a side of the rectangles the test designs are made of, not a
// colour chip of the chart (26 x 10 points) nor a stray text pixel.
int longest_run(const Picture& p, std::array<std::uint8_t, 3> colour, bool along_rows, int tolerance = 40) {
    const auto near = [&](int x, int y) {
        const std::uint8_t* px = p.at(x, y);
        return std::abs(px[0] - colour[0]) < tolerance && std::abs(px[1] - colour[1]) < tolerance &&
               std::abs(px[2] - colour[2]) < tolerance;
    };
    const int lines = along_rows ? p.height : p.width, length = along_rows ? p.width : p.height;
    int longest = 0;
    for (int a = 0; a < lines; ++a) {
        int start = -1, last = -10;
        for (int b = 0; b < length; ++b) {
            if (!(along_rows ? near(b, a) : near(a, b))) continue;
            if (b - last > 4) start = b;
            last = b;
            longest = std::max(longest, last - start + 1);
        }
    }
    return longest;
}
int drawn_width(const Picture& p, std::array<std::uint8_t, 3> colour) {
    return longest_run(p, colour, true);
}
int drawn_height(const Picture& p, std::array<std::uint8_t, 3> colour) {
    return longest_run(p, colour, false);
}

TEST(ApprovalSheet, OneLineAtRealSizeWithChartTotalsAndSignature) {
    const Filo red{"Rosso 1147", "Madeira Polyneon", {200, 20, 30}};
    const Filo navy{"Blu navy", "", {20, 30, 110}};
    // A 50 x 30 mm frame, and a smaller one inside in the second thread.
    const Design d = build({{rectangle(500, 300)}, {rectangle(200, 100)}}, {red, navy});
    const Preventivo q = sheet_quote(1);
    const Sheet s = sheet_of(q, {&d});

    ASSERT_EQ(s.streams.size(), 1u);
    for (const char* expected : {"Ricami Dolomiti",
                                 "Foglio di approvazione",
                                 "Preventivo N. P042",
                                 "Data: 15/12/2026",
                                 "Cliente: Circolo Tennis Ca' Bianca",
                                 "Ricamo: Logo 1",
                                 "120 capi, 2 posizioni per capo - file logo1.dst",
                                 "Scala 1:1",
                                 "disegno a grandezza reale",
                                 "50,0 mm",
                                 "30,0 mm",
                                 "Rosso 1147",
                                 "(Madeira Polyneon)",
                                 "Blu navy",
                                 "Filo sopra",
                                 "Filo stimato per ricamo:",
                                 "Per capo (2 posizioni):",
                                 "Per l'ordine (120 capi x 2 posizioni = 240 ricami):",
                                 "Approvato da",
                                 "Data",
                                 "Ricami Dolomiti - Trento - Foglio di approvazione P042 - pag. 1"})
        EXPECT_NE(s.text.find(expected), std::string::npos) << expected << "\n" << s.text;
    EXPECT_EQ(s.text.find("colore è indicativo"), std::string::npos);
    // The frame's thread: 160 mm of stitches in 80 stitches.
    const ThreadUsage u = thread_usage(d);
    EXPECT_NE(s.text.find(fmt::format("{} m", metres_text(u.blocks[0].top_mm))), std::string::npos);
    EXPECT_NE(s.text.find(fmt::format("{} m sopra", metres_text(u.total.top_mm * 240))), std::string::npos);

    // Measured on paper: 50 mm are 500 pixels at 254 dpi (the round line ends add a pixel or two).
    const Picture page = render_first_page(s.pdf);
    ASSERT_GT(page.width, 2000);
    const int width = drawn_width(page, block_colour(d, 0));
    EXPECT_GE(width, 498);
    EXPECT_LE(width, 506);
}

TEST(ApprovalSheet, APagePerLineWithADesign) {
    const Design small = build({{rectangle(300, 200)}}, {{"Oro", "", {200, 160, 40}}});
    // The designs run parallel to the quote's lines, and a null pointer marks a line without one.
    // Such a line gets no page and takes no page number: five lines with one null end at page 4.
    const Preventivo q = sheet_quote(5);
    const Sheet s = sheet_of(q, {&small, &small, nullptr, &small, &small});
    EXPECT_EQ(s.streams.size(), 4u);
    for (const char* name : {"Ricamo: Logo 1", "Ricamo: Logo 2", "Ricamo: Logo 4", "Ricamo: Logo 5"})
        EXPECT_NE(s.text.find(name), std::string::npos) << name;
    EXPECT_EQ(s.text.find("Ricamo: Logo 3"), std::string::npos);
    EXPECT_NE(s.text.find("pag. 4"), std::string::npos);
}

// A w x h mm frame in the first thread, then colours-1 small squares inside it.
Design framed_design(int w_mm, int h_mm, int colours) {
    std::vector<std::vector<std::vector<std::array<int, 2>>>> blocks{{rectangle(w_mm * 10, h_mm * 10, 50)}};
    std::vector<Filo> threads{{"Rosso", "Isacord", {200, 20, 30}}};
    for (int i = 1; i < colours; ++i) {
        const int x = 20 + (i * 37) % std::max(1, w_mm * 10 - 60), y = 20 + (i * 53) % std::max(1, h_mm * 10 - 60);
        std::vector<std::array<int, 2>> square;
        for (const auto& pt : rectangle(30, 30, 10)) square.push_back({x + pt[0], y + pt[1]});
        blocks.push_back({square});
        threads.push_back({fmt::format("Colore {}", i + 1), "Isacord", {20, static_cast<std::uint8_t>(60 + 3 * i), 160}});
    }
    return build(blocks, threads);
}

TEST(ApprovalSheet, DesignsAtTheLargestScaleTheirPageAllows) {
    // Worked out from the printable area: 495 points wide (174.6 mm). With this shop's header
    // the drawing box starts at y = 621; the design may reach down to the bottom limit (70)
    // less the band for the scale (28) and the one for the width's dimension line (34):
    // 489 points, 172.5 mm. The chart goes beside the design or continues on the next page.
    // 180 x 250 mm: 1:1,25 gives 200 mm of height, too tall; 1:1,5 gives 120 x 166,7 mm.
    // 400 x 250 mm: 1:2 gives 200 mm of width, too wide; 1:2,5 gives 160 x 100 mm.
    struct Case {
        int w_mm, h_mm, colours;
        double reduction;
        const char* scale;
    };
    const Case cases[] = {
        {40, 50, 3, 1.0, "Scala 1:1"},     {40, 50, 12, 1.0, "Scala 1:1"},    {40, 50, 45, 1.0, "Scala 1:1"},
        {40, 80, 12, 1.0, "Scala 1:1"},    {127, 127, 3, 1.0, "Scala 1:1"},   {173, 90, 3, 1.0, "Scala 1:1"},
        {180, 250, 3, 1.5, "Scala 1:1,5"}, {400, 250, 3, 2.5, "Scala 1:2,5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(fmt::format("{} x {} mm, {} colours", c.w_mm, c.h_mm, c.colours));
        const Design d = framed_design(c.w_mm, c.h_mm, c.colours);
        const Sheet s = sheet_of(sheet_quote(1), {&d});
        EXPECT_NE(s.text.find(fmt::format("{} ", c.scale)), std::string::npos) << s.text;
        EXPECT_NE(s.text.find(c.reduction == 1.0 ? "disegno a grandezza reale" : "disegno ridotto per stare nel foglio"),
                  std::string::npos);

        // 10 pixels per millimetre at 254 dpi.
        const Picture page = render_first_page(s.pdf);
        EXPECT_NEAR(drawn_width(page, block_colour(d, 0)), c.w_mm * 10 / c.reduction, 6);
        EXPECT_NEAR(drawn_height(page, block_colour(d, 0)), c.h_mm * 10 / c.reduction, 6);

        // The signature box shares its page with the chart's last row, and comes after it.
        const std::string last_row = c.colours == 1 ? "(Rosso" : fmt::format("(Colore {}", c.colours);
        std::size_t signed_pages = 0;
        for (std::size_t p = 0; p < s.streams.size(); ++p) {
            const std::size_t box = s.streams[p].find("(Approvo il disegno");
            if (box == std::string::npos) continue;
            ++signed_pages;
            const std::size_t row = s.streams[p].find(last_row);
            EXPECT_NE(row, std::string::npos) << "page " << p + 1 << " holds the signature without the chart";
            EXPECT_LT(row, box);
        }
        EXPECT_EQ(signed_pages, 1u);
    }
}

TEST(ApprovalSheet, TheChartGoesBesideANarrowDesignAndBelowAWideOne) {
    const Design narrow = framed_design(40, 50, 12);
    const Design wide = framed_design(173, 90, 12);
    const Sheet a = sheet_of(sheet_quote(1), {&narrow});
    const Sheet b = sheet_of(sheet_quote(1), {&wide});
    ASSERT_EQ(a.streams.size(), 1u);  // drawing, chart, totals and signature on one page
    const auto header_x = [](const Sheet& s) {
        const auto draws = pdf_check::text_draws(s.streams[0]);
        const auto* h = pdf_check::find_text(draws, "N.");
        return h ? h->x : -1.0;
    };
    EXPECT_GT(header_x(a), 200.0);
    EXPECT_EQ(header_x(b), 56.0);
}

TEST(ApprovalSheet, TextsOfTheFacts) {
    // One stitch, a 2.4 m wide design, and the quote's machine time for a line of 1,382
    // stitches in 5 colours: 4 changes x 0,5 min + 1382 / 20000 x 60 min + 2 min of hooping.
    const Design one = build({{{{0, 0}, {10, 0}}}});
    ASSERT_EQ(one.stitches, 1u);
    const Design long_one = build({{rectangle(24'000, 300, 500)}});
    Preventivo q = sheet_quote(2);
    q.righe[0].punti = 1382;
    q.righe[0].colori = 5;
    std::string text = sheet_of(q, {&one, &long_one}).text;
    std::replace(text.begin(), text.end(), '\n', ' ');  // the facts may wrap beside a small drawing
    EXPECT_NE(text.find("1 punto ·"), std::string::npos) << text;
    EXPECT_EQ(text.find("1 punti"), std::string::npos);
    EXPECT_NE(text.find("Tempo macchina: 0 h 08 min per ricamo"), std::string::npos);
    EXPECT_NE(text.find("2.400,0 x 30,0 mm"), std::string::npos);
    EXPECT_NE(text.find("Scala 1:15"), std::string::npos);
}

TEST(ApprovalSheet, DamagedDesignsGetANoteAndAShortChart) {
    // Needle points 20 km apart: no scale shows such a box.
    DesignBuilder b("PCS");
    b.stitch(10, 0);
    b.jump(200'000'000, 0);
    b.stitch(10, 10);
    const Design far = b.finish();
    const Sheet s = sheet_of(sheet_quote(1), {&far});
    EXPECT_NE(s.text.find("Disegno non tracciabile"), std::string::npos) << s.text;
    EXPECT_NE(s.text.find("probabilmente danneggiato"), std::string::npos);
    EXPECT_EQ(s.text.find("Scala 1:"), std::string::npos);

    // The damaged PCS file the design fuzzer keeps for this: its points kilometres apart.
    const std::string fixture =
        testing_support::read_file(std::filesystem::path(TAVOLINEX_FUZZ_CORPUS) / "seed-sheet-damaged-pcs");
    ASSERT_GT(fixture.size(), 1u);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(fixture.data());
    const auto pcs = decode_design(Bytes(bytes + 1, fixture.size() - 1), "pcs");
    ASSERT_TRUE(pcs.has_value()) << pcs.error();
    EXPECT_GT(pcs->width_mm, 1'000'000.0f);
    EXPECT_NE(sheet_of(sheet_quote(1), {&*pcs}).text.find("Disegno non tracciabile"), std::string::npos);

    // 100,000 colour changes: the chart lists the first 200 and sums the rest.
    DesignBuilder many("DST");
    for (int i = 0; i <= 100'000; ++i) {
        if (i > 0) many.colour_change();
        many.stitch(10, 0);
    }
    const Design colours = many.finish();
    ASSERT_EQ(colours.colour_changes, 100'000u);
    const Sheet m = sheet_of(sheet_quote(1), {&colours});
    EXPECT_LE(m.streams.size(), 6u);
    EXPECT_NE(m.text.find("Il ricamo ha 100.001 colori: il foglio elenca i primi 200."), std::string::npos);
    EXPECT_NE(m.text.find("Gli altri 99.801 insieme fanno 99.801 punti"), std::string::npos);
    EXPECT_NE(m.text.find("Approvato da"), std::string::npos);
}

TEST(ApprovalSheet, WhiteAndUnnamedThreadsStayVisibleAndAreSaidToBeUnnamed) {
    const Filo white{"", "", {255, 255, 255}};
    const Design d = build({{rectangle(400, 400)}, {rectangle(100, 100)}}, {white});
    const Sheet s = sheet_of(sheet_quote(1), {&d});
    // A colour code is no thread: the sheet says what is not known instead of "#FFFFFF".
    EXPECT_EQ(s.text.find("#FFFFFF"), std::string::npos);
    EXPECT_EQ(s.text.find("#C62828"), std::string::npos);
    EXPECT_NE(s.text.find("nome non indicato"), std::string::npos);  // the file gives its colour only
    EXPECT_NE(s.text.find("\nnon indicato"), std::string::npos);       // no thread at all
    EXPECT_NE(s.text.find("nel disegno i loro colori sono solo di prova"), std::string::npos);
    // White thread is drawn darkened, so it shows on white paper; its chip keeps pure white.
    const auto drawn = block_colour(d, 0);
    EXPECT_LT(drawn[0], 210);
    const auto rgb = [](const std::array<std::uint8_t, 3>& c) {
        return fmt::format("{:.3f} {:.3f} {:.3f}", c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f);
    };
    ASSERT_EQ(s.streams.size(), 1u);
    EXPECT_NE(s.streams[0].find(rgb(drawn) + " RG 2.8222 w 1 J 1 j\n0 0 m\n"), std::string::npos);
    EXPECT_NE(s.streams[0].find("1.000 1.000 1.000 rg"), std::string::npos);
}

TEST(ApprovalSheet, ManyColoursContinueOnANewPage) {
    std::vector<std::vector<std::vector<std::array<int, 2>>>> blocks;
    std::vector<Filo> threads;
    // The red value i * 5 ends at 220 and so fits a byte. Each block has its own width, name and
    // colour.
    for (int i = 0; i < 45; ++i) {
        blocks.push_back({rectangle(100 + i * 5, 80)});
        threads.push_back(
            {fmt::format("Colore numero {}", i + 1), "Isacord 40", {static_cast<std::uint8_t>(i * 5), 90, 90}});
    }
    const Design d = build(blocks, threads);
    const Sheet s = sheet_of(sheet_quote(1), {&d});
    EXPECT_EQ(s.streams.size(), 2u);
    // The chart runs onto a second page, whose heading repeats the quote number and design name.
    // The last colour and the signature must still follow.
    EXPECT_NE(s.text.find("Foglio di approvazione P042 - Ricamo: Logo 1 (segue)"), std::string::npos);
    EXPECT_NE(s.text.find("Colore numero 45 (Isacord 40)"), std::string::npos);
    EXPECT_NE(s.text.find("Approvato da"), std::string::npos);
}

TEST(ApprovalSheet, LongNamesStayInsideThePage) {
    const Design d = build({{rectangle(300, 200)}}, {{std::string(120, 'N'), "Marca", {10, 10, 10}}});
    Preventivo q = sheet_quote(1);
    q.cliente.nome = "Associazione Sportiva Dilettantistica Polisportiva Giovanile Valle dei Laghi e Alto Garda";
    q.righe[0].nome = "Stemma della società con la scritta completa del nome e l'anno di fondazione 1921";
    q.righe[0].file = "/negozio/" + std::string(150, 'f') + ".dst";
    const Sheet s = sheet_of(q, {&d});
    // Margins and overlaps are checked in sheet_of. These lines check that wrapping keeps the last
    // words of the long names.
    EXPECT_NE(s.text.find("Valle dei Laghi"), std::string::npos);
    EXPECT_NE(s.text.find("fondazione 1921"), std::string::npos);
}

TEST(ApprovalSheet, TwoHundredThousandStitchesStaySmall) {
    // Fill rows over 90 x 100 mm with uneven needle points, 200,000 stitches in 4 colours.
    std::vector<std::vector<std::vector<std::array<int, 2>>>> blocks(4);
    std::uint32_t noise = 12345;
    const auto jitter = [&] {
        // The unsigned product wraps, which keeps the sequence the same on every run. The top four
        // bits give 0 to 15, so the shift is -8 to 7 tenths; the low bits of such a generator
        // repeat too soon to be useful.
        noise = noise * 1664525u + 1013904223u;
        return static_cast<int>(noise >> 28) - 8;
    };
    for (int k = 0; k < 4; ++k) {
        std::vector<std::array<int, 2>> run;
        for (int i = 0; i < 50'000; ++i) run.push_back({(i % 30) * 30 + jitter(), (i / 30) * 6 + jitter()});
        blocks[static_cast<std::size_t>(k)].push_back(std::move(run));
    }
    const Design d = build(blocks);
    // The first point of each block is a jump, so 50,000 points make 49,999 stitches and four
    // blocks make 199,996.
    ASSERT_GE(d.stitches, 199'990u);
    const std::string pdf = build_approval_pdf(sheet_quote(1), shop_settings(), std::vector<const Design*>{&d});
    EXPECT_TRUE(pdf_check::well_formed(pdf));
    pdf_check::checked_text(pdf);
    RecordProperty("bytes", static_cast<int>(pdf.size()));
    // About 115 kB: the thinned stitches compressed with zlib.
    EXPECT_LT(pdf.size(), 200'000u) << pdf.size();
}

TEST(ApprovalSheet, FileNameAndWritingIntoThePdfFolder) {
    const Design d = build({{rectangle(100, 100)}});
    Preventivo q = sheet_quote(2);
    // Each character that is not kept becomes its own underscore, so the apostrophe and the space
    // in the name give two.
    EXPECT_EQ(approval_pdf_file_name(q), "Approvazione_P042_Circolo_Tennis_Ca__Bianca.pdf");
    q.cliente.nome = "";
    // The slash is replaced too, so the number cannot name a subfolder. With an empty customer
    // name that part goes away together with its underscore.
    q.numero = "P/7";
    EXPECT_EQ(approval_pdf_file_name(q), "Approvazione_P_7.pdf");

    TempDir tmp;
    const std::vector<const Design*> designs{nullptr, &d};
    auto written = write_approval_pdf(q, shop_settings(), designs, tmp / "PDF");
    ASSERT_TRUE(written.has_value()) << written.error();
    EXPECT_EQ(*written, tmp / "PDF" / "Approvazione_P_7.pdf");
    EXPECT_EQ(testing_support::read_file(*written).substr(0, 8), "%PDF-1.4");

    // With no design at all the refusal must come before anything touches the disk, so the target
    // folder is not even created.
    const std::vector<const Design*> none{nullptr, nullptr};
    auto refused = write_approval_pdf(q, shop_settings(), none, tmp / "PDF2");
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), "Nessuna riga ha un ricamo leggibile: non c'è niente da approvare.");
    EXPECT_FALSE(std::filesystem::exists(tmp / "PDF2"));
}

}  // namespace
}  // namespace tavolinex
