/*
 * Builds quotes as PDF bytes and reads them back in two ways: as the text pdftotext extracts, and
 * as the drawing operators of the page streams, which give exact positions, sizes and colours. The
 * text and layout tests start from base_quote(), often add rows from logo_line(), and hand quote
 * and settings to build(), whose Built result the assertions then search. Coordinates are in
 * points with y growing upwards, so whatever lies further down the page has a smaller y. The file
 * tests cover names, writing and error texts, and the last test runs the quote, the approval sheet
 * and the work order through the same header settings. Tests share no changeable state, so their
 * order does not matter.
 */
#include "pdf/documento.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "designs/ricamo.hpp"
#include "pdf/approvazione.hpp"
#include "pdf/lavoro.hpp"
#include "pdf/pdf.hpp"
#include "pdf/pdf_check.hpp"
#include "support/temp_dir.hpp"

using namespace tavolinex;
using pdf_check::TextDraw;

namespace {

// A quote without rows, to which the tests add what they examine. Number, date and customer
// reappear in expected texts and file names, so a change here breaks many cases: 2025-03-07, for
// one, is why "Valido fino al 06/04/2025", thirty days later, is expected.
Preventivo base_quote() {
    Preventivo q;
    q.numero = "P001";
    q.data = "2025-03-07";
    q.cliente.nome = "Rossi & Figli";
    q.cliente.piva_cf = "IT01234567890";
    return q;
}

// 12,000 stitches, 5 colours, 30 garments, one position, flat "Logo medio" digitizing.
Riga logo_line() {
    Riga r;
    r.nome = "Logo petto";
    r.punti = 12000;
    r.colori = 5;
    // Fractions on purpose: the size is expected as "90 x 60 mm", so 90.4 loses its decimal and
    // 60.5, exactly halfway, must come out as 60 and not 61.
    r.larghezza_mm = 90.4;
    r.altezza_mm = 60.5;
    r.quantita = 30;
    return r;
}

// The literal a text is drawn with, without its parentheses.
std::string lit(const std::string& utf8) {
    // encode_pdf_text() returns the literal as the page stream holds it, parentheses included,
    // while TextDraw keeps it without them. The round trip is needed for characters such as "€"
    // and "à", whose bytes in the PDF differ from the UTF-8 of the source.
    const std::string l = encode_pdf_text(utf8);
    return l.substr(1, l.size() - 2);
}

// One built quote in several readings. streams and pages run in parallel: index k is the same page
// in both, as raw operators and as parsed text draws. TextDraw pointers found by the tests point
// into pages, so they are valid while the Built lives.
struct Built {
    std::string pdf;
    std::vector<std::string> streams;
    std::vector<std::vector<TextDraw>> pages;  // text draws per page
    std::string text;                          // what pdftotext reads
};

// Checks the structure with EXPECT rather than ASSERT, because gtest's ASSERT macros return
// without a value and cannot be used in a function that returns one. The page streams are searched
// just as they stand in the file; the approval sheets need an inflate step first.
Built build(const Preventivo& q, const Impostazioni& s = {}) {
    Built b;
    b.pdf = build_quote_pdf(q, s);
    EXPECT_TRUE(pdf_check::well_formed(b.pdf));
    b.streams = pdf_check::page_streams(b.pdf);
    for (const auto& st : b.streams) b.pages.push_back(pdf_check::text_draws(st));
    b.text = pdf_check::checked_text(b.pdf);
    return b;
}

// Works on the extracted text, so it proves wording and amounts but not positions. The absent
// texts matter as much as the present ones: they show that a row or a remark disappears when its
// condition does not hold.
TEST(DocumentoTexts, WhatTheCustomerReads) {
    struct Case {
        const char* name;
        std::function<void(Preventivo&, Impostazioni&)> change;
        std::vector<std::string> present;
        std::vector<std::string> absent;
    };
    // Amounts are checked through to the total. In the flat digitizing case 30 garments x 17,60 =
    // 528,00, plus 35,00 for digitizing is 563,00; VAT of 22 % adds 123,86 and gives 686,86. The
    // trailing "\n" in some expected texts proves that a line ends there, for instance that the
    // spaces typed after it were trimmed.
    const std::vector<Case> cases = {
        {"no line",
         [](Preventivo&, Impostazioni&) {},
         {"Ricami Dolomiti di Marta Zanella",
          "Via Roma 12, 38122 Trento (TN)",
          "PREVENTIVO N. P001",
          "Data: 07/03/2025",
          "Valido fino al 06/04/2025",
          "Spett.le",
          "Rossi & Figli",
          "P.IVA / C.F. IT01234567890",
          "Descrizione",
          "Q.tà",
          "Prezzo unit.",
          "Importo",
          "Imponibile",
          "IVA 22%",
          "TOTALE",
          "€ 0,00",
          "I tempi di consegna decorrono dall'approvazione",
          "Data ______________",
          "Firma per accettazione",
          "Ricami Dolomiti di Marta Zanella - P.IVA 01234567890 - Preventivo P001 - pag. 1"},
         {"Ricamo", "Puntatura", "Avvio ordine", "Integrazione", "Oggetto", "pag. 2"}},
        {"no line, order fee",
         [](Preventivo& q, Impostazioni&) { q.avvio_ordine = 10; },
         {"Avvio ordine", "€ 10,00", "€ 2,20", "€ 12,20"},
         {"Integrazione"}},
        {"flat digitizing",
         [](Preventivo& q, Impostazioni&) { q.righe = {logo_line()}; },
         {"Ricamo: Logo petto", "12.000 punti, 5 colori, 90 x 60 mm, 1 posizione per capo",
          "Sconto quantità 10% già applicato", "€ 17,60", "€ 528,00",
          "Puntatura (preparazione del disegno per la macchina)", "€ 35,00",
          "Si paga una volta sola: nei riordini con lo stesso disegno non si ripete", "€ 563,00", "€ 123,86",
          "€ 686,86"},
         {"Pari a circa", "Comprende", "Integrazione", "Fili:", "Omaggio"}},
        {"digitizing already available",
         [](Preventivo& q, Impostazioni&) {
             // With no digitizing to charge, the three changes set below must leave no "Comprende"
             // remark. The total falls to the embroidery plus VAT: 528,00 + 116,16 = 644,16.
             q.righe = {logo_line()};
             q.righe[0].punt_modo = DigitizingMode::Nessuna;
             q.righe[0].n_modifiche = 3;
         },
         {"File già disponibile: nessun costo", "€ 0,00", "€ 644,16"},
         {"Si paga una volta sola", "Comprende"}},
        {"per stitch, spread over the garments, minimum top-up",
         [](Preventivo& q, Impostazioni&) {
             // The minimum counts embroidery and garments, not digitizing: 2 x 11,10 = 22,20 is
             // topped up by 2,80 to reach 25,00, although the digitizing of 30,00 would exceed it
             // alone. Then 22,20 + 30,00 + 2,80 = 55,00, and with VAT 67,10. Spreading changes no
             // amount; it adds the remark of 30,00 / 2 = 15,00 per garment. The blank name must
             // give a plain "Ricamo" title without a colon, and the missing size no "mm".
             Riga r;
             r.nome = "  ";
             r.punti = 3000;
             r.colori = 2;
             r.quantita = 2;
             r.supplementi = {"Cappello", "Filo speciale"};
             r.punt_modo = DigitizingMode::APunti;
             r.n_modifiche = 1;
             r.punt_addebito = DigitizingCharge::Ripartita;
             q.righe = {r};
         },
         {"Ricamo\n", "3.000 punti, 2 colori, 1 posizione per capo", "Comprende: cappello, filo speciale",
          "Comprende 1 prova/modifica", "Pari a circa € 15,00 per capo", "Si paga una volta sola",
          "Integrazione al minimo d'ordine", "Ordine minimo € 25,00 (ricamo e capi)", "€ 11,10", "€ 22,20", "€ 30,00",
          "€ 2,80", "€ 67,10"},
         {" mm", "Sconto quantità", "Ricamo:"}},
        {"typed digitizing, garments, order fee",
         [](Preventivo& q, Impostazioni&) {
             // The typed 50 becomes 70,00 with its two changes. Garments are 100 x 6,50 = 650,00
             // and the order fee is 15,00, which leaves 2.160,00 of the 2.895,00 net for the
             // embroidery, or 21,60 a garment for two positions. With VAT the total is 3.531,90.
             Riga r = logo_line();
             r.punti = 8000;
             r.colori = 3;
             r.quantita = 100;
             r.posizioni = 2;
             r.punt_modo = DigitizingMode::Manuale;
             r.punt_manuale = 50;
             r.n_modifiche = 2;
             r.capi_forniti = true;
             r.descr_capo = " Polo piquet blu ";
             r.prezzo_capo = 6.5;
             q.righe = {r};
             q.avvio_ordine = 15;
         },
         {"2 posizioni per capo", "Comprende 2 prove/modifiche", "€ 70,00", "Polo piquet blu\n", "€ 6,50", "€ 650,00",
          "€ 15,00", "€ 2.895,00", "€ 3.531,90"},
         {"Pari a circa", "Integrazione"}},
        {"free digitizing for the quantity",
         [](Preventivo& q, Impostazioni&) {
             // The threshold is inclusive: 30 garments with free digitizing from 30. Being free
             // wins over spreading the charge, so neither the 35,00 nor a share per garment may
             // appear.
             q.listino.punt_gratis_da = 30;
             q.righe = {logo_line()};
             q.righe[0].punt_addebito = DigitizingCharge::Ripartita;
         },
         {"Omaggio per ordini da 30 pezzi", "€ 528,00", "€ 644,16"},
         {"Si paga una volta sola", "Pari a circa", "€ 35,00"}},
        {"garments without description, one colour, threads from the sheet",
         [](Preventivo& q, Impostazioni&) {
             // The counterpart of the next case: fili_da_scheda decides whether threads are
             // printed, not the presence of entries in fili. The second thread has no brand and
             // must come out as "Blu" without empty parentheses; a single colour takes the
             // singular.
             Riga r = logo_line();
             r.colori = 1;
             r.capi_forniti = true;
             r.fili_da_scheda = true;
             r.fili = {{"Rosso", "Madeira 1147", {200, 0, 0}}, {"Blu", "", {0, 0, 200}}};
             q.righe = {r};
         },
         {"1 colore,", "Fili: Rosso (Madeira 1147), Blu", "Capi forniti da noi"},
         {"1 colori"}},
        {"threads read from the design are not listed",
         [](Preventivo& q, Impostazioni&) {
             q.righe = {logo_line()};
             q.righe[0].fili = {{"Rosso", "Madeira 1147", {200, 0, 0}}};
         },
         {"Ricamo: Logo petto"},
         {"Fili:", "Madeira"}},
        // The band of 30 pieces (10 %) leaves 3,000 stitches at the minimum per position, as
        // the full rate does: the customer got no discount and is not told of one.
        {"a band that changes nothing at the minimum",
         [](Preventivo& q, Impostazioni&) {
             // The amount is 30 x 8,90 = 267,00. The remark has to depend on whether the price
             // really changed, not just on whether the quantity falls in a discount band.
             Riga r = logo_line();
             r.punti = 3000;
             q.righe = {r};
         },
         {"Ricamo: Logo petto", "€ 8,90", "€ 267,00"},
         {"Sconto quantità"}},
        {"a band with a decimal, as the price list states it",
         [](Preventivo& q, Impostazioni&) {
             // Replaces the discount bands with a single one from 10 pieces, which the 30 garments
             // reach. The absent "4%" and "5%" catch a percentage rounded for display. The unit
             // price rises from 17,60 at 10 % to 18,59 at 4,5 %.
             q.listino.sconti = {{10, 4.5}};
             q.righe = {logo_line()};
         },
         {"Sconto quantità 4,5% già applicato", "€ 18,59"},
         {"Sconto quantità 4%", "Sconto quantità 5%"}},
        {"VAT with a decimal, subject, delivery and notes",
         [](Preventivo& q, Impostazioni& s) {
             // The rate needs a decimal comma, so the version with a point is listed as absent.
             // Fixed notes made of spaces count as empty and print no paragraph.
             q.listino.iva = 4.5;
             q.oggetto = "  12 polo con logo sul petto ";
             q.consegna = " 10 giorni lavorativi ";
             q.note = "Colori da confermare.";
             s.note_fisse = "   ";
         },
         {"IVA 4,5%", "Oggetto: 12 polo con logo sul petto\n", "Consegna: 10 giorni lavorativi\n",
          "Colori da confermare."},
         {"IVA 4.5", "I tempi di consegna"}},
        {"plain sheet, no validity, no signature",
         [](Preventivo& q, Impostazioni& s) {
             // The three switches are independent of the footer, which still names the shop when
             // the header is off. Zero days of validity removes the whole line instead of printing
             // the quote's own date.
             s.intestazione = false;
             s.validita_giorni = 0;
             q.firma = false;
         },
         {"PREVENTIVO N. P001", "Ricami Dolomiti di Marta Zanella - P.IVA 01234567890 - Preventivo P001 - pag. 1"},
         {"Via Roma 12", "Valido fino al", "Firma per accettazione", "Data ______"}},
        {"a date that cannot be read",
         [](Preventivo& q, Impostazioni&) { q.data = "7 marzo"; },
         {"Data: 7 marzo", "Valido fino al\n"},
         {"Data: 07"}},
        {"customer without a name, address lines trimmed",
         [](Preventivo& q, Impostazioni&) {
             // A name made of blanks counts as missing and gives "Cliente". The address mixes
             // "\r\n", an empty line and a line of spaces; just the two lines with text may
             // survive, without their outer spaces.
             q.cliente.nome = " \t ";
             q.cliente.indirizzo = "  Via Garibaldi 3 \r\n\n   \n38100 Trento";
             q.cliente.piva_cf = "";
         },
         {"Cliente\n", "Via Garibaldi 3\n", "38100 Trento"},
         {"P.IVA / C.F."}},
    };
    // Quote and settings are made anew on each pass, so a case never sees the changes of the one
    // before. EXPECT lets the remaining texts and cases run after a failure, and the message shows
    // the whole extracted text.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Preventivo q = base_quote();
        Impostazioni s;
        c.change(q, s);
        const Built b = build(q, s);
        for (const auto& t : c.present) EXPECT_NE(b.text.find(t), std::string::npos) << t << "\n" << b.text;
        for (const auto& t : c.absent) EXPECT_EQ(b.text.find(t), std::string::npos) << t << "\n" << b.text;
    }
}

