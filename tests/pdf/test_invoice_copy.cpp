// The courtesy copy of an invoice: a clean PDF whose texts read back, on as many pages as
// its lines need.

#include <gtest/gtest.h>

#include "invoicing/invoicing_support.hpp"
#include "pdf/invoice_copy.hpp"
#include "pdf/pdf_check.hpp"

namespace {

using namespace invoicing_support;

// Drafts an invoice from one quote and stamps it with a number and a fixed date, so the tests can
// expect literal texts: `seq` 1 and 2026-03-10 read back as "Fattura n. 1/2026 del 10/03/2026".
Fattura issued_for(const Preventivo& q, const DatiNegozio& s, const DatiCliente& c, std::uint32_t seq = 1) {
    Fattura f = draft_from_quotes(std::vector<Preventivo>{q}, s, c).value();
    stamp_issue(f, seq, "2026-03-10");
    return f;
}

TEST(InvoicePdf, ShowsShopCustomerLinesVatPaymentAndTheCourtesyMark) {
    const Fattura f = issued_for(accepted_quote("P001"), shop(), company());
    const std::string pdf = build_invoice_pdf(f);
    ASSERT_TRUE(pdf_check::well_formed(pdf));
    const std::string text = pdf_check::checked_text(pdf);
    // The amounts hang together: 22% of 563,00 is 123,86, and the two add up to 686,86. The due
    // date counts 30 days from 10 March, which is 9 April, then moves to the end of that month.
    for (const char* piece : {"Fattura n. 1/2026 del 10/03/2026", "Ricami Dolomiti di Marta Zanella",
                              "P.IVA 01234567897", "REA TN-123456", "Regime fiscale: Ordinario (RF01)",
                              "Bar Sport S.r.l.", "P.IVA IT12345678903", "Codice destinatario M5UXCR1",
                              "Ricamo: Logo petto (12.000 punti, 5 colori)", "€ 17,60", "€ 528,00", "IVA 22%",
                              "€ 563,00", "€ 123,86", "TOTALE", "€ 686,86",
                              "Pagamento: Bonifico bancario a 30 giorni fine mese - scadenza 30/04/2026",
                              "IBAN IT60X0542811101000000123456", "Copia di cortesia della fattura elettronica",
                              "Fattura 1/2026 - pag. 1"})
        EXPECT_NE(text.find(piece), std::string::npos) << piece << "\n" << text;
    // Spaces, dots and the slash of the number turn into underscores, but the final dot of
    // "S.r.l." leaves none before the extension.
    EXPECT_EQ(invoice_pdf_file_name(f), "Fattura_1_2026_Bar_Sport_S_r_l.pdf");
}

TEST(InvoicePdf, SaysStampDutySplitPaymentAndTheRuleOfLinesWithoutVat) {
    Fattura forfettario = issued_for(accepted_quote("P001"), forfettario_shop(), company());
    std::string text = pdf_check::checked_text(build_invoice_pdf(forfettario));
    for (const char* piece : {"Marta Zanella", "Regime fiscale: Forfettario (RF19)", "Imposta di bollo di € 2,00",
                              "Rimborso imposta di bollo", "N2.2: Operazione senza applicazione dell'IVA"})
        EXPECT_NE(text.find(piece), std::string::npos) << piece << "\n" << text;
    // For a public body the office code has six characters instead of the company's seven, and the
    // VAT is shown but left out of the net to pay.
    text = pdf_check::checked_text(build_invoice_pdf(issued_for(accepted_quote("P001", 2), shop(), public_body())));
    for (const char* piece : {"Codice univoco ufficio UFK9TZ", "IVA 22% (scissione dei pagamenti)", "Netto a pagare",
                              "Scissione dei pagamenti"})
        EXPECT_NE(text.find(piece), std::string::npos) << piece << "\n" << text;
}

TEST(InvoicePdf, ALongInvoiceContinuesOnPagesThatStartWithTheTableHeader) {
    Preventivo q = accepted_quote("P001");
    for (int i = 0; i < 60; ++i) {
        // Pushing back an element of the same vector is well defined even when it reallocates. The
        // copies are then renamed 2 to 61.
        q.righe.push_back(q.righe[0]);
        q.righe.back().nome = "Disegno numero " + std::to_string(i + 2);
    }
    const Fattura f = issued_for(q, shop(), company());
    const std::string pdf = build_invoice_pdf(f);
    const std::string text = pdf_check::checked_text(pdf);
    EXPECT_NE(text.find("Fattura 1/2026 - pag. 3"), std::string::npos) << text;
    const auto pages = pdf_check::page_streams(pdf);
    // Must stop the test here, because `pages[1]` is read below.
    ASSERT_GE(pages.size(), 3u);
    for (const std::string& page : pages) {
        // The streams are parsed without inflating them, so this relies on the invoice's pages
        // being written uncompressed.
        const auto draws = pdf_check::text_draws(page);
        EXPECT_TRUE(pdf_check::overlapping_texts(draws, 1.0).empty());
    }
    EXPECT_NE(pdf_check::find_text(pdf_check::text_draws(pages[1]), "Descrizione"), nullptr);
}

}  // namespace
