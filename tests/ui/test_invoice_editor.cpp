// The invoice editor's decisions: rates and Nature of a line, lines typed by hand and taken
// away, the stamp-duty choice, and the live summary with a split payment.

#include <gtest/gtest.h>

#include "ui/commands/invoice_drafts.hpp"
#include "ui/invoice_support.hpp"
#include "ui/screens/invoice_editor.hpp"

namespace tavolinex {
namespace {

using invoice_support::InvoicingShop;
using invoicing::Fattura;

Fattura& draft(AppState& s) {
    return s.invoicing.desk.draft->fattura;
}

bool has_problem(const Fattura& f, std::string_view start) {
    for (const std::string& p : draft_problems(f))
        if (p.rfind(start, 0) == 0) return true;
    return false;
}

class InvoiceEditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        create_invoice(t.s, {t.quote(t.bar)});
        ASSERT_TRUE(t.s.invoicing.desk.draft);
    }
    // "Aggiungi una riga" with these fields.
    bool add(std::string descr, double qty, double euro, invoicing::Aliquota rate = 2200, std::string natura = "") {
        TypedLine& typed = t.s.invoicing.desk.draft->typed;
        typed.descrizione = std::move(descr);
        typed.quantita = qty;
        typed.prezzo_euro = euro;
        set_typed_rate(t.s, rate);
        if (!natura.empty()) typed.natura = std::move(natura);
        return add_typed_line(t.s);
    }
    InvoicingShop t;
};

TEST_F(InvoiceEditorTest, ALineAtZeroPercentTakesANaturaAndItsReferenceAndLosesThemAtARate) {
    set_line_rate(t.s, 0, 0);
    // Read afresh each time: the stamp duty's refund line comes and goes at the end.
    const auto r = [&] { return draft(t.s).righe[0]; };
    EXPECT_EQ(r().aliquota, 0);
    // An ordinary shop and customer have no 0 % rule of their own: the shop chooses.
    EXPECT_TRUE(r().natura.empty());
    EXPECT_TRUE(has_problem(draft(t.s), "Riga 1: natura"));
    set_line_natura(t.s, 0, "N4");
    EXPECT_EQ(r().riferimento_normativo, "Operazione esente da IVA");
    // Another Natura brings its own reference, unless the shop wrote one.
    set_line_natura(t.s, 0, "N2.2");
    EXPECT_NE(r().riferimento_normativo.find("regime forfetario"), std::string::npos);
    draft(t.s).righe[0].riferimento_normativo = "Art. 10 scritto a mano";
    set_line_natura(t.s, 0, "N4");
    EXPECT_EQ(r().riferimento_normativo, "Art. 10 scritto a mano");
    set_line_rate(t.s, 0, 1000);
    EXPECT_TRUE(draft(t.s).righe[0].natura.empty());
    EXPECT_TRUE(draft(t.s).righe[0].riferimento_normativo.empty());
    EXPECT_TRUE(draft_problems(draft(t.s)).empty());
}

TEST_F(InvoiceEditorTest, TheStampDutyFollowsTheLinesWithoutVatAndTheShopsChoice) {
    ASSERT_FALSE(stamp_applies(draft(t.s)));
    ASSERT_TRUE(add("Riparazione esente", 1, 77.47, 0, "N4"));
    EXPECT_FALSE(stamp_applies(draft(t.s)));  // over € 77,47 only
    set_line_price(t.s, draft(t.s).righe.size() - 1, 77.48);
    EXPECT_TRUE(stamp_applies(draft(t.s)));
    EXPECT_TRUE(stamp_charged(draft(t.s)));
    EXPECT_TRUE(draft(t.s).righe.back().rimborso_bollo);
    EXPECT_TRUE(draft_problems(draft(t.s)).empty()) << draft_problems(draft(t.s)).front();

    const invoicing::Cents charged = invoicing::summary(draft(t.s)).totale;
    set_stamp_charged(t.s, false);
    EXPECT_FALSE(stamp_charged(draft(t.s)));
    EXPECT_TRUE(draft(t.s).bollo_virtuale);
    EXPECT_EQ(invoicing::summary(draft(t.s)).totale, charged - invoicing::kImportoBollo);
    EXPECT_EQ(draft_summary(draft(t.s)).back().label, "Bollo virtuale (a carico del negozio)");
    // The refund line is the invoice's own: it is neither typed nor taken away by hand.
    set_stamp_charged(t.s, true);
    const std::size_t refund = draft(t.s).righe.size() - 1;
    EXPECT_FALSE(line_is_typed(draft(t.s), refund));
    remove_line(t.s, refund);
    EXPECT_TRUE(draft(t.s).righe.back().rimborso_bollo);
    // Taking the 0 % line away takes the stamp duty with it.
    remove_line(t.s, refund - 1);
    EXPECT_FALSE(draft(t.s).bollo_virtuale);
    EXPECT_FALSE(stamp_charged(draft(t.s)));
}