TEST(DocumentoLayout, HeaderBlocksStartAtTheTop) {
    // With the starting company header (name and two lines) the blocks start at
    // 782 - 16 - 2 * 12 - 4 - 28 = 710; a plain sheet starts them at 782.
    for (const bool intestazione : {true, false}) {
        SCOPED_TRACE(intestazione);
        Impostazioni s;
        s.intestazione = intestazione;
        const Built b = build(base_quote(), s);
        ASSERT_EQ(b.pages.size(), 1u);
        const auto& page = b.pages[0];
        // The other heights are written as distances from this value, so one table serves both
        // layouts.
        const double top = intestazione ? 710 : 782;

        const TextDraw* number = pdf_check::find_text(page, "PREVENTIVO N. P001");
        ASSERT_NE(number, nullptr);
        EXPECT_TRUE(number->bold);
        EXPECT_EQ(number->size, 13);
        EXPECT_EQ(number->y, top);
        // The number is right-aligned: its left edge is 545 less the measured width. Coordinates
        // are printed with two decimals and can be off by up to 0.005, hence the tolerance of
        // 0.006.
        EXPECT_NEAR(number->x, 545 - text_width("PREVENTIVO N. P001", true, 13), 0.006);
        const struct {
            const char* text;
            double y;
        } blocks[] = {{"Data: 07/03/2025", top - 16},
                      {"Valido fino al 06/04/2025", top - 29},
                      {"Spett.le", top},
                      {"Rossi & Figli", top - 14},
                      {"Descrizione", top - 58}};
        for (const auto& e : blocks) {
            const TextDraw* d = pdf_check::find_text(page, lit(e.text));
            ASSERT_NE(d, nullptr) << e.text;
            EXPECT_EQ(d->y, e.y) << e.text;
        }
        // Comparing with the flag tests both directions in one line: the name and the rule at 738,
        // which is 710 + 28, must be there with the header and be gone without it.
        EXPECT_EQ(pdf_check::find_text(page, "Ricami Dolomiti di Marta Zanella") != nullptr, intestazione);
        EXPECT_EQ(b.streams[0].find("1.20 w 50.00 738.00 m 545.00 738.00 l S") != std::string::npos, intestazione);
        EXPECT_NE(b.streams[0].find(fmt::format("rg 50.00 {:.2f} 495.00 20.00 re f", top - 64)), std::string::npos);
    }
}

