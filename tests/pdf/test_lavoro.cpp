// The work order: read back by qpdf and pdftotext, its colour sequence and thread figures
// against the approval sheet's, one box per round of the heads.

#include "pdf/lavoro.hpp"

#include <gtest/gtest.h>

#include <zlib.h>

#include <fmt/format.h>

#include "designs/consumo.hpp"
#include "pdf/approvazione.hpp"
#include "pdf/pdf_check.hpp"
#include "support/temp_dir.hpp"

namespace tavolinex {
namespace {

namespace fs = std::filesystem;

// Three colour blocks: a 40 x 20 mm frame, a line and a short zigzag.
Design three_colours() {
    // Offsets are in tenths of a millimetre: 20 stitches of 20 make the 40 mm side and 10 of 20
    // the 20 mm one. The four runs bring the needle back to where it started.
    DesignBuilder b("DST");
    for (int i = 0; i < 20; ++i) b.stitch(20, 0);
    for (int i = 0; i < 10; ++i) b.stitch(0, 20);
    for (int i = 0; i < 20; ++i) b.stitch(-20, 0);
    for (int i = 0; i < 10; ++i) b.stitch(0, -20);
    b.colour_change();
    for (int i = 0; i < 15; ++i) b.stitch(10, 10);
    b.colour_change();
    for (int i = 0; i < 12; ++i) b.stitch(15, i % 2 ? 30 : -30);
    Design d = b.finish();
    // One thread for each colour block, each naming a different case: name and brand, name alone,
    // and neither, which the sheets print as "nome non indicato".
    d.threads = {{"Rosso 1147", "Madeira", {200, 20, 30}}, {"Blu navy", "", {20, 30, 110}}, {"", "", {240, 200, 0}}};
    return d;
}

// A quote of two lines whose embroideries add up to 25 x 2 + 25 = 75, since the second line keeps
// the default single position. Only the first line has a supplement and notes, so their rows can
// be told from the plain case.
Preventivo job_quote() {
    Preventivo q;
    q.numero = "P042";
    q.data = "2026-12-15";
    q.cliente.nome = "Circolo Tennis Ca' Bianca";
    q.oggetto = "Polo del torneo";
    q.note = "Ritiro in negozio";
    Riga a;
    a.nome = "Logo petto";
    a.file = "/negozio/logo.dst";
    a.quantita = 25;
    a.posizioni = 2;
    a.supplementi = {"Manica"};
    a.descr_capo = "Polo blu piquet";
    a.note_colori = "Rosso come il campione";
    Riga b;
    b.nome = "Scritta dorso";
    b.file = "/negozio/sparito.dst";
    b.quantita = 25;
    q.righe = {a, b};
    return q;
}

// Returns the rest of the line from the first occurrence of `start`, or an empty string when it is
// missing. On a last line without a newline the count becomes huge and substr cuts it at the end
// of the text.
std::string line_with(const std::string& text, const std::string& start) {
    const std::size_t at = text.find(start);
    if (at == std::string::npos) return {};
    return text.substr(at, text.find('\n', at) - at);
}

TEST(WorkOrder, TextsColourSequenceThreadAndRoundsAgreeWithTheApprovalSheet) {
    const Design d = three_colours();
    const Preventivo q = job_quote();
    const Lavoro job{"P042", "2027-01-15", JobState::InMacchina, 1, ""};
    Macchina m;
    m.id = 1;
    m.nome = "Tajima sala";
    m.teste = 6;
    Impostazioni settings;
    settings.intestazione = true;
    settings.ditta.nome = "Ricami Dolomiti";
    settings.ditta.piede = "Ricami Dolomiti - Trento";
    // One entry for each line of the quote, in the same order. The null stands for a design that
    // could not be read and yields "file non leggibile". The entries are plain pointers, so `d`
    // has to outlive the calls.
    const std::vector<const Design*> designs{&d, nullptr};

    const std::string pdf = build_work_order_pdf(q, job, m, settings, designs);
    ASSERT_TRUE(pdf_check::well_formed(pdf));
    const std::string text = pdf_check::checked_text(pdf);
    for (const char* expected : {"Ricami Dolomiti",
                                 "Foglio di lavoro",
                                 "Preventivo N. P042",
                                 "Consegna: 15/01/2027",
                                 "Cliente: Circolo Tennis Ca' Bianca",
                                 "Oggetto: Polo del torneo",
                                 "Macchina: Tajima sala (6 teste)",
                                 "2 disegni · 75 ricami in tutto",
                                 "Note: Ritiro in negozio",
                                 "Ricamo: Logo petto",
                                 "25 capi, 2 posizioni per capo = 50 ricami - file logo.dst",
                                 "Ricamo: Scritta dorso",
                                 "file non leggibile",
                                 // the supplement as a row of its own, not as the position's name
                                 "Posizioni\nSupplementi\n",
                                 "2 posizioni\nManica\n",
                                 "Polo blu piquet",
                                 "Rosso come il campione",
                                 "Ago",
                                 "Filo sopra",
                                 "Giri fatti (un giro = 6 capi alla volta):",
                                 "Ricami Dolomiti - Trento - Foglio di lavoro P042 - pag. 1",
                                 // the second design on a page of its own, which says whose job it is
                                 "Foglio di lavoro P042 - Circolo Tennis Ca' Bianca - consegna 15/01/2027"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    // 25 pieces on 6 heads are 5 rounds, on 2 positions 10 (the first design) and 5 (the second).
    EXPECT_NE(text.find("10 con 6 teste"), std::string::npos) << text;
    // The rounds are rounded up for each position on its own: 50 embroideries taken together would
    // need only 9 rounds of 6, not 10. The leading newline keeps "5 con" from matching the tail of
    // a larger number.
    EXPECT_NE(text.find("\n5 con 6 teste"), std::string::npos) << text;

    // The needle order with the names and the thread figures as the approval sheet has them.
    const std::string approval = pdf_check::checked_text(build_approval_pdf(q, settings, designs));
    const ThreadUsage usage = thread_usage(d);
    // One cursor for each document. Every search starts at the previous hit, so a name or a figure
    // printed out of the needle order is not found, and the assertion fails.
    std::size_t here = 0, there = 0;
    for (std::size_t i = 0; i < usage.blocks.size(); ++i) {
        // The name comes first and then the metres of the same block, so the figure must stand
        // after its own thread in both documents.
        for (const std::string& piece : {i == 0   ? std::string("Rosso 1147 (Madeira)")
                                         : i == 1 ? std::string("Blu navy")
                                                  : std::string("nome non indicato"),
                                         fmt::format("{} m", metres_text(usage.blocks[i].top_mm))}) {
            const std::size_t a = text.find(piece, here), b = approval.find(piece, there);
            ASSERT_NE(a, std::string::npos) << piece;
            ASSERT_NE(b, std::string::npos) << piece;
            here = a;
            there = b;
        }
    }
    for (const char* start : {"Filo stimato per ricamo:", "Per l'ordine ("}) {
        // Checked before the comparison because `line_with` gives an empty string for a missing
        // line, and two missing lines would compare equal.
        EXPECT_FALSE(line_with(text, start).empty()) << start;
        EXPECT_EQ(line_with(text, start), line_with(approval, start));
    }
    // The order's total is the thread of one embroidery times 50, from 25 pieces on 2 positions.
    // The unreadable design has no figures to add.
    EXPECT_NE(text.find(fmt::format("{} m sopra", metres_text(usage.total.top_mm * 50))), std::string::npos);

    // One tick box per round: 10 + 5, drawn as 11-point squares.
    std::size_t boxes = 0;
    // The work order's pages are compressed, so each stream is inflated before its operators can
    // be searched. "re S" strokes the outline only, which tells an empty box from a filled
    // rectangle.
    for (const std::string& packed : pdf_check::page_streams(pdf)) {
        const std::string s = pdf_check::inflate(packed);
        for (std::size_t at = s.find(" 11.00 11.00 re S"); at != std::string::npos;
             at = s.find(" 11.00 11.00 re S", at + 1))
            ++boxes;
    }
    EXPECT_EQ(boxes, 15u);
}

// A job not yet started and assigned to no machine, for the tests that look only at the layout and
// the counts.
const Lavoro kJob{"P042", "2027-01-15", JobState::DaFare, 0, ""};

// The pages of a document as pdftotext reads them (it ends each page with a form feed).
std::vector<std::string> page_texts(const std::string& pdf) {
    std::vector<std::string> pages;
    const std::string text = pdf_check::checked_text(pdf);
    for (std::size_t at = 0; at < text.size();) {
        // Text after the last form feed still makes a page, because a failed search is clamped to
        // the size. A form feed at the very end adds no empty page, since `at` then equals the
        // size and the loop stops.
        const std::size_t end = std::min(text.find('\f', at), text.size());
        pages.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return pages;
}

// The index of the page holding the `nth` occurrence of `piece`, or -1.
int page_of(const std::vector<std::string>& pages, const std::string& piece, int nth = 0) {
    // `nth` counts down across all the pages, not for each page: with 1, the first hit anywhere is
    // skipped and the page of the second is returned.
    for (std::size_t p = 0; p < pages.size(); ++p)
        for (std::size_t at = pages[p].find(piece); at != std::string::npos; at = pages[p].find(piece, at + 1))
            if (nth-- == 0) return static_cast<int>(p);
    return -1;
}

// Embroideries are quantity times positions, summed over the lines. The absent texts are the
// garment totals one might wrongly derive, such as 40 + 25 = 65 for the polos and caps.
TEST(WorkOrder, TheHeaderCountsDesignsAndEmbroideriesNeverGarments) {
    const auto line = [](const char* file, std::uint32_t quantity, std::uint32_t positions = 1) {
        Riga r;
        r.file = file;
        r.quantita = quantity;
        r.posizioni = positions;
        return r;
    };
    struct Case {
        const char* what;
        std::vector<Riga> lines;
        std::vector<std::string> present;
        std::vector<std::string> absent;
    };
    // 40 polos on the chest and the back are two lines of 40: 80 embroideries on 40 garments,
    // which the program cannot tell from 80 garments.
    Riga caps = line("/negozio/cappello.dst", 25);
    caps.supplementi = {"Posizione scomoda"};
    // The sums are 40 + 40 + 25 = 105 and 40 x 2 + 25 + 10 = 115. In the second case two lines
    // share a file and count as one design, while the line without a file counts as another, hence
    // 2. The last case checks the singular forms.
    const Case cases[] = {
        {"polos on the chest and the back, and caps",
         {line("/negozio/petto.dst", 40), line("/negozio/dorso.dst", 40), caps},
         {"3 disegni · 105 ricami in tutto", "Posizioni\nSupplementi\n", "1 posizione\nPosizione scomoda\n"},
         {"105 capi", "65 capi", "1 posizione: "}},
        {"one logo on polos and caps, and a line typed by hand",
         {line("/negozio/logo.dst", 40, 2), line("/negozio/logo.dst", 25), line("", 10)},
         {"2 disegni · 115 ricami in tutto", "2 posizioni\n"},
         {"capi · ", "Supplementi"}},
        {"one embroidery", {line("/negozio/logo.dst", 1)}, {"1 disegno · 1 ricamo in tutto"}, {"1 capo ·"}},
    };
    Macchina m;
    m.nome = "Tajima sala";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Preventivo q = job_quote();
        q.righe = c.lines;
        // All null, yet the header still counts the designs, so the figures come from the quote's
        // lines and not from readable files.
        const std::vector<const Design*> designs(q.righe.size(), nullptr);
        const std::string text =
            pdf_check::checked_text(build_work_order_pdf(q, kJob, m, Impostazioni{}, designs));
        for (const auto& t : c.present) EXPECT_NE(text.find(t), std::string::npos) << t << "\n" << text;
        for (const auto& t : c.absent) EXPECT_EQ(text.find(t), std::string::npos) << t << "\n" << text;
    }
}

// A design of `colours` blocks, a short run each.
Design with_colours(int colours) {
    DesignBuilder b("DST");
    for (int c = 0; c < colours; ++c) {
        // The change goes between blocks, so `colours` blocks take one change fewer and the design
        // does not begin with an empty block.
        if (c > 0) b.colour_change();
        for (int i = 0; i < 6; ++i) b.stitch(15, i % 2 ? 20 : -20);
    }
    return b.finish();
}

TEST(WorkOrder, EveryDesignKeepsItsBoxesToTickWithIt) {
    // However far down the first design (its chart one row longer each time) pushes the
    // second, the second is never split, and the first one's boxes to tick always follow
    // rows of its own chart on their page.
    const Design second = with_colours(3);
    Macchina m;
    m.teste = 6;
    // Each step lengthens the first chart by a row, so the page break moves through the first
    // design's rows and boxes and then through the second design.
    for (int colours = 1; colours <= 45; ++colours) {
        SCOPED_TRACE(fmt::format("{} colours", colours));
        const Design first = with_colours(colours);
        Preventivo q = job_quote();
        q.righe[0].nome = "Primo";
        q.righe[1].nome = "Secondo";
        const std::vector<const Design*> designs{&first, &second};
        const auto pages = page_texts(build_work_order_pdf(q, kJob, m, Impostazioni{}, designs));

        const int first_boxes = page_of(pages, "Giri fatti");
        // A -1 from `page_of` would index outside the pages below.
        ASSERT_GE(first_boxes, 0);
        // "Ago" heads the chart. If it is not on this page, find returns npos, the largest value,
        // and the comparison fails as it should.
        EXPECT_LT(pages[first_boxes].find("Ago"), pages[first_boxes].find("Giri fatti")) << pages[first_boxes];
        // "(segue)" marks a heading repeated on a continuation page, so its absence means the
        // second design was not split.
        EXPECT_EQ(page_of(pages, "Ricamo: Secondo (segue)"), -1);
        // The first "Giri fatti" belongs to the first design, so occurrence 1 is the second
        // design's, and it must share the page with its heading.
        EXPECT_EQ(page_of(pages, "Giri fatti", 1), page_of(pages, "Ricamo: Secondo"));
    }
}

TEST(WorkOrder, ALineWhoseDesignCannotBeReadListsTheThreadsTheShopGave) {
    Preventivo q = job_quote();
    q.righe.resize(1);
    q.righe[0].colori = 2;
    // The second thread has a colour but no name: it keeps its number in the list and reads "non
    // indicato", so the needle positions stay aligned.
    q.righe[0].fili = {Filo{"1147 Rosso", "Madeira", {200, 30, 30}}, Filo{"", "", {26, 79, 138}}};
    const Lavoro job{"P042", "2027-01-15", JobState::DaFare, 0, ""};
    const std::vector<const Design*> none{nullptr};
    const std::string text = pdf_check::checked_text(build_work_order_pdf(q, job, Macchina{}, Impostazioni{}, none));
    EXPECT_NE(text.find("1. 1147 Rosso (Madeira), 2. non indicato"), std::string::npos) << text;
    // Nothing to say when no thread is named.
    q.righe[0].fili.clear();
    // `colori` is still 2 here: the colour count alone must not bring up a list of unnamed
    // threads.
    const std::string plain = pdf_check::checked_text(build_work_order_pdf(q, job, Macchina{}, Impostazioni{}, none));
    EXPECT_EQ(plain.find("non indicato"), std::string::npos) << plain;
}

TEST(WorkOrder, ManyRoundsRunOntoMorePagesAndTheFileIsNamedAfterTheJob) {
    const Design d = three_colours();
    Preventivo q = job_quote();
    q.righe.resize(1);
    q.righe[0].quantita = 900;  // on one head: 1,800 rounds
    // Left at its defaults, the machine counts as having one head, so 900 pieces on 2 positions
    // need a round each.
    Macchina m;
    const std::vector<const Design*> designs{&d};
    Lavoro job;
    job.numero = "P042";
    job.consegna = "2027-01-15";
    const std::string pdf = build_work_order_pdf(q, job, m, Impostazioni{}, designs);
    const std::string text = pdf_check::checked_text(pdf);
    EXPECT_NE(text.find("(segue)"), std::string::npos);
    EXPECT_NE(text.find("pag. 3"), std::string::npos);

    // The apostrophe and the space after it each become an underscore, with no merging, hence the
    // double one in "Ca__Bianca".
    EXPECT_EQ(work_order_file_name(q), "Lavoro_P042_Circolo_Tennis_Ca__Bianca.pdf");
    testing_support::TempDir dir;
    // The test does not create the "PDF" folder, so the write has to make it.
    const auto written = write_work_order_pdf(q, job, m, Impostazioni{}, designs, dir / "PDF");
    ASSERT_TRUE(written) << written.error();
    EXPECT_EQ(*written, dir / "PDF" / "Lavoro_P042_Circolo_Tennis_Ca__Bianca.pdf");
    // The written file equals the bytes built earlier in memory, so building the same job twice
    // must give identical output.
    EXPECT_EQ(testing_support::read_file(*written), pdf);
}

}  // namespace
}  // namespace tavolinex
