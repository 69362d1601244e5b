// The "Fatture" tab driven as a person uses it, on invoices issued through the store in a
// real data folder: a payment in one click or on a typed day, the overdue invoice in red,
// the year and "Solo da incassare", the jobs still to invoice, the CSV for the accountant,
// and a damaged invoice file that is named while the tab keeps working.

#include <gtest/gtest.h>

#include <filesystem>

#include <fmt/format.h>

#include "gui/driver.hpp"
#include "storage/invoicing/invoice_store.hpp"
#include "support/temp_dir.hpp"
#include "ui/gui/style.hpp"
#include "ui/invoice_register_support.hpp"
#include "ui/screens/shell.hpp"
#include "ui/state/app_state.hpp"
#include "ui/state/palette.hpp"
#include "ui/ui_support.hpp"
#include "util/dates.hpp"

namespace tavolinex {
namespace {

namespace fs = std::filesystem;
using gui_driver::Driver;
using namespace invoice_register_support;
using testing_support::read_file;

// The colour the last frame painted a text in; 0 when it painted no such text.
ImU32 colour_of(const Driver& ui, const std::string& text) {
    // The first match in paint order wins, so a text painted more than once in a frame answers
    // with the colour of its first copy.
    for (const gui_driver::PaintedText& p : ui.texts())
        if (p.text == text) return p.colour;
    return 0;
}

// A row counts as shown when its PDF button is. The invoice id before ">>" picks out the button of
// that one row, since the rows share the same button labels.
bool row_shown(const Driver& ui, const Fattura& f) {
    return ui.shown(fmt::format("{}>>PDF", invoice_id(f)));
}

class InvoicesTab : public ::testing::Test {
protected:
    // Members are built in the order they are declared, not in the order written here: the shop
    // must come first, then the state started from it, then the register issued through that
    // state. Moving the fields below would hand an unbuilt object to the next one.
    InvoicesTab() : s(shop.start()), reg(build_register(s)) {}

    // The tab, on last year's register.
    void open_last_year(Driver& ui) {
        ui.click_on("Fatture", "barra");
        ui.settle();
        // The list of years exists only once a frame has run after this click, so the tab and the
        // list each need a settle before the next control is looked up.
        ui.click_on("##anno");
        ui.settle();
        ui.click_on(std::to_string(reg.year - 1));
        ui.settle();
    }

    // Loads the store again from the data folder instead of asking the one in `s`, so a payment
    // held only in memory does not pass for a saved one. No entry gives an empty string, which the
    // tests compare with "" to mean unpaid.
    std::string paid_on_disk(const Fattura& f) const {
        const auto store = load_invoice_store(s.store.data_folder);
        const auto it = store.incassi.find(invoice_id(f));
        return it == store.incassi.end() ? std::string() : it->second;
    }