// Walks down one page from the subject to the total. Most heights are taken relative to the
// element above, so a failure points at the gap that changed rather than at everything below it.
TEST(DocumentoLayout, SubjectRowsAndTotals) {
    Preventivo q = base_quote();
    q.oggetto =
        "Ricamo del logo sul petto di dodici polo e della scritta sulla schiena delle giacche a vento "
        "per la squadra";
    q.righe = {logo_line()};
    const Built b = build(q);
    const auto& page = b.pages[0];

    // The subject wraps at 495 points: the first line bold, the rest regular, 14 points apart,
    // starting 58 points under the top of the blocks (710).
    const auto subject = wrap_text("Oggetto: " + q.oggetto, true, 10.5f, 495);
    // The asserts below index two lines, so the wrapping must be certain first. The text is
    // wrapped with the bold font because its first line is drawn bold, although the second is not.
    ASSERT_EQ(subject.size(), 2u);
    const TextDraw* s1 = pdf_check::find_text(page, subject[0]);
    const TextDraw* s2 = pdf_check::find_text(page, subject[1]);
    ASSERT_TRUE(s1 && s2);
    EXPECT_TRUE(s1->bold);
    EXPECT_FALSE(s2->bold);
    EXPECT_EQ(s1->y, 652);
    EXPECT_EQ(s2->y, 638);
    const TextDraw* header = pdf_check::find_text(page, "Descrizione");
    ASSERT_NE(header, nullptr);
    // Without a subject the table header would stand at 652, as in the test above. Two subject
    // lines push it down by 2 x 14 points and a further gap of 8: 652 - 28 - 8 = 616.
    EXPECT_EQ(header->y, 616);

    const TextDraw* title = pdf_check::find_text(page, "Ricamo: Logo petto");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->x, 56);
    // Right edges of the three numeric columns: quantity 390, unit price 490, amount 539. The last
    // is 6 points inside the table's edge at 545, just as the titles at 56 are 6 points inside the
    // left edge at 50.
    const struct {
        const char* text;
        bool bold;
        double end;
    } figures[] = {{"30", false, 390}, {"€ 17,60", false, 490}, {"€ 528,00", true, 539}};
    for (const auto& f : figures) {
        const TextDraw* d = pdf_check::find_text(page, lit(f.text));
        ASSERT_NE(d, nullptr) << f.text;
        EXPECT_EQ(d->y, title->y) << f.text;
        EXPECT_EQ(d->bold, f.bold) << f.text;
        EXPECT_NEAR(d->x, f.end - text_width(f.text, f.bold, 10), 0.006) << f.text;
    }
    const TextDraw* detail = pdf_check::find_text(page, "12.000 punti, 5 colori, 90 x 60 mm, 1 posizione per capo");
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->x, 62);
    EXPECT_EQ(detail->y, title->y - 13);
    EXPECT_EQ(detail->size, 8.5);
    EXPECT_EQ(title->y, header->y - 26);
    // Four detail lines 11 points apart, then 8 points to the next row's title.
    const TextDraw* discount = pdf_check::find_text(page, lit("Sconto quantità 10% già applicato"));
    const TextDraw* next = pdf_check::find_text(page, "Puntatura \\(preparazione del disegno per la macchina\\)");
    ASSERT_TRUE(discount && next);
    // Traced from the title at 590: the first detail is at 577, the discount at 566 and the next
    // title at 547. The separating line checked below lies 10 points over that title, at 557.
    EXPECT_EQ(discount->y, title->y - 13 - 11);
    EXPECT_EQ(next->y, discount->y - 11 - 8);
    EXPECT_NE(b.streams[0].find(fmt::format("0.40 w 50.00 {0:.2f} m 545.00 {0:.2f} l S", next->y + 10)),
              std::string::npos);

    // The totals are tied to the VAT baseline rather than to fixed heights, so they can move with
    // the rows above. The shaded band begins 6 points under the baseline of TOTALE, which is why
    // its lower edge is 20 + 6 = 26 points below the VAT line.
    const TextDraw* vat = pdf_check::find_text(page, "IVA 22%");
    const TextDraw* total = pdf_check::find_text(page, "TOTALE");
    const TextDraw* imponibile = pdf_check::find_text(page, "Imponibile");
    ASSERT_TRUE(vat && total && imponibile);
    EXPECT_EQ(imponibile->y, vat->y + 15);
    EXPECT_EQ(total->y, vat->y - 20);
    EXPECT_TRUE(total->bold);
    EXPECT_EQ(total->colour, "0.100 0.310 0.540");
    EXPECT_NE(b.streams[0].find(fmt::format("0.910 0.930 0.960 rg 372.00 {:.2f} 173.00 22.00 re f", vat->y - 26)),
              std::string::npos);
}

