/*
 * Checks the PDF writer from the drawing calls down to the bytes, and the text functions it
 * depends on. A document collects operators as plain text, page by page, and to_bytes then numbers
 * the objects, compresses the pages if asked and writes the cross-reference table. Some tests
 * compare that output or the page text literally, while others read it back through pdf_check. The
 * encoding, width and wrapping tests need no document and run from tables of cases.
 */
#include "pdf/pdf.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdf/pdf_check.hpp"

using namespace tavolinex;

namespace {

constexpr PdfColour kBlack{0, 0, 0};
constexpr PdfColour kPale{0.91f, 0.93f, 0.96f};

TEST(PdfWriter, OnePageDocumentByteForByte) {
    PdfDocument doc("Prova");
    // No right end is passed: the writer runs the line to x = 545, which leaves the same 50-point
    // margin as on the left of a 595-point page.
    doc.draw_line(kPale, 50, 45, 45, 0.5f);
    doc.draw_text("Cafè (€)", true, kBlack, 50, 782, 9.5f);
    const std::string content =
        "0.910 0.930 0.960 RG 0.50 w 50.00 45.00 m 545.00 45.00 l S\n"
        "BT 0.000 0.000 0.000 rg /F2 9.5 Tf 50.00 782.00 Td (Caf\xE8 \\(\x80\\)) Tj ET\n";
    // The offsets are byte positions, so a change of one character moves all the later ones. The
    // header takes 15 bytes, so object 1 starts at 15; that object takes 49, so object 2 starts at
    // 64. The table itself starts at 514 + 180 = 694.
    const std::string expected =
        "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n"
        "1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
        "2 0 obj\n<< /Type /Pages /Kids [6 0 R] /Count 1 >>\nendobj\n"
        "3 0 obj\n<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>\nendobj\n"
        "4 0 obj\n<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding >>\nendobj\n"
        "5 0 obj\n<< /Producer (TAVOLINEX) /Title (Prova) >>\nendobj\n"
        "6 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 3 0 R /F2 4 0 R "
        ">> >> /Contents 7 0 R >>\nendobj\n"
        "7 0 obj\n<< /Length 129 >>\nstream\n" +
        content +
        "\nendstream\nendobj\n"
        "xref\n0 8\n"
        "0000000000 65535 f \n"
        "0000000015 00000 n \n"
        "0000000064 00000 n \n"
        "0000000121 00000 n \n"
        "0000000218 00000 n \n"
        "0000000320 00000 n \n"
        "0000000378 00000 n \n"
        "0000000514 00000 n \n"
        "trailer\n<< /Size 8 /Root 1 0 R /Info 5 0 R >>\nstartxref\n694\n%%EOF\n";
    // The stream's length is typed by hand in `expected`, so the two are checked against each
    // other before the whole document is compared.
    ASSERT_EQ(content.size(), 129u);
    EXPECT_EQ(doc.to_bytes(), expected);
}

TEST(PdfWriter, EachPageAddsAPageAndAContentObject) {
    for (const std::size_t pages : {1u, 2u, 3u}) {
        SCOPED_TRACE(pages);
        PdfDocument doc = PdfDocument::create("Più pagine");
        for (std::size_t k = 0; k < pages; ++k) {
            if (k > 0) doc.add_page();
            doc.draw_text("pagina " + std::to_string(k + 1), false, kBlack, 50, 782, 10);
        }
        const std::string pdf = doc.to_bytes();
        EXPECT_TRUE(pdf_check::well_formed(pdf));
        // Five objects are fixed: catalog, page tree, two fonts and the document information. Each
        // page adds two. The table's size is one more, for the free entry 0.
        const std::size_t objects = 5 + 2 * pages;
        EXPECT_NE(pdf.find(fmt::format("xref\n0 {}\n", objects + 1)), std::string::npos);
        EXPECT_NE(pdf.find(fmt::format("/Size {} ", objects + 1)), std::string::npos);
        const char* kids[] = {"[6 0 R] /Count 1", "[6 0 R 8 0 R] /Count 2", "[6 0 R 8 0 R 10 0 R] /Count 3"};
        EXPECT_NE(pdf.find(kids[pages - 1]), std::string::npos);
        // Page k is object 6 + 2k and draws from object 7 + 2k, which holds that page's text.
        for (std::size_t k = 0; k < pages; ++k) {
            const std::string page = fmt::format("{} 0 obj\n<< /Type /Page", 6 + 2 * k);
            EXPECT_NE(pdf.find(page + fmt::format(" /Parent 2 0 R /MediaBox [0 0 595 842] "), 0), std::string::npos);
            EXPECT_NE(pdf.find(fmt::format("/Contents {} 0 R", 7 + 2 * k)), std::string::npos);
            const auto stream_at = pdf.find(fmt::format("{} 0 obj\n<< /Length ", 7 + 2 * k));
            ASSERT_NE(stream_at, std::string::npos);
            // The first page text after the start of this content object must be that of page k +
            // 1, which shows that the page and its content are not swapped.
            EXPECT_EQ(pdf.find(fmt::format("(pagina {})", k + 1)), pdf.find("(pagina", stream_at));
        }
        const std::string text = pdf_check::checked_text(pdf);
        EXPECT_NE(text.find("pagina " + std::to_string(pages)), std::string::npos);
    }
}

TEST(PdfWriter, DrawingOperatorsAndNumberForms) {
    // The lambdas capture nothing, so they convert to plain function pointers and the cases can
    // stay in an array.
    struct Case {
        void (*draw)(PdfDocument&);
        const char* expected;
    };
    const Case cases[] = {
        {[](PdfDocument& d) {
             d.fill_rect({0.1f, 0.31f, 0.54f}, 50, 750, 495, 20);
         },
         "0.100 0.310 0.540 rg 50.00 750.00 495.00 20.00 re f\n"},
        {[](PdfDocument& d) {
             d.draw_line({0.12f, 0.13f, 0.16f}, 330, 697.5f, 697.5f, 0.6f);
         },
         "0.120 0.130 0.160 RG 0.60 w 330.00 697.50 m 545.00 697.50 l S\n"},
        {[](PdfDocument& d) {
             // Coordinates take two decimals, colours three and font sizes one. 493.125 is exact
             // in binary, so it is a tie and goes to the even digit, 493.12.
             d.draw_text("Totale", false, {1, 1, 1}, 493.125f, 32, 8);
         },
         "BT 1.000 1.000 1.000 rg /F1 8.0 Tf 493.12 32.00 Td (Totale) Tj ET\n"},
        {[](PdfDocument& d) {
             // An empty text leaves no operators at all, not even an empty text block.
             d.draw_text("", true, {1, 1, 1}, 50, 32, 8);
         },
         ""},
    };
    for (const auto& c : cases) {
        PdfDocument doc("x");
        c.draw(doc);
        ASSERT_EQ(doc.pages.size(), 1u);
        EXPECT_EQ(doc.pages[0], c.expected);
    }
}

TEST(PdfWriter, DrawingGoesToTheLastPage) {
    PdfDocument doc("x");
    doc.draw_text("uno", false, kBlack, 50, 700, 10);
    doc.add_page();
    doc.fill_rect(kBlack, 0, 0, 1, 1);
    ASSERT_EQ(doc.pages.size(), 2u);
    EXPECT_EQ(doc.pages[0].find("re f"), std::string::npos);
    EXPECT_EQ(doc.pages[1].find("(uno)"), std::string::npos);
}

TEST(PdfWriter, CompressedPagesLargeAndSmallComeBackInTheirOrder) {
    // Pages of stitch points, large ones (compressed side by side) between small ones.
    PdfDocument doc("x");
    // Compression happens in to_bytes. `pages` keeps the plain operators, which is why the
    // inflated streams can be compared with it below.
    doc.compress = true;
    for (int page = 0; page < 7; ++page) {
        if (page > 0) doc.add_page();
        doc.draw_text("Pagina " + std::to_string(page), false, kBlack, 50, 700, 10);
        // Pages 1 and 4 stay small, which leaves 0, 2, 3, 5 and 6 large and puts small ones in
        // between. Large pages also differ in length, so a swapped order would show.
        if (page % 3 == 1) continue;  // small
        PdfDocument::Polyline line;
        for (int i = 0; i < 12'000 + 1'000 * page; ++i) line.push_back({(i * 37 + page) % 4000, (i * 11) % 3000});
        doc.draw_polylines(kBlack, 0.5f, 10, 800, 0.1f, std::vector<PdfDocument::Polyline>{line});
    }
    const std::string pdf = doc.to_bytes();
    EXPECT_TRUE(pdf_check::well_formed(pdf));
    const std::vector<std::string> streams = pdf_check::page_streams(pdf);
    ASSERT_EQ(streams.size(), doc.pages.size());
    std::size_t large = 0;
    for (std::size_t k = 0; k < streams.size(); ++k) {
        EXPECT_EQ(pdf_check::inflate(streams[k]), doc.pages[k]) << "page " << k;
        // Adds 1 for each page of at least 64 KiB, to prove that the test really has large pages
        // to compress.
        large += doc.pages[k].size() >= 64 * 1024;
    }
    EXPECT_GE(large, 3u);
    // The same document twice gives the same bytes.
    EXPECT_EQ(doc.to_bytes(), pdf);
}

TEST(PdfEncoding, WinAnsiLiterals) {
    const struct {
        const char* text;
        const char* literal;
    } cases[] = {
        {"", "()"},
        {"a (b) \\c", "(a \\(b\\) \\\\c)"},
        {"€ 1.234,50", "(\x80 1.234,50)"},
        {"città già così però più", "(citt\xE0 gi\xE0 cos\xEC per\xF2 pi\xF9)"},
        {"Q.tà 20° ÀÉ ß ÿ", "(Q.t\xE0 20\xB0 \xC0\xC9 \xDF \xFF)"},
        {"‘a’ “b” • – —",
         "(\x91"
         "a\x92 \x93"
         "b\x94 \x95 \x96 \x97)"},
        {"中文", "(\?\?)"},
        {"tab\there\nline", "(tab?here?line)"},
        {"Œ ✓ 😀", "(? ? ?)"},
        {"bad \xFF byte", "(bad ? byte)"},
    };
    for (const auto& c : cases) EXPECT_EQ(encode_pdf_text(c.text), c.literal) << c.text;
}

TEST(PdfMetrics, TextWidth) {
    // Size 1000 makes the results the font's own widths in thousandths. A character that cannot be
    // encoded is as wide as the question mark that replaces it: 556 in regular, 611 in bold.
    const struct {
        const char* text;
        bool bold;
        float size;
        float expected;
    } cases[] = {
        {"", false, 10, 0},
        {" ", true, 1000, 278},
        {"0123456789", false, 1000, 5560},
        {"0123456789", true, 1000, 5560},
        {"A", true, 1000, 722},
        {"A", false, 1000, 667},
        {"Wim", false, 1000, 944 + 222 + 833},
        {"Wim", true, 1000, 944 + 278 + 889},
        {"'`", false, 1000, 191 + 333},  // WinAnsi's quotesingle and grave
        {"'`", true, 1000, 238 + 333},
        {"àèìòùç", false, 1000, 556 + 556 + 222 + 556 + 556 + 500},
        {"ÀÈÌÒÙ", true, 1000, 722 + 667 + 278 + 778 + 722},
        {"ñ°", true, 1000, 611 + 611},
        {"€", true, 1000, 556},
        {"中\t", false, 1000, 556 + 556},  // question marks
        {"中", true, 1000, 611},
        {"ÇÑß·–“", false, 1000, 6 * 556},
        {"Importo", true, 9.5f, 3.722f * 9.5f},
    };
    for (const auto& c : cases) EXPECT_FLOAT_EQ(text_width(c.text, c.bold, c.size), c.expected) << c.text;
}

TEST(PdfMetrics, WrapText) {
    using Lines = std::vector<std::string>;
    // At size 1000 a width is in thousandths: "aa" is 1112, "aa aa" 2502.
    const struct {
        // A line exactly as wide as the limit still fits: 2502 holds "aa aa", 2501 does not. A
        // word wider than the limit is not broken but gets its own line. Runs of blanks, no-break
        // space included, shrink to one space. A final newline adds no line, yet a text of only
        // "\n" gives one empty line.
        const char* text;
        float max_width;
        Lines expected;
    } cases[] = {
        {"", 100000, {}},
        {"\n", 100000, {""}},
        {"aa aa aa", 2502, {"aa aa", "aa"}},
        {"aa aa aa", 2501, {"aa", "aa", "aa"}},
        {"Supercalifragilistichespiralidoso", 10, {"Supercalifragilistichespiralidoso"}},
        {"aa Supercalifragilistichespiralidoso aa", 10, {"aa", "Supercalifragilistichespiralidoso", "aa"}},
        {"  uno \t  due\u00A0\u2003tre  ", 100000, {"uno due tre"}},
        {"primo\n\nsecondo", 100000, {"primo", "", "secondo"}},
        {"primo\r\nsecondo\r\n", 100000, {"primo", "secondo"}},
        {"   \n", 100000, {""}},
    };
    for (const auto& c : cases) EXPECT_EQ(wrap_text(c.text, false, 1000, c.max_width), c.expected) << c.text;
}

}  // namespace