    ui_support::Shop shop;
    AppState s;
    Register reg;
};

TEST_F(InvoicesTab, TheTabReadsTheFilesAgainAndOneClickMarksAnInvoicePaidToday) {
    Driver ui(s);
    ui.settle();
    // Another computer issues an invoice while this one shows another tab.
    AppState elsewhere = shop.start();
    // Issued after `s` was loaded and its first frames were drawn, so the state in memory cannot
    // know this invoice: its row can appear only if opening the tab reads the folder again.
    const Fattura other = issue(elsewhere, {reg.open_quote}, today_iso());
    ui.click_on("Fatture", "barra");
    ui.settle();
    EXPECT_TRUE(row_shown(ui, reg.current));
    EXPECT_TRUE(row_shown(ui, other)) << "issued on the other computer";

    ui.click_on(fmt::format("{}>>Segna incassata", invoice_id(other)));
    ui.settle();
    EXPECT_EQ(paid_on_disk(other), today_iso());
    EXPECT_TRUE(ui.painted(fmt::format("✓ {}", iso_to_display(today_iso()))));
    ASSERT_TRUE(s.status);
    EXPECT_EQ(s.status->text, fmt::format("Fattura n. {} incassata il {}.", other.numero, iso_to_display(today_iso())));
}

TEST_F(InvoicesTab, AnUnpaidInvoicePastItsDueDateIsPaintedRed) {
    Driver ui(s);
    open_last_year(ui);
    const ImU32 red = gui::colour(palette::RED);
    EXPECT_EQ(colour_of(ui, reg.overdue.numero), red);
    EXPECT_EQ(colour_of(ui, iso_to_display(scadenza(reg.overdue.pagamento, reg.overdue.data))), red);
    EXPECT_NE(colour_of(ui, reg.paid.numero), red);
    // A text that was not painted gives 0, which also differs from red. This check makes the one
    // above mean "painted in another colour" and not "missing".
    EXPECT_NE(colour_of(ui, reg.paid.numero), 0u);
    // Paid, it is red no more.
    ui.click_on(fmt::format("{}>>Segna incassata", invoice_id(reg.overdue)));
    ui.settle();
    EXPECT_NE(colour_of(ui, reg.overdue.numero), red);
}

TEST_F(InvoicesTab, TheYearAndSoloDaIncassareChooseTheRows) {
    Driver ui(s);
    ui.click_on("Fatture", "barra");
    ui.settle();
    EXPECT_TRUE(row_shown(ui, reg.current)) << "the current year by default";
    EXPECT_FALSE(row_shown(ui, reg.overdue));

    open_last_year(ui);
    EXPECT_FALSE(row_shown(ui, reg.current));
    for (const Fattura* f : {&reg.paid, &reg.overdue, &reg.note}) EXPECT_TRUE(row_shown(ui, *f)) << f->numero;
    EXPECT_TRUE(ui.painted(fmt::format("Anno {}", reg.year - 1))) << "the year's totals";
    EXPECT_TRUE(ui.painted("Nota di credito")) << "the credit note shown as such";

    ui.click_on("Solo da incassare");
    ui.settle();
    EXPECT_TRUE(row_shown(ui, reg.overdue));
    EXPECT_FALSE(row_shown(ui, reg.paid));
    EXPECT_FALSE(row_shown(ui, reg.note));

    // The customer filter adds to "Solo da incassare", still on. The one row left belongs to
    // Pizzeria Da Gino, so "bar sport" empties the list and the message has to take its place.
    ui.type_into("##cliente", "bar sport");
    ui.settle();
    EXPECT_FALSE(row_shown(ui, reg.overdue));
    EXPECT_TRUE(ui.painted(fmt::format("Nessun documento del {} con questi filtri.", reg.year - 1)));
}

// Another day: in the small window, through "..." where the window is wide and through the
// row's menu where it is narrow; the mark is taken back the same way.
TEST_F(InvoicesTab, APaymentOnATypedDayAndTakenBack) {
    struct Case {
        const char* name;
        ImVec2 size;
        bool narrow;
    };
    const Case cases[] = {{"wide", ImVec2(1440.f, 920.f), false}, {"narrow", ImVec2(1000.f, 650.f), true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both cases run on the same store and the same invoice, so each starts by clearing the
        // payment. Without this, a first case that stopped halfway would leave the second one
        // looking for a button that a paid row does not have.
        ASSERT_TRUE(mark_paid(s.invoicing.store, invoice_id(reg.overdue), "").has_value());
        Driver ui(s, c.size);
        open_last_year(ui);
        const std::string id = invoice_id(reg.overdue);
        if (c.narrow) {
            EXPECT_FALSE(ui.shown(fmt::format("{}>>...##altro_giorno", id)));
            ui.click_on(fmt::format("{}>>Altro...", id));
            ui.settle();
            ui.click_on("Incassata in un altro giorno...");
        } else {
            ui.click_on(fmt::format("{}>>...##altro_giorno", id));
        }
        ui.settle();
        ASSERT_TRUE(ui.shown("##data_incasso", "Data dell'incasso"));
        // The 3rd of December of last year comes after the invoice's own date, 06/10 of that year,
        // and before today, so it is accepted whenever the test runs.
        const std::string day = fmt::format("{}-12-03", reg.year - 1);
        ui.click_on("##data_incasso", "Data dell'incasso");
        ui.key(gui_driver::kEnd);
        // A displayed date has ten characters, as in 03/12/2025: twelve backspaces from the end
        // empty the field with two to spare.
        for (int i = 0; i < 12; ++i) ui.key(gui_driver::kBackspace);
        // Three days ahead is still a future day if midnight passes while the test runs.
        ui.type(iso_to_display(iso_plus_days(today_iso(), 3)));
        ui.settle();
        EXPECT_TRUE(ui.painted("La data dell'incasso non può essere nel futuro.", "Data dell'incasso"));
        ui.key(gui_driver::kEnter);
        ui.settle();
        EXPECT_EQ(paid_on_disk(reg.overdue), "") << "a day to come is not taken";
        // There is no new click on the field: the refused Enter must leave the question open and
        // the keyboard still in the field, or these keys would go nowhere.
        for (int i = 0; i < 12; ++i) ui.key(gui_driver::kBackspace);
        ui.type(iso_to_display(day));
        ui.key(gui_driver::kEnter);
        ui.settle();
        EXPECT_FALSE(ui.shown("##data_incasso", "Data dell'incasso"));
        EXPECT_EQ(paid_on_disk(reg.overdue), day);

        // Once paid, the row's button carries the day, as "✓ 03/12/2025", and pressing it opens
        // the same window again, now with "Non incassata".
        ui.click_on(fmt::format("{}>>✓ {}##incassata", id, iso_to_display(day)));
        ui.settle();
        ui.click_on("Non incassata", "Data dell'incasso");
        ui.settle();
        EXPECT_EQ(paid_on_disk(reg.overdue), "");
        EXPECT_TRUE(ui.shown(fmt::format("{}>>Segna incassata", id)));
    }
}

TEST_F(InvoicesTab, DaFatturareListsTheAcceptedQuotesNoInvoiceCarries) {
    Preventivo second = add_quote(s, reg.hotel, fmt::format("{}-12-15", reg.year - 1));
    Preventivo other = add_quote(s, reg.pizzeria, fmt::format("{}-12-16", reg.year - 1));
    Driver ui(s, ImVec2(1000.f, 650.f));
    ui.click_on("Fatture", "barra");
    ui.settle();
    // The header's label carries a count that changes. In Dear ImGui only what follows "###" makes
    // the id, so the header is found whatever the number.
    ui.click_on("###da_fatturare");
    ui.settle();
    // Three: the register's open quote and the two added above.
    EXPECT_TRUE(ui.painted("Da fatturare (3)"));
    for (const Preventivo* q : {&reg.open_quote, &second, &other}) EXPECT_TRUE(ui.painted(q->numero)) << q->numero;
    for (const std::string& invoiced : reg.current.preventivi)
        EXPECT_FALSE(ui.painted(invoiced)) << "already invoiced: " << invoiced;
    EXPECT_TRUE(ui.item("Una fattura per i selezionati").disabled);

    ui.click_on(fmt::format("{}>>##scelto", reg.open_quote.numero));
    ui.settle();
    ui.click_on(fmt::format("{}>>##scelto", second.numero));
    ui.settle();
    // One invoice has one customer: with two quotes of the hotel ticked, the pizzeria's can no
    // longer join them.
    EXPECT_TRUE(ui.item(fmt::format("{}>>##scelto", other.numero)).disabled) << "another customer";
    EXPECT_FALSE(ui.item("Una fattura per i selezionati").disabled);
    EXPECT_EQ(s.invoicing.desk.view.selezionati, (std::set<std::string>{reg.open_quote.numero, second.numero}));
    // The expected total comes from the same function that lists the quotes to invoice, so it
    // follows the register's prices instead of a figure typed here.
    const auto both = to_be_invoiced(std::vector<Preventivo>{reg.open_quote, second}, {}, {});
    ASSERT_EQ(both.size(), 2u);
    EXPECT_TRUE(ui.painted(
        fmt::format("2 preventivi di Hotel Alpino S.n.c. · € {}", euro_text(both[0].totale + both[1].totale))));
    ui.click_on(fmt::format("{}>>Crea fattura", other.numero));
    ui.settle();
    EXPECT_EQ(s.screen, Screen::Invoices);
}

TEST_F(InvoicesTab, TheRegisterIsExportedForTheAccountant) {
    Driver ui(s);
    open_last_year(ui);
    ui.click_on("Esporta per il commercialista (CSV)");
    ui.settle();
    const fs::path csv = s.store.data_folder / "FATTURE" / fmt::format("Registro_fatture_{}.csv", reg.year - 1);
    ASSERT_TRUE(fs::exists(csv));
    const std::string text = read_file(csv);
    // Searching backwards from position 0 can match only at the very start, so this checks that
    // the file begins with the UTF-8 mark and then the header. The escape ends at "N" because that
    // is no hex digit; a column name starting with A to F would be swallowed into it.
    EXPECT_EQ(text.rfind("\xEF\xBB\xBFNumero;Data;Tipo;Cliente;", 0), 0u);
    const Riepilogo sum = summary(reg.overdue);
    EXPECT_NE(text.find(fmt::format("{};06/10/{};Fattura;Pizzeria Da Gino;", reg.overdue.numero, reg.year - 1)),
              std::string::npos)
        << text;
    EXPECT_NE(text.find(fmt::format(";{};{};{};", csv_amount(sum.imponibile), csv_amount(sum.imposta),
                                    csv_amount(sum.totale))),
              std::string::npos)
        << "decimal comma: " << text;
    // The row above is compared with amounts formatted by this same function, so it would agree
    // with any separator. This line is what pins the comma.
    EXPECT_NE(csv_amount(sum.totale).find(','), std::string::npos);
    ASSERT_TRUE(s.status);
    EXPECT_NE(s.status->text.find(csv.string()), std::string::npos) << s.status->text;
}

TEST_F(InvoicesTab, ADamagedInvoiceFileIsNamedAndTheTabKeepsWorking) {
    const fs::path damaged = invoice_file(s.store.data_folder, reg.year, 2);
    // The text stops right after a key, so it is not valid JSON and the file cannot be read.
    testing_support::write_file(damaged, "{\"tipo\": \"TD01\", \"numero\": ");
    Driver ui(s);
    ui.click_on("Fatture", "barra");
    ui.settle();
    // Looks for the words inside a longer text, because the painted line may say more than the
    // file name and the problem.
    const auto painted_problem = [&] {
        for (const gui_driver::PaintedText& p : ui.texts())
            if (p.text.find("00002.json non si legge") != std::string::npos) return true;
        return false;
    };
    EXPECT_TRUE(painted_problem());
    EXPECT_TRUE(ui.painted("Un file delle fatture non si può usare:"));
    ui.click_on(fmt::format("{}>>Segna incassata", invoice_id(reg.current)));
    ui.settle();
    EXPECT_EQ(paid_on_disk(reg.current), today_iso());
    // Recording a payment for another invoice must leave the damaged file byte for byte as it was,
    // so that it can still be mended by hand.
    EXPECT_EQ(read_file(damaged), "{\"tipo\": \"TD01\", \"numero\": ") << "never written over";
    // Mended by hand: the next click on the tab reads it.
    fs::remove(damaged);
    ui.click_on("Fatture", "barra");
    ui.settle();
    EXPECT_FALSE(painted_problem());
}

}  // namespace
}  // namespace tavolinex