TEST(DocumentoLayout, LargeAmountsStayClearOfTheUnitPrice) {
    // The amounts come from 2000 x 149,40 and 300 x 15,80. At the full size of 10 such widths
    // would reach back towards the unit price that ends at 490, so both have to be set smaller.
    Preventivo q = base_quote();
    Riga big = logo_line();
    big.punti = 40000;
    big.colori = 9;
    big.quantita = 2000;
    big.posizioni = 3;
    Riga thousands = logo_line();
    thousands.quantita = 300;
    q.righe = {big, thousands};
    const Built b = build(q);
    const auto& page = b.pages[0];
    const struct {
        const char* amount;
        bool smaller;
    } cases[] = {{"€ 298.800,00", true}, {"€ 4.740,00", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.amount);
        const TextDraw* d = pdf_check::find_text(page, lit(c.amount));
        ASSERT_NE(d, nullptr);
        EXPECT_TRUE(d->bold);
        EXPECT_EQ(d->size < 10, c.smaller);
        // Measured at the size found on the page, not at 10: a smaller amount must still end at
        // 539, so its left edge has to be worked out again after the reduction.
        const float width = text_width(c.amount, true, static_cast<float>(d->size));
        EXPECT_NEAR(d->x + width, 539, 0.01);
        EXPECT_GE(d->x, 490);
    }
    EXPECT_NE(b.text.find("€ 298.800,00"), std::string::npos);
}

// FNV-1a over every byte: a short fingerprint of a whole document.
std::uint64_t fingerprint(const std::string& bytes) {
    // The result depends on the order of the bytes as well as their values, and the multiplication
    // wraps modulo 2^64, which is well defined for unsigned integers. An empty string returns this
    // start value.
    std::uint64_t h = 14695981039346656037ull;
    for (const char c : bytes) {
        // Without the cast, a byte from 0x80 up, such as the euro sign's, would be sign-extended
        // where char is signed and flip the upper bits too, giving another fingerprint on such
        // platforms.
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ull;
    }
    return h;
}

// Garments at € 45,03 a piece on the logo line.
Riga with_garments(Riga r, std::uint32_t quantity, double price) {
    // The quantity counts for both rows that the line produces, embroidery and garments, so a
    // caller's expected garment amount is quantity x price: 20 x 45,03 = 900,60. The line is taken
    // by value, so the caller's own copy stays as it was.
    r.quantita = quantity;
    r.capi_forniti = true;
    r.descr_capo = "Polo piquet blu";
    r.prezzo_capo = price;
    return r;
}

