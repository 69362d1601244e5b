// The "Fatture" tab's decisions on a real data folder: the register of a year with its
// filters, payments, what is still to invoice and the quotes picked for one invoice; the
// documents of a row through the desktop's real helpers; the CSV and the folder.

#include <gtest/gtest.h>

#include <filesystem>

#include <fmt/format.h>

#include "pdf/invoice_copy.hpp"
#include "support/desktop_sandbox.hpp"
#include "support/temp_dir.hpp"
#include "ui/commands/desktop.hpp"
#include "ui/commands/invoice_documents.hpp"
#include "ui/commands/invoice_payments.hpp"
#include "ui/invoice_register_support.hpp"
#include "ui/screens/invoices_screen.hpp"
#include "ui/screens/shell.hpp"
#include "ui/state/status.hpp"
#include "ui/ui_support.hpp"
#include "util/dates.hpp"

namespace tavolinex {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace invoice_register_support;
using testing_support::read_file;

// Exercises the register tab on a shop whose books are filled before each test: last year has a
// paid invoice, an overdue one and a credit note correcting the first, and the current year has
// one invoice. Filters, picks and the payment being typed all live in the desk's view, and
// register_view and to_invoice_view work out their rows from it and the store at each call. A view
// taken earlier therefore has to be asked for again after a change. Payments are checked by
// loading the store again from the data folder.
std::vector<std::string> numbers(const RegisterView& v) {
    std::vector<std::string> out;
    for (const RigaRegistro& r : v.rows) out.push_back(r.fattura->numero);
    return out;
}

// Members are initialised in the order they are declared, whatever the initialiser list says: the
// shop first, then the state started from it, then the register built into that state. Moving reg
// above s would hand build_register a state not yet constructed.
class InvoicesScreen : public ::testing::Test {
protected:
    InvoicesScreen() : s(shop.start()), reg(build_register(s)) {}
    ui_support::Shop shop;
    AppState s;
    Register reg;
};

TEST_F(InvoicesScreen, TheRegisterShowsTheChosenYearWithItsFiltersAndTotals) {
    // Expected numbers are derived from the register's own year, so the test holds in whatever
    // year it runs.
    const std::string last = std::to_string(reg.year - 1), now = std::to_string(reg.year);
    struct Case {
        const char* name;
        std::optional<std::uint32_t> year;
        std::string customer;
        bool only_open;
        std::vector<std::string> shown;
    };
    const Case cases[] = {
        {"the current year by default", std::nullopt, "", false, {"1/" + now}},
        {"last year, a credit note among them", reg.year - 1, "", false, {"1/" + last, "2/" + last, "3/" + last}},
        {"only what is still to be paid", reg.year - 1, "", true, {"2/" + last}},
        {"a customer's name, any case", reg.year - 1, "  pizZERIA ", false, {"2/" + last}},
        {"the book's name counts too", reg.year - 1, "bar sport", false, {"1/" + last, "3/" + last}},
        {"no customer of that name", reg.year - 1, "Ferramenta", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All three filters are set in each round because the state is shared by the cases; one
        // left over would narrow the next case's rows.
        s.invoicing.desk.view.anno = c.year;
        s.invoicing.desk.view.cliente = c.customer;
        s.invoicing.desk.view.solo_da_incassare = c.only_open;
        EXPECT_EQ(numbers(register_view(s, today_iso())), c.shown);
    }
    // Newest first and each year once, although last year has three documents.
    EXPECT_EQ(register_years(s.invoicing.store, reg.year), (std::vector<std::uint32_t>{reg.year, reg.year - 1}));
    EXPECT_EQ(register_years(s.invoicing.store, reg.year + 1),
              (std::vector<std::uint32_t>{reg.year + 1, reg.year, reg.year - 1}))
        << "a year without invoices yet is offered when it is the current one";

    // Clears the customer left by the last case, which matches nobody and would leave the register
    // empty.
    s.invoicing.desk.view = {};
    s.invoicing.desk.view.anno = reg.year - 1;
    const RegisterView v = register_view(s, today_iso());
    ASSERT_EQ(v.rows.size(), 3u);
    // Row 1 is the overdue invoice, since rows follow the document numbers. An ordinary row gives
    // no colour at all, which is why the result is compared with nullopt.
    EXPECT_EQ(row_colour(v.rows[1]), palette::RED);
    EXPECT_EQ(row_colour(v.rows[2]), palette::GREY) << "the credit note";
    EXPECT_EQ(row_colour(v.rows[0]), std::nullopt) << "paid";
    EXPECT_EQ(overdue_text(v.rows[1], today_iso()).rfind("scaduta da ", 0), 0u);
    EXPECT_EQ(due_text(v.rows[2]), "");
    EXPECT_EQ(credit_note_text(*v.rows[2].fattura),
              fmt::format("Nota di credito che corregge la fattura n. 1/{} del 04/03/{}", reg.year - 1, reg.year - 1));
    // Of three documents only the overdue invoice counts as still to be paid: the first is paid
    // and a credit note is not something to collect.
    EXPECT_EQ(v.da_incassare, 1u);
    EXPECT_EQ(v.scadute, 1u);
    EXPECT_EQ(register_summary_text(v),
              fmt::format("3 documenti · 1 da incassare (€ {}), 1 scaduta", euro_text(summary(reg.overdue).totale)));
    // March, October (the overdue invoice and the credit note), the year.
    ASSERT_EQ(v.totals.size(), 3u);
    // Months without documents get no entry, so October comes right after March and the year's
    // total is last.
    EXPECT_EQ(month_name(v.totals[1].mese), "Ottobre");
    EXPECT_EQ(v.totals[1].documenti, 2u);
    // With A the March invoice and B the overdue one, the year adds up to A + B - A = B.
    EXPECT_EQ(v.totals[2].totale, summary(reg.overdue).totale) << "the credit note takes the first invoice back";
}

TEST_F(InvoicesScreen, PaymentsAreMarkedTodayOnATypedDayOrTakenBack) {
    const std::string id = invoice_id(reg.overdue);
    mark_invoice_paid(s, id);
    // Loaded again from disk, so the check fails if the payment was recorded only in memory.
    EXPECT_EQ(load_invoice_store(s.store.data_folder).incassi.at(id), today_iso());
    ASSERT_TRUE(s.status);
    EXPECT_EQ(s.status->text, fmt::format("Fattura n. {} incassata il {}.", reg.overdue.numero, iso_to_display(today_iso())));

    begin_payment_date(s, id);
    EXPECT_EQ(s.invoicing.desk.view.incasso_input, iso_to_display(today_iso())) << "opened with its day";
    // A day in last November is in the past whenever the test runs, so the rule against future
    // dates cannot get in the way.
    const std::string typed = fmt::format("15/11/{}", reg.year - 1);
    s.invoicing.desk.view.incasso_input = typed;
    confirm_payment_date(s);
    EXPECT_FALSE(s.invoicing.desk.view.incasso_di);
    EXPECT_EQ(load_invoice_store(s.store.data_folder).incassi.at(id), *parse_typed_date(typed));

    // take_back_payment is given no id: it acts on the invoice whose payment window is open, so
    // begin_payment_date has to come first.
    begin_payment_date(s, id);
    take_back_payment(s);
    EXPECT_FALSE(load_invoice_store(s.store.data_folder).incassi.contains(id));
    s.invoicing.desk.view.anno = reg.year - 1;
    // Being overdue is worked out from the due date and the payments, so removing the payment is
    // enough to bring it back.
    EXPECT_TRUE(register_view(s, today_iso()).rows[1].scaduta) << "overdue again";

    // 31/02/2026 has the right shape but is no calendar day, so it gets the same message as a
    // plain word. Tomorrow is computed from today's date and refused as future.
    const struct {
        std::string typed;
        std::string problem;
    } days[] = {
        {"31/02/2026", "Scrivi la data come gg/mm/aaaa."},
        {"domani", "Scrivi la data come gg/mm/aaaa."},
        {iso_to_display(iso_plus_days(today_iso(), 1)), "La data dell'incasso non può essere nel futuro."},
        {iso_to_display(today_iso()), ""},
    };
    for (const auto& d : days) EXPECT_EQ(payment_date_problem(d.typed, today_iso()), d.problem) << d.typed;
    begin_payment_date(s, id);
    s.invoicing.desk.view.incasso_input = "31/02/2026";
    confirm_payment_date(s);
    EXPECT_TRUE(s.invoicing.desk.view.incasso_di) << "a day that is no date keeps the window open";
    EXPECT_FALSE(load_invoice_store(s.store.data_folder).incassi.contains(id));
}

TEST_F(InvoicesScreen, ToInvoiceListsAcceptedQuotesWithoutAnInvoiceAndPicksOneCustomer) {
    // The later quote is added first, so the expected order can only come from sorting by date and
    // not from the order of entry.
    Preventivo second = add_quote(s, reg.hotel, fmt::format("{}-12-12", reg.year - 1));
    Preventivo other = add_quote(s, reg.pizzeria, fmt::format("{}-12-01", reg.year - 1));
    ToInvoiceView v = to_invoice_view(s);
    std::vector<std::string> listed;
    for (const DaFatturare& d : v.rows) listed.push_back(d.preventivo->numero);
    EXPECT_EQ(listed, (std::vector<std::string>{other.numero, reg.open_quote.numero, second.numero}))
        << "oldest first, the invoiced ones left out";
    EXPECT_EQ(to_invoice_label(s), "Da fatturare (3)");

    // The first pick fixes the customer: the pizzeria's quote is then ignored, while the hotel's
    // other quote joins the selection.
    toggle_pick(s, second.numero);
    toggle_pick(s, other.numero);  // another customer: refused
    toggle_pick(s, reg.open_quote.numero);
    EXPECT_EQ(s.invoicing.desk.view.selezionati, (std::set<std::string>{second.numero, reg.open_quote.numero}));
    EXPECT_FALSE(can_pick(s, other));
    // The view taken before the picks does not know about them, so it is built again.
    v = to_invoice_view(s);
    EXPECT_EQ(v.picked, 2u);
    EXPECT_EQ(v.picked_customer, "Hotel Alpino S.n.c.");

    // Another computer invoices one of the picked quotes: the tab's click drops it.
    AppState elsewhere = shop.start();
    issue(elsewhere, {*find_quote(elsewhere.store, second.numero)}, today_iso());
    click_tab(s, Screen::Invoices);
    EXPECT_EQ(s.invoicing.desk.view.selezionati, (std::set<std::string>{reg.open_quote.numero}));
    EXPECT_EQ(register_view(s, today_iso()).rows.size(), 2u) << "the other computer's invoice is in the register";

    // Without an id, customers are compared by name, ignoring case and outer spaces. Once one has
    // an id the same names no longer match, so the order of these checks matters.
    Cliente typed_a, typed_b;
    typed_a.nome = "Mario Rossi";
    typed_b.nome = " mario rossi";
    EXPECT_TRUE(same_customer(typed_a, typed_b));
    typed_b.id = 9;
    EXPECT_FALSE(same_customer(typed_a, typed_b)) << "a quote of the book is not one typed by hand";
}

TEST_F(InvoicesScreen, TheCourtesyPdfIsWrittenOnceIntoTheInvoicesFolder) {
    const std::string id = invoice_id(reg.current);
    const auto first = invoice_document(s, id);
    ASSERT_TRUE(first.has_value()) << first.error();
    EXPECT_EQ(first->parent_path(), s.store.data_folder / "FATTURE");
    EXPECT_EQ(first->filename().string(), invoice_pdf_file_name(reg.current));
    EXPECT_EQ(read_file(*first).substr(0, 5), "%PDF-");
    // The marker replaces the real PDF; if the second call wrote the copy again, the marker would
    // be gone.
    testing_support::write_file(*first, "%PDF- kept");
    EXPECT_EQ(read_file(*invoice_document(s, id)), "%PDF- kept") << "an issued invoice's copy is not written again";
    EXPECT_FALSE(invoice_document(s, "1999/00001").has_value());

    // A file where the folder should be: the Italian message, nothing opened.
    s.invoicing.store.negozio.cartella = (s.store.data_folder / "impostazioni.json" / "FATTURE").string();
    const auto refused = invoice_document(s, id);
    ASSERT_FALSE(refused.has_value());
    open_invoice_pdf(s, id);
    ASSERT_TRUE(s.status);
    EXPECT_TRUE(s.status->is_error);
    EXPECT_EQ(s.status->text, refused.error());
}

TEST_F(InvoicesScreen, TheMailProgramGetsTheInvoiceWithItsCustomersAddress) {
    // Set up before the command, because it supplies the mail program that records its arguments
    // in a file.
    testing_support::DesktopSandbox desktop;
    send_invoice_by_email(s, invoice_id(reg.overdue));
    // The launch runs in the background, so the test waits for it to end and then for the recorded
    // file; reading at once could find nothing.
    ASSERT_TRUE(wait_for_runs(s, 20s));
    take_launch_failures(s);
    ASSERT_TRUE(testing_support::wait_for_file(desktop.mail_args));
    auto fields = testing_support::mailto_fields(testing_support::recorded_args(desktop.mail_args).at(0));
    EXPECT_EQ(fields["to"], "amministrazione2@example.it");
    EXPECT_EQ(fields["subject"], invoice_pdf_title(reg.overdue));
    EXPECT_EQ(fields["subject"].rfind(fmt::format("Fattura n. 2/{} del 06/10/{}", reg.year - 1, reg.year - 1), 0), 0u);
    EXPECT_EQ(fields["body"], invoice_email_body(reg.overdue, false));
    EXPECT_EQ(fs::path(fields["attach"]).filename().string(), invoice_pdf_file_name(reg.overdue));
    EXPECT_FALSE(s.pending) << "no question of marking a quote sent";

    const std::string body = invoice_email_body(reg.overdue, false);
    // The amount looked for is da_pagare and not totale, because with a split payment the customer
    // owes less than the total.
    for (const std::string& part : {std::string("Gentile Pizzeria Da Gino,"), euro_text(summary(reg.overdue).da_pagare),
                                   fmt::format("con scadenza il 30/11/{}", reg.year - 1),
                                   std::string("IBAN: IT60X0542811101000000123456"), std::string("Sistema di Interscambio")})
        EXPECT_NE(body.find(part), std::string::npos) << part << "\n" << body;
    EXPECT_EQ(invoice_email_body(reg.overdue, true).find("scadenza"), std::string::npos) << "paid: no due date";
    const std::string note = invoice_email_body(reg.note, false);
    EXPECT_NE(note.find(fmt::format("nota di credito n. 3/{}", reg.year - 1)), std::string::npos) << note;
    EXPECT_NE(note.find(fmt::format("che corregge la fattura n. 1/{} del 04/03/{}", reg.year - 1, reg.year - 1)),
              std::string::npos)
        << note;
}

TEST_F(InvoicesScreen, TheRegisterGoesToTheAccountantAndTheFolderOpens) {
    export_register_csv(s, reg.year - 1);
    const fs::path csv = s.store.data_folder / "FATTURE" / fmt::format("Registro_fatture_{}.csv", reg.year - 1);
    ASSERT_TRUE(s.status);
    EXPECT_FALSE(s.status->is_error);
    EXPECT_NE(s.status->text.find(csv.string()), std::string::npos) << s.status->text;
    const std::string text = read_file(csv);
    // The leading line break ties the match to the start of a row, so 2/ cannot be found inside a
    // longer number such as 12/. It also requires CRLF line ends.
    EXPECT_NE(text.find(fmt::format("\r\n2/{};06/10/{};Fattura;Pizzeria Da Gino;", reg.year - 1, reg.year - 1)),
              std::string::npos)
        << text;
    // The semicolons on both sides make it a whole field, written with a decimal comma.
    EXPECT_NE(text.find(";22,00;"), std::string::npos) << text;
    EXPECT_EQ(text.find(fmt::format("1/{};", reg.year)), std::string::npos) << "only the year shown";

    // With the folder removed, the command has to create it again before handing it to the viewer.
    fs::remove_all(s.store.data_folder / "FATTURE");
    testing_support::DesktopSandbox desktop;
    open_invoice_folder(s);
    ASSERT_TRUE(testing_support::wait_for_file(desktop.viewer_args));
    EXPECT_EQ(testing_support::recorded_args(desktop.viewer_args),
              std::vector<std::string>{(s.store.data_folder / "FATTURE").string()});

    // A file where the folder should be.
    s.invoicing.store.negozio.cartella = (s.store.data_folder / "impostazioni.json").string();
    open_invoice_folder(s);
    ASSERT_TRUE(s.status);
    // The successful export has already left a status, so its mere presence proves nothing; the
    // error flag shows that it was replaced.
    EXPECT_TRUE(s.status->is_error);
    EXPECT_EQ(s.status->text.rfind("Non riesco a creare la cartella delle fatture", 0), 0u) << s.status->text;
}

}  // namespace
}  // namespace tavolinex
