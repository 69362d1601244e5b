// The invoice editor driven as the shop drives it: "Crea fattura" on an accepted quote, a
// description typed, a line added by hand, a line at 0 % with its Natura, "Emetti", and the
// refusals a user meets on the way (a quote not accepted, one already invoiced, a folder that
// cannot be written).

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "gui/driver.hpp"
#include "invoicing/invoice_xml.hpp"
#include "pdf/invoice_copy.hpp"
#include "ui/commands/invoice_drafts.hpp"
#include "ui/invoice_support.hpp"
#include "ui/screens/invoice_editor.hpp"
#include "ui/state/status.hpp"

namespace tavolinex {
namespace {

namespace fs = std::filesystem;
using gui_driver::Driver;
using invoice_support::InvoicingShop;
using invoicing::Fattura;

std::string status_text(const AppState& s) {
    return s.status ? s.status->text : std::string();
}

// The quote open on the quote screen as saved.
void open_saved(AppState& s, const std::string& numero) {
    s.open_quote = *find_quote(s.store, numero);
    s.saved_quote = s.open_quote;
    s.screen = Screen::Quote;
}

TEST(InvoiceEditorGui, FromCreaFatturaToEmettiWithATypedDescriptionAndALineAddedByHand) {
    InvoicingShop t;
    const std::string n = t.quote(t.bar);
    open_saved(t.s, n);
    Driver ui(t.s);
    ui.settle();
    ui.click_on("Crea fattura", "riepilogo");
    ASSERT_TRUE(t.s.invoicing.desk.draft) << status_text(t.s);
    EXPECT_EQ(t.s.screen, Screen::Invoices);
    ui.settle();
    EXPECT_TRUE(ui.painted("Fattura in preparazione", "centrale"));
    EXPECT_TRUE(ui.painted("Bar Sport S.r.l.", "centrale"));
    const invoicing::Riepilogo from_quote = invoicing::summary(t.s.invoicing.desk.draft->fattura);
    EXPECT_EQ(from_quote.totale, invoice_support::quote_total(t.s, n));

    // The first line's description, typed at its end.
    ui.click_on("[0]>>##descr", "centrale");
    ui.key(gui_driver::kEnd);
    ui.type(" - petto sinistro");
    ui.key(gui_driver::kEnter);
    const std::string first = t.s.invoicing.desk.draft->fattura.righe[0].descrizione;
    EXPECT_TRUE(first.ends_with(" - petto sinistro")) << first;

    // A line typed by hand: 2 pieces at € 7,50 (the comma is the decimal one).
    ui.type_into("##nuova_descr", "Spedizione con corriere", "centrale");
    ui.type_into("nuova_quantita>>##campo", "2", "centrale");
    ui.type_into("nuovo_prezzo>>##campo", "7,50", "centrale");
    ui.click_on("Aggiungi una riga", "centrale");
    ui.settle();
    const Fattura& draft = t.s.invoicing.desk.draft->fattura;
    ASSERT_EQ(draft.righe.back().descrizione, "Spedizione con corriere");
    EXPECT_EQ(draft.righe.back().quantita, 2);
    EXPECT_EQ(draft.righe.back().prezzo_unitario, 750);
    const std::size_t typed = draft.righe.size() - 1;
    EXPECT_TRUE(ui.shown(fmt::format("[{}]>>Togli", typed), "centrale"));
    EXPECT_FALSE(ui.shown("[0]>>Togli", "centrale"));
    EXPECT_TRUE(ui.painted("Tutto in ordine: la fattura si può emettere.", "centrale"));

    ui.click_on("Emetti", "centrale");
    ASSERT_FALSE(t.s.invoicing.desk.draft) << status_text(t.s);
    ASSERT_EQ(t.s.invoicing.store.fatture.size(), 1u);
    const Fattura& f = t.s.invoicing.store.fatture[0];
    EXPECT_EQ(f.righe[0].descrizione, first);
    // The quote's total to the cent, and the typed line with its VAT on the same rate.
    const invoicing::Cents imponibile = from_quote.imponibile + 1500;
    EXPECT_EQ(f.totale, imponibile + invoicing::imposta_per(imponibile, 2200));
    EXPECT_EQ(f.totale - 1500 - (invoicing::imposta_per(imponibile, 2200) - from_quote.imposta),
              invoice_support::quote_total(t.s, n));
    const fs::path out = output_folder(t.s.invoicing.store);
    EXPECT_TRUE(fs::exists(invoicing::invoice_file(t.s.store.data_folder, f.anno, 1)));
    EXPECT_TRUE(fs::exists(out / invoicing::xml_file_name(f)));
    EXPECT_TRUE(fs::exists(out / invoice_pdf_file_name(f)));
    EXPECT_EQ(status_text(t.s), fmt::format("Fattura n. {} emessa: file {} e PDF nella cartella FATTURE.", f.numero,
                                            invoicing::xml_file_name(f)));
    ui.settle();  // the tab shows the register again, without a draft

    // Back on the quote: invoiced, so no second invoice is offered.
    open_saved(t.s, n);
    ui.settle();
    EXPECT_FALSE(ui.shown("Crea fattura", "riepilogo"));
    EXPECT_TRUE(ui.painted(invoiced_text(t.s, n), "riepilogo"));

    if (!fs::exists(invoicing_support::schema_file()))
        GTEST_SKIP() << "schema " << invoicing_support::schema_file() << " absent: XML not validated";
    EXPECT_TRUE(invoicing_support::valid_against_schema(testing_support::read_file(out / invoicing::xml_file_name(f))));
}

TEST(InvoiceEditorGui, ALineAtZeroPercentGetsItsNaturaFromTheCombo) {
    InvoicingShop t;
    open_saved(t.s, t.quote(t.bar));
    Driver ui(t.s);
    ui.settle();
    ui.click_on("Crea fattura", "riepilogo");
    ui.settle();
    ui.click_on("[0]>>##iva", "centrale");
    ui.click_on("0%");
    ui.settle();
    ASSERT_EQ(t.s.invoicing.desk.draft->fattura.righe[0].aliquota, 0);
    EXPECT_TRUE(ui.painted("Da sistemare prima di emettere", "centrale"));
    ui.click_on("[0]>>##natura", "centrale");
    ui.click_on(natura_choice_text("N4"));
    ui.settle();
    const auto& f = t.s.invoicing.desk.draft->fattura;
    EXPECT_EQ(f.righe[0].natura, "N4");
    EXPECT_EQ(f.righe[0].riferimento_normativo, "Operazione esente da IVA");
    // Over € 77,47 without VAT: the stamp duty, charged to the customer until untaken.
    ASSERT_TRUE(f.righe.back().rimborso_bollo);
    ui.click_on("Addebita il bollo al cliente", "centrale");
    EXPECT_FALSE(stamp_charged(t.s.invoicing.desk.draft->fattura));
    EXPECT_TRUE(t.s.invoicing.desk.draft->fattura.bollo_virtuale);
}

TEST(InvoiceEditorGui, CreaFatturaIsOfferedOnlyWhereItCanBeDone) {
    InvoicingShop t;
    const std::string sent = t.quote(t.bar, QuoteState::Inviato);
    const std::string accepted = t.quote(t.bar);
    open_saved(t.s, sent);
    Driver ui(t.s);
    ui.settle();
    EXPECT_FALSE(ui.shown("Crea fattura", "riepilogo"));

    // An accepted quote with unsaved edits: the click says so.
    open_saved(t.s, accepted);
    t.s.open_quote.oggetto = "Polo estive";
    ui.settle();
    ui.click_on("Crea fattura", "riepilogo");
    EXPECT_FALSE(t.s.invoicing.desk.draft);
    EXPECT_EQ(status_text(t.s), "Il preventivo ha modifiche non salvate: salvalo prima di creare la fattura.");
    t.s.open_quote = t.s.saved_quote;

    // The archive offers it on the accepted row only, after every other button.
    t.s.screen = Screen::Archive;
    ui.settle();
    int offered = 0;
    for (const auto& it : ui.items())
        if (it.matches("Crea fattura")) ++offered;
    EXPECT_EQ(offered, 1);
    const auto invoice = ui.item("Crea fattura", "centrale");
    for (const auto& it : ui.items())
        if (it.window == invoice.window && it.matches("Elimina") && it.rect.Min.y == invoice.rect.Min.y)
            EXPECT_LE(it.rect.Max.x, invoice.rect.Min.x);
    ui.click_on("Crea fattura", "centrale");
    ASSERT_TRUE(t.s.invoicing.desk.draft) << status_text(t.s);
    EXPECT_EQ(t.s.invoicing.desk.draft->fattura.preventivi, std::vector<std::string>{accepted});
    ui.settle();

    // Production's row of the same quote: refused while that draft is open.
    t.s.screen = Screen::Production;
    ui.settle();
    ui.click_on("Crea fattura", "centrale");
    EXPECT_EQ(t.s.screen, Screen::Invoices);
    EXPECT_NE(status_text(t.s).find("C'è già la fattura in preparazione"), std::string::npos) << status_text(t.s);
}

TEST(InvoiceEditorGui, AFolderThatCannotBeWrittenKeepsTheDraftOnScreen) {
    InvoicingShop t;
    open_saved(t.s, t.quote(t.bar));
    Driver ui(t.s);
    ui.settle();
    ui.click_on("Crea fattura", "riepilogo");
    ui.settle();
    testing_support::write_file(t.s.store.data_folder / "FATTURE", "a file where the folder goes");
    ui.click_on("Emetti", "centrale");
    ASSERT_TRUE(t.s.invoicing.desk.draft);
    EXPECT_TRUE(t.s.status && t.s.status->is_error);
    EXPECT_EQ(status_text(t.s).rfind("Fattura non emessa: non riesco a creare la cartella delle fatture", 0), 0u)
        << status_text(t.s);
    EXPECT_TRUE(t.s.invoicing.store.fatture.empty());
    ui.settle();
    EXPECT_TRUE(ui.shown("Emetti", "centrale"));

    // "Scarta la bozza" asks, and "Sì" throws it away.
    ui.click_on("Scarta la bozza", "centrale");
    ui.settle();
    ASSERT_TRUE(t.s.pending);
    ui.click_on("Sì", "Conferma");
    EXPECT_FALSE(t.s.invoicing.desk.draft);
}

TEST(InvoiceEditorGui, TheEditorFitsTheSmallestWindow) {
    InvoicingShop t;
    open_saved(t.s, t.quote(t.bar));
    Driver ui(t.s, ImVec2(1000.f, 650.f));
    ui.settle();
    ui.click_on("Crea fattura", "riepilogo");
    ui.settle();
    // The commands stay in view whatever the lines; every field of a line stays inside its window.
    for (const char* label : {"Emetti", "Scarta la bozza"}) {
        const auto it = ui.item(label, "centrale");
        EXPECT_TRUE(it.visible) << label;
        EXPECT_LE(it.rect.Max.y, 650.f) << label;
        EXPECT_LE(it.rect.Max.x, 1000.f) << label;
    }
    for (const char* label : {"[0]>>##descr", "[0]>>##iva", "##nuova_descr", "Aggiungi una riga"}) {
        ui.click_on(label, "centrale");
        const auto it = ui.item(label, "centrale");
        EXPECT_LE(it.rect.Max.x, it.clip.Max.x + 0.5f) << label;
        ui.key(gui_driver::kEscape);
    }
}

}  // namespace
}  // namespace tavolinex