// Pins the complete output, including parts no other test looks at, so even a wanted layout change
// fails here and needs new figures. It also requires the builder to be deterministic: a clock time
// or random identifier in the PDF would change the fingerprint from run to run.
TEST(DocumentoLayout, DocumentsWithoutCrowdedAmountsOrLongNamesKeepEveryByte) {
    // Fingerprints taken from documents written before amounts of four digits and long
    // customer names were set apart. None of these documents has either case, so each must
    // come out exactly as it did then.
    struct Case {
        const char* name;
        std::function<void(Preventivo&, Impostazioni&)> change;
        std::size_t size;
        std::uint64_t fnv;
    };
    const std::vector<Case> cases = {
        {"no line", [](Preventivo&, Impostazioni&) {}, 3044, 0x9e91278b0fc1cf5bull},
        {"amounts of up to three digits, address, subject and notes",
         [](Preventivo& q, Impostazioni&) {
             Riga stitches;
             stitches.nome = "Scritta schiena";
             stitches.punti = 3000;
             stitches.colori = 2;
             stitches.quantita = 2;
             stitches.supplementi = {"Cappello", "Filo speciale"};
             stitches.punt_modo = DigitizingMode::APunti;
             stitches.n_modifiche = 1;
             stitches.punt_addebito = DigitizingCharge::Ripartita;
             q.righe = {logo_line(), with_garments(logo_line(), 20, 45.03), stitches};
             q.cliente.indirizzo = "Via Garibaldi 3\n38100 Trento";
             q.oggetto = "Polo per la squadra";
             q.consegna = "entro tre settimane";
             q.note = "Prova di ricamo su un capo prima della produzione.";
             q.avvio_ordine = 15;
         },
         7514, 0x7df3fff1d6278cf2ull},
        {"amounts of five and six digits, set smaller since they were written",
         [](Preventivo& q, Impostazioni&) {
             // 2000 garments bring the embroidery to 298.800,00, the same amount as in the test
             // above, so this entry pins the bytes of a reduced font size as well.
             Riga big = with_garments(logo_line(), 2000, 45.03);
             big.punti = 40000;
             big.colori = 9;
             big.posizioni = 3;
             q.righe = {big};
         },
         4472, 0x4709c3de5ee135faull},
        {"plain sheet, a name that fits beside the quote number, three pages",
         [](Preventivo& q, Impostazioni& s) {
             s.intestazione = false;
             s.validita_giorni = 0;
             q.firma = false;
             q.cliente.nome = "Associazione Sportiva Dilettantistica Aurora";
             // The even indices get a garment row, six of the eleven, so rows of different heights
             // meet the page breaks. Amounts stay at three digits (528,00 and 30 x 6,50 = 195,00)
             // and keep their full size.
             for (int i = 0; i < 11; ++i) {
                 Riga r = logo_line();
                 r.nome = "Logo " + std::to_string(i + 1);
                 r.fili_da_scheda = true;
                 r.fili = {{"Rosso", "Madeira 1147", {200, 0, 0}}};
                 q.righe.push_back(i % 2 == 0 ? with_garments(r, 30, 6.5) : r);
             }
         },
         17798, 0x11381e52e5384e39ull},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Preventivo q = base_quote();
        Impostazioni s;
        c.change(q, s);
        const Built b = build(q, s);
        // Size and fingerprint are separate hints: a different size means text or operators were
        // added or dropped, the same size with another fingerprint means values changed in place.
        // The message prints the new fingerprint in the hexadecimal form of the table.
        EXPECT_EQ(b.pdf.size(), c.size);
        EXPECT_EQ(fingerprint(b.pdf), c.fnv) << std::hex << fingerprint(b.pdf);
    }
}

TEST(DocumentoLayout, AmountsKeepFourPointsFromTheUnitPrice) {
    // Garments at € 45,03 a piece, so that the amounts have three to six digits before the
    // comma; 40 pieces make the row that read "€ 45,03€ 1.801,20".
    const struct {
        // The column leaves 539 - 490 - 4 = 45 points for an amount at full size. Three digits
        // before the comma fit, four do not, so the reduction begins between 900,60 and 1.801,20.
        // The single garment at 9.999,99 makes unit price and amount read the same.
        std::uint32_t quantity;
        double price;
        const char* amount;
        bool smaller;
    } cases[] = {
        {20, 45.03, "€ 900,60", false},    {40, 45.03, "€ 1.801,20", true},     {1, 9999.99, "€ 9.999,99", true},
        {250, 45.03, "€ 11.257,50", true}, {3000, 45.03, "€ 135.090,00", true},
    };
    Preventivo garments = base_quote();
    for (const auto& c : cases) garments.righe.push_back(with_garments(logo_line(), c.quantity, c.price));
    // A minimum top-up has no unit price beside it, so four digits keep the full size.
    Preventivo topup = base_quote();
    // One garment without digitizing costs 19,40, so a minimum of 2.000 gives a top-up of
    // 1.980,60: four digits in a row whose unit price column is empty.
    Riga small = logo_line();
    small.quantita = 1;
    small.punt_modo = DigitizingMode::Nessuna;
    topup.righe = {small};
    topup.listino.minimo_ordine = 2000;

    // Pointers avoid copying the quotes and let the body recognise the top-up quote by its
    // address.
    for (const Preventivo* q : {&garments, &topup}) {
        const Built b = build(*q);
        for (std::size_t k = 0; k < b.pages.size(); ++k) {
            SCOPED_TRACE(k);
            const auto& page = b.pages[k];
            // Comparing with an empty list instead of testing empty() makes gtest print the
            // offending texts on failure.
            EXPECT_EQ(pdf_check::overlapping_texts(page, 4), std::vector<std::string>{});
            // Every unit price, wherever it is, and the amount on its baseline.
            for (const auto& price : page) {
                // Unit prices are recognised by their look: regular weight, a leading euro sign
                // (byte 0x80 in the PDF's encoding) and a right edge at 490. Their amounts are
                // bold, end at 539 and share the baseline exactly, since both heights are read
                // from printed numbers.
                if (price.bold || !price.literal.starts_with("\x80") || std::abs(pdf_check::end_of(price) - 490) > 0.01)
                    continue;
                const auto amount = std::find_if(page.begin(), page.end(), [&](const TextDraw& d) {
                    return d.bold && d.y == price.y && std::abs(pdf_check::end_of(d) - 539) < 0.01;
                });
                ASSERT_NE(amount, page.end()) << price.literal;
                EXPECT_GE(amount->x - pdf_check::end_of(price), 4 - 0.01) << amount->literal;
            }
        }
        if (q == &topup) {
            const TextDraw* d = pdf_check::find_text(b.pages[0], lit("€ 1.980,60"));
            ASSERT_NE(d, nullptr) << b.text;
            EXPECT_EQ(d->size, 10);
        }
    }

    const Built b = build(garments);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.amount);
        // The amount, not a unit price of the same figures.
        const TextDraw* d = nullptr;
        // Pages are searched in order and the first bold match is kept. Weight is what separates
        // the two texts "€ 9.999,99" of the one-garment row.
        for (const auto& page : b.pages)
            for (const auto& t : page)
                if (!d && t.bold && t.literal == lit(c.amount)) d = &t;
        ASSERT_NE(d, nullptr);
        EXPECT_NEAR(pdf_check::end_of(*d), 539, 0.01);
        if (!c.smaller) {
            EXPECT_EQ(d->size, 10);
            continue;
        }
        // Smaller, but only as far as the gap needs: a tenth of a point more would close it.
        EXPECT_LT(d->size, 10);
        // Sizes go in steps of 0.1, and the largest step that keeps the gap is wanted. The text is
        // therefore measured one step bigger, where fewer than 4 points must remain between its
        // left edge and 490.
        EXPECT_LT(539 - text_width(c.amount, true, static_cast<float>(d->size + 0.1)) - 490, 4);
    }
}