TEST_F(InvoiceEditorTest, ATypedLineNeedsADescriptionAndAPieceAndGoesBeforeTheRefund) {
    const std::size_t lines = draft(t.s).righe.size();
    EXPECT_FALSE(add("   ", 1, 10));
    EXPECT_EQ(t.s.status->text, "Scrivi la descrizione della riga da aggiungere.");
    EXPECT_FALSE(add("Spedizione", 0, 10));
    EXPECT_EQ(t.s.status->text, "La riga da aggiungere deve avere almeno un pezzo.");
    EXPECT_EQ(draft(t.s).righe.size(), lines);

    ASSERT_TRUE(add("Esente", 1, 100, 0, "N4"));
    ASSERT_TRUE(add("  Spedizione corriere ", 2, 9.5));
    const auto& f = draft(t.s);
    ASSERT_EQ(f.righe.size(), lines + 3);
    const auto& typed = f.righe[lines + 1];
    EXPECT_EQ(typed.descrizione, "Spedizione corriere");
    EXPECT_EQ(typed.quantita, 2);
    EXPECT_EQ(typed.prezzo_unitario, 950);
    EXPECT_EQ(typed.aliquota, 2200);
    EXPECT_TRUE(typed.preventivo.empty());
    EXPECT_TRUE(f.righe.back().rimborso_bollo);
    // The fields are empty again, at the invoice's rate.
    EXPECT_TRUE(t.s.invoicing.desk.draft->typed.descrizione.empty());
    EXPECT_EQ(t.s.invoicing.desk.draft->typed.aliquota, 2200);

    // A quote's line keeps its amounts and stays; a typed one goes.
    set_line_quantity(t.s, 0, 99);
    remove_line(t.s, 0);
    EXPECT_EQ(draft(t.s).righe[0].quantita, 30);
    EXPECT_EQ(draft(t.s).righe.size(), lines + 3);
    remove_line(t.s, lines + 1);
    EXPECT_EQ(draft(t.s).righe.size(), lines + 2);
}

TEST_F(InvoiceEditorTest, ThePublicBodysSplitPaymentShowsTheNetToPay) {
    invoicing::DatiCliente body = invoicing_support::public_body();
    body.id = draft(t.s).cessionario.id;
    draft(t.s).cessionario = body;
    const invoicing::Riepilogo r = invoicing::summary(draft(t.s));
    const std::vector<DraftSummaryRow> rows = draft_summary(draft(t.s));
    ASSERT_GE(rows.size(), 5u);
    EXPECT_EQ(rows[0].label, "Imponibile");
    EXPECT_EQ(rows[1].label, "IVA 22% su € " + invoicing::euro_text(r.imponibile));
    EXPECT_EQ(rows.back().label, "Netto a pagare");
    EXPECT_TRUE(rows.back().emphasised);
    EXPECT_EQ(rows.back().amount, "€ " + invoicing::euro_text(r.imponibile));
    EXPECT_EQ(draft_customer(t.s).facts.back(), "split payment: l'IVA la versa l'ente");
}

TEST_F(InvoiceEditorTest, PaymentTermsSayTheDueDateOfAnInvoiceIssuedToday) {
    draft(t.s).pagamento = {invoicing::ModoPagamento::Bonifico, 30, true};
    EXPECT_EQ(payment_text(draft(t.s), "2027-01-05"),
              "Bonifico bancario a 30 giorni fine mese: scadenza il 28/02/2027 se emessa oggi.");
}

}  // namespace
}  // namespace tavolinex