// A name gives way in stages: full size 11.5, then one line reduced down to 10, then several lines
// at 10. Only a single word too wide for the room goes below 10, because it has no space to break
// at.
TEST(DocumentoLayout, LongCustomerNamesStayClearOfTheQuoteNumber) {
    const std::string ninety =
        "Associazione Sportiva Dilettantistica Gruppo Escursionisti Val di Fiemme e Fassa, dal 1921";
    // Guards the label of the cases below. The name is plain ASCII, so its bytes equal its
    // characters.
    ASSERT_EQ(ninety.size(), 90u);
    const struct {
        const char* label;
        std::string name;
        bool intestazione;
        std::size_t lines;
        double least_size;
        double most_size;
    } cases[] = {
        {"short", "Rossi & Figli", true, 1, 11.5, 11.5},
        {"a little too long", "Associazione Culturale e Ricreativa Amici della Montagna di Predazzo", true, 1, 10,
         11.4},
        {"ninety characters", ninety, true, 2, 10, 10},
        {"ninety characters on a plain sheet", ninety, false, 2, 10, 10},
        {"longer still", ninety + " - Sezione giovanile, scuola di sci di fondo e di arrampicata sportiva", true, 3, 10,
         10},
        {"one word wider than the room", std::string(3, 'W') + std::string(60, 'm'), true, 1, 1, 9.9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Preventivo q = base_quote();
        // Outer spaces are added here while the comparison further down uses the bare name, which
        // proves the trimming for each case as well.
        q.cliente.nome = "  " + c.name + " ";
        q.cliente.indirizzo = "Via Roma 12\n38033 Cavalese (TN)";
        q.oggetto = "Divise per la stagione";
        q.righe = {logo_line()};
        Impostazioni s;
        s.intestazione = c.intestazione;
        const Built b = build(q, s);
        const auto& page = b.pages[0];
        EXPECT_EQ(pdf_check::overlapping_texts(page, 4), std::vector<std::string>{});

        // The lines on the right are right-aligned, so their left edges differ and the widest one
        // sets the room for the name. Starting at 545, the loop keeps the smallest x.
        double block_left = 545;
        for (const char* line : {"PREVENTIVO N. P001", "Data: 07/03/2025", "Valido fino al 06/04/2025"}) {
            const TextDraw* d = pdf_check::find_text(page, line);
            ASSERT_NE(d, nullptr) << line;
            block_left = std::min(block_left, d->x);
        }
        // The name's lines are the bold texts between "Spett.le" and the address.
        const auto spett =
            std::find_if(page.begin(), page.end(), [](const TextDraw& d) { return d.literal == "Spett.le"; });
        ASSERT_NE(spett, page.end());
        // Relies on the drawing order: "Spett.le", then the bold name lines, then the regular
        // address, which ends the loop. The count is asserted before the first and last elements
        // are used.
        std::vector<TextDraw> name_lines;
        for (auto it = spett + 1; it != page.end() && it->bold; ++it) name_lines.push_back(*it);
        ASSERT_EQ(name_lines.size(), c.lines);
        std::string joined;
        for (std::size_t i = 0; i < name_lines.size(); ++i) {
            const TextDraw& d = name_lines[i];
            // Wrapping drops the space at each break, so one is put back between lines. The joined
            // text must equal the name: nothing cut, repeated or reordered.
            joined += (i > 0 ? " " : "") + pdf_check::utf8_of(d.literal);
            EXPECT_EQ(d.x, 50);
            EXPECT_EQ(d.y, spett->y - 14 - 13 * static_cast<double>(i));
            EXPECT_EQ(d.size, name_lines[0].size);
            EXPECT_GE(d.size, c.least_size);
            EXPECT_LE(d.size, c.most_size);
            EXPECT_LE(pdf_check::end_of(d), block_left - 10 + 0.01) << d.literal;
        }
        EXPECT_EQ(joined, c.name);
        // What follows moves down with the name.
        const TextDraw* address = pdf_check::find_text(page, "Via Roma 12");
        ASSERT_NE(address, nullptr);
        EXPECT_EQ(address->y, name_lines.back().y - 13);
        const TextDraw* subject = pdf_check::find_text(page, "Oggetto: Divise per la stagione");
        const TextDraw* piva = pdf_check::find_text(page, "P.IVA / C.F. IT01234567890");
        ASSERT_TRUE(subject && piva);
        EXPECT_EQ(piva->y, address->y - 24);
        // The subject starts 14 points under whichever reaches lower: the customer block, or a
        // fixed 44 points under its top. For the short name with the header that is min(659 - 12,
        // 710 - 44) - 14 = 633; without an address the fixed limit would win and give 652.
        EXPECT_EQ(subject->y, std::min(piva->y - 12, spett->y - 44) - 14);
    }
}

TEST(DocumentoLayout, LongQuoteRunsOverThreePages) {
    Preventivo q = base_quote();
    q.oggetto = "Divise complete per la squadra";
    for (int i = 0; i < 11; ++i) {
        Riga r = logo_line();
        r.nome = "Logo " + std::to_string(i + 1);
        r.supplementi = {"Cappello"};
        r.fili_da_scheda = true;
        r.fili = {{"Rosso", "Madeira 1147", {200, 0, 0}}};
        // Alternate rows carry garments, so blocks of unequal height come up against the page
        // ends.
        r.capi_forniti = i % 2 == 0;
        q.righe.push_back(r);
    }
    q.note = std::string(60, 'x') + "\n" + "Note lunghe che continuano per più righe.";
    const Built b = build(q);
    ASSERT_EQ(b.pages.size(), 3u);
    for (std::size_t k = 0; k < b.pages.size(); ++k) {
        SCOPED_TRACE(k);
        const auto& page = b.pages[k];
        const std::string footer =
            fmt::format("Ricami Dolomiti di Marta Zanella - P.IVA 01234567890 - Preventivo P001 - pag. {}", k + 1);
        const TextDraw* f = pdf_check::find_text(page, footer);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->x, 50);
        EXPECT_EQ(f->y, 32);
        EXPECT_NE(b.streams[k].find("0.910 0.930 0.960 RG 0.50 w 50.00 45.00 m 545.00 45.00 l S"), std::string::npos);
        EXPECT_NE(b.text.find(footer), std::string::npos);
        for (const auto& d : page) {
            // Compares addresses, not texts: d and f refer to elements of the same page, so
            // exactly the footer at 32 is exempted and everything else must stay over the limit of
            // 70.
            if (&d != f) {
                EXPECT_GT(d.y, 70) << d.literal;
            }
        }
        if (k > 0) {
            // Later pages open with the table header band and nothing of the company header.
            EXPECT_TRUE(b.streams[k].starts_with("0.100 0.310 0.540 rg 50.00 776.00 495.00 20.00 re f\n"));
            EXPECT_EQ(page.front().literal, "Descrizione");
            EXPECT_EQ(page.front().y, 782);
            EXPECT_EQ(pdf_check::find_text(page, "Ricami Dolomiti di Marta Zanella"), nullptr);
            EXPECT_EQ(pdf_check::find_text(page, "Spett.le"), nullptr);
        }
    }
    EXPECT_NE(pdf_check::find_text(b.pages[2], "Firma per accettazione"), nullptr);
}

TEST(DocumentoLayout, BlocksMoveToANewPageWhenTheyDoNotFit) {
    // Subject lines (14 points each, never broken) push the table down to a known height:
    // the first row or the totals start at 690 - 14 n, or 7 points higher with one address line.
    const struct {
        // For the third pair, 690 - 14 x 33 = 228, less 75 is 153, and 153 - 70 = 83 still clears
        // the limit of 70; one more subject line gives 69 and moves the signature. With an
        // address, 40 lines put the row at 130 - 7 = 123, and 123 - 43 = 80 fits, while 109 - 43 =
        // 66 does not. After a break content starts at 756, hence 750, 756 and 730.
        int subject_lines;
        bool address;
        bool line;
        const char* probe;
        std::size_t page;
        double y;  // where the probe lands
    } cases[] = {
        // Totals need 80 points above the limit: 158 - 80 fits, 144 - 80 does not.
        {38, false, false, "Imponibile", 0, 158 - 6},
        {39, false, false, "Imponibile", 1, 750},
        // An embroidery row with two detail lines needs 11 * 2 + 13 + 8 = 43 points.
        {40, true, true, "Ricamo: Logo petto", 0, 123},
        {41, true, true, "Ricamo: Logo petto", 1, 756},
        // The signature needs 70 points; it comes 75 points under the top of the totals.
        {33, false, false, "Data ______________", 0, 228 - 75 - 26},
        {34, false, false, "Data ______________", 1, 730},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(fmt::format("{} {}", c.probe, c.subject_lines));
        Preventivo q = base_quote();
        // Explicit line breaks fix the number of subject lines whatever their width. The break
        // after the last one must not count as another line, or the heights in the table would be
        // 14 points off.
        for (int i = 0; i < c.subject_lines; ++i) q.oggetto += fmt::format("riga {}\n", i + 1);
        if (c.address) q.cliente.indirizzo = "Via Garibaldi 3";
        if (c.line) q.righe = {logo_line()};
        Impostazioni s;
        // Without the header the blocks start at 782, which the sums above assume, and clearing
        // the fixed notes keeps their default paragraph from taking up height.
        s.intestazione = false;
        s.note_fisse.clear();
        const Built b = build(q, s);
        // Stops before the page is indexed: a block that failed to move would leave too few pages.
        ASSERT_GT(b.pages.size(), c.page);
        const TextDraw* d = pdf_check::find_text(b.pages[c.page], c.probe);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->y, c.y);
    }
}

TEST(DocumentoLayout, NotesContinueOnANewPage) {
    Preventivo q = base_quote();
    // With one address line the last note of page 1 lands at 91, where the next one
    // (78.5) would still be above the bottom limit but without its 14 points to spare.
    q.cliente.indirizzo = "Via Garibaldi 3";
    // Numbered lines, so that a note lost, doubled or out of order at the page break can be told
    // from the text alone.
    for (int i = 1; i <= 70; ++i) q.note += fmt::format("Riga di nota numero {}\n", i);
    Impostazioni s;
    s.intestazione = false;
    const Built b = build(q, s);
    ASSERT_EQ(b.pages.size(), 2u);

    // A note line is drawn only with 14 points to spare above the bottom limit of 70.
    std::vector<const TextDraw*> notes[2];
    for (std::size_t k = 0; k < 2; ++k)
        for (const auto& d : b.pages[k])
            if (d.literal.starts_with("Riga di nota")) notes[k].push_back(&d);
    ASSERT_FALSE(notes[0].empty());
    ASSERT_FALSE(notes[1].empty());
    // The total shows that no line was lost, and the number of the first note on page 2 that the
    // sequence goes straight on. On page 1 the last note fits because 91 - 14 = 77, while the next
    // would give 78.5 - 14 = 64.5, under 70.
    EXPECT_EQ(notes[0].size() + notes[1].size(), 70u);
    EXPECT_GE(notes[0].back()->y - 14, 70);
    EXPECT_LT(notes[0].back()->y - 12.5 - 14, 70);
    EXPECT_EQ(notes[1].front()->y, 756);
    EXPECT_EQ(notes[1].front()->literal, fmt::format("Riga di nota numero {}", notes[0].size() + 1));
    EXPECT_EQ(notes[0].back()->y, 91);
    // The fixed notes follow as their own paragraph, 4 points further down.
    const TextDraw* fixed_notes = pdf_check::find_text(b.pages[1], lit(s.note_fisse));
    // Found by its whole text, so the default fixed notes must fit on a single line.
    ASSERT_NE(fixed_notes, nullptr);
    EXPECT_EQ(fixed_notes->y, notes[1].back()->y - 12.5 - 4);
    EXPECT_NE(b.text.find("Riga di nota numero 70\nPrezzi IVA esclusa"), std::string::npos);
}

// In the customer's name whatever is not a letter or digit becomes "_", one for one ("Rossi &
// Figli" gets three in a row), and underscores at the ends go; if nothing remains, the separator
// goes too. Letters of other scripts are kept. In the cut name ending in "abc", the 30th character
// is the full stop, which turns into a trailing underscore and is dropped. The quote number is
// treated more lightly: slashes are replaced, while dots, spaces and hyphens stay.
TEST(DocumentoFiles, FileName) {
    const struct {
        const char* numero;
        const char* cliente;
        const char* expected;
    } cases[] = {
        {"P001", "Rossi & Figli", "Preventivo_P001_Rossi___Figli.pdf"},
        {"P001", "  Bar-Caffè L'Ève!  ", "Preventivo_P001_Bar_Caffè_L_Ève.pdf"},
        {"P001", "&&& --- !!!", "Preventivo_P001.pdf"},
        {"P001", "", "Preventivo_P001.pdf"},
        {"P001", "Αθήνα 北京 2024", "Preventivo_P001_Αθήνα_北京_2024.pdf"},
        // The first 30 characters count, not bytes: the cut falls after "è" at 30.
        {"P001", "abcdefghijklmnopqrstuvwxyzabcèXYZ", "Preventivo_P001_abcdefghijklmnopqrstuvwxyzabcè.pdf"},
        {"P001", "abcdefghijklmnopqrstuvwxyzabc.Fine", "Preventivo_P001_abcdefghijklmnopqrstuvwxyzabc.pdf"},
        {"P 2025-7", "Ditta", "Preventivo_P 2025-7_Ditta.pdf"},
        {"../../etc/P1", "Ditta", "Preventivo_.._.._etc_P1_Ditta.pdf"},
    };
    for (const auto& c : cases) {
        Preventivo q;
        q.numero = c.numero;
        q.cliente.nome = c.cliente;
        EXPECT_EQ(quote_pdf_file_name(q), c.expected) << c.cliente;
    }
}

TEST(DocumentoFiles, WritesIntoTheFolderReplacingAnEarlierFile) {
    testing_support::TempDir dir;
    const Impostazioni s;
    Preventivo q = base_quote();
    // The slash would lead out of the target folder if it reached the path unchanged.
    q.numero = "../P001";
    q.righe = {logo_line()};
    // The earlier file is far longer than the new quote, so leftover bytes at its end would show
    // if it were overwritten without being cut. The comparison with a second build also needs
    // equal input to give equal bytes.
    testing_support::write_file(dir / "a" / "b" / "PDF" / "Preventivo_.._P001_Rossi___Figli.pdf",
                                std::string(100000, 'x'));

    const auto written = write_quote_pdf(q, s, dir / "a" / "b" / "PDF");
    ASSERT_TRUE(written.has_value()) << written.error();
    EXPECT_EQ(*written, dir / "a" / "b" / "PDF" / "Preventivo_.._P001_Rossi___Figli.pdf");
    EXPECT_EQ(testing_support::read_file(*written), build_quote_pdf(q, s));
}

TEST(DocumentoFiles, FailuresCarryTheSystemError) {
    testing_support::TempDir dir;
    testing_support::write_file(dir / "file", "x");
    // A directory that bears the very name of the PDF makes the folder step succeed and the
    // writing fail, while the plain file above, used as a parent folder, makes the folder step
    // fail. The directory name must therefore follow quote_pdf_file_name().
    std::filesystem::create_directories(dir / "PDF" / "Preventivo_P001_Rossi___Figli.pdf");
    const struct {
        std::filesystem::path folder;
        const char* expected;
    } cases[] = {
        {dir / "file" / "PDF", "Non riesco a creare la cartella dei PDF (Not a directory)."},
        {dir / "PDF", "Non riesco a scrivere il PDF (Is a directory). Forse e' aperto in un altro programma?"},
    };
    for (const auto& c : cases) {
        const auto written = write_quote_pdf(base_quote(), Impostazioni{}, c.folder);
        ASSERT_FALSE(written.has_value());
        // The words in parentheses are the operating system's own, here as Linux gives them in
        // English.
        EXPECT_EQ(written.error(), c.expected);
    }
}

// The starting header is an example: no document built with the settings the program hands its
// documents prints any of it, and each footer then says only what the page is. A shop's own
// header goes through untouched.
TEST(DocumentHeader, TheStartingExampleReachesNoDocumentAShopsOwnHeaderEveryOne) {
    Preventivo q = base_quote();
    // base_quote() gives the customer a number that contains 01234567890, one of the example texts
    // that must not appear; left as it was, the search would find the customer's number instead of
    // the header's.
    q.cliente.piva_cf = "IT00159560366";
    q.righe = {logo_line()};
    DesignBuilder square("DST");
    // Stitches are relative moves in tenths of a millimetre: four sides of 20 mm that return to
    // the start, enough for the two sheets that draw the design.
    for (const auto& [dx, dy] : {std::pair{200, 0}, {0, 200}, {-200, 0}, {0, -200}}) square.stitch(dx, dy);
    const Design design = square.finish();
    const std::vector<const Design*> designs{&design};
    const Lavoro job{"P001", "2025-03-20", JobState::DaFare, 0, ""};
    const Macchina machine;
    struct Document {
        const char* name;
        // The three builders take different arguments, so lambdas bring them to one signature.
        // They capture the quote, job, machine and designs by reference, and designs itself holds
        // a pointer to the local design, so those locals must outlive the list.
        std::function<std::string(const Impostazioni&)> build;
        const char* footer;
    };
    const std::vector<Document> documents = {
        {"quote", [&](const Impostazioni& s) { return build_quote_pdf(q, s); }, "Preventivo P001 - pag. 1"},
        {"approval sheet", [&](const Impostazioni& s) { return build_approval_pdf(q, s, designs); },
         "Foglio di approvazione P001 - pag. 1"},
        {"work order", [&](const Impostazioni& s) { return build_work_order_pdf(q, job, machine, s, designs); },
         "Foglio di lavoro P001 - pag. 1"},
    };
    Impostazioni own;
    own.ditta = {"Ricami Bianchi", "Via Verdi 3\n20121 Milano (MI)", "Ricami Bianchi - P.IVA 00159560366"};
    // Settings with the shop's own header must come back equal in every field, not just in the
    // header.
    EXPECT_EQ(settings_for_documents(own), own);

    for (const Document& d : documents) {
        SCOPED_TRACE(d.name);
        const std::string plain = pdf_check::checked_text(d.build(settings_for_documents(Impostazioni{})));
        for (const char* example :
             {"Ricami Dolomiti", "Marta Zanella", "Via Roma 12", "Trento", "0461", "ricamidolomiti", "01234567890"})
            EXPECT_EQ(plain.find(example), std::string::npos) << example << "\n" << plain;
        const std::size_t footer = plain.find(d.footer);
        ASSERT_NE(footer, std::string::npos) << plain;
        // Without a header of its own the footer must start directly with the document's name,
        // with no leftover " - " before it. The test for 0 comes first because footer - 1 would
        // otherwise wrap around and read outside the string.
        EXPECT_TRUE(footer == 0 || plain[footer - 1] == '\n') << "the footer begins with the page's name\n" << plain;

        const std::string with_own = pdf_check::checked_text(d.build(settings_for_documents(own)));
        for (const std::string expected :
             {std::string("Ricami Bianchi\n"), std::string("Via Verdi 3"), std::string("20121 Milano (MI)"),
              "Ricami Bianchi - P.IVA 00159560366 - " + std::string(d.footer)})
            EXPECT_NE(with_own.find(expected), std::string::npos) << expected << "\n" << with_own;
    }
}

}  // namespace
