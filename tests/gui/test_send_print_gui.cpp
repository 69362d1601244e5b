// Sending, printing, the PDF folder and the follow-up list, used through the window as a
// person does, with the desktop's real helpers behind the buttons.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include <fmt/format.h>

#include "gui/driver.hpp"
#include "storage/invii.hpp"
#include "support/desktop_sandbox.hpp"
#include "ui/commands/design_import.hpp"
#include "ui/commands/desktop.hpp"
#include "ui/commands/email.hpp"
#include "ui/commands/follow_up.hpp"
#include "ui/screens/quote_screen.hpp"
#include "ui/screens/shell.hpp"
#include "ui/state/app_state.hpp"
#include "ui/state/unsaved_work.hpp"
#include "ui/ui_support.hpp"
#include "util/dates.hpp"

namespace tavolinex {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using gui_driver::Driver;
using testing_support::CupsServer;
using testing_support::DesktopSandbox;
using testing_support::mailto_fields;
using testing_support::read_file;
using testing_support::recorded_args;
using testing_support::wait_for_file;
using ui_support::Shop;

// Each Driver in this file is opened at this size; the check for cut-off row widgets in the
// follow-up test depends on it.
const ImVec2 kSmallest(1000.f, 650.f);

// Frames until the mail or print command has ended and its report is on the status line.
void until_reported(Driver& ui) {
    // On a timeout the fatal assertion leaves only this helper, not the test that called it, so
    // the caller still runs its own checks afterwards.
    ASSERT_TRUE(wait_for_runs(ui.state(), 20s));
    ui.settle();
}

TEST(SendPrintWindow, EmailThenTheQuestionMarksTheQuoteSent) {
    DesktopSandbox desktop;
    Shop shop;
    AppState s = shop.start();
    s.open_quote.cliente.nome = "Bar Rosa";
    s.open_quote.cliente.email = "bar.rosa@example.it";
    // A line added by hand brings no design with it, which is why the choice with the approval
    // sheet has to be greyed out below.
    s.open_quote.righe.push_back(new_manual_line(s.open_quote));
    Driver ui(s, kSmallest);
    ui.settle();

    // The mail asks which documents, as "Stampa" does; without a design only the quote.
    ui.click_on("Invia per e-mail");
    ui.settle();
    ASSERT_TRUE(ui.shown("Il preventivo e il foglio di approvazione"));
    EXPECT_TRUE(ui.item("Il preventivo e il foglio di approvazione").disabled);
    ui.click_on("Il preventivo");
    until_reported(ui);
    // The recorded arguments are waited for separately from the command's end, so the read below
    // does not depend on which of the two comes first.
    ASSERT_TRUE(wait_for_file(desktop.mail_args));
    auto fields = mailto_fields(recorded_args(desktop.mail_args).at(0));
    EXPECT_EQ(fields["to"], "bar.rosa@example.it");
    // rfind with position 0 only tests the start of the string, so the subject may go on after the
    // number.
    EXPECT_EQ(fields["subject"].rfind("Preventivo P001", 0), 0u) << fields["subject"];
    // Nothing in the test has saved the quote, so finding P001 in the store shows that sending
    // saved it first.
    ASSERT_NE(find_quote(s.store, "P001"), nullptr);
    // canonical throws when the path does not exist, so this comparison also needs the PDF to be
    // on the disk.
    EXPECT_EQ(fields["attach"], fs::canonical(find_quote(s.store, "P001")->pdf).string());

    ASSERT_TRUE(s.pending) << "the question after the mail program opened";
    ui.click_on("Sì", "Conferma");
    ui.settle();
    EXPECT_FALSE(s.pending);
    EXPECT_EQ(s.open_quote.stato, QuoteState::Inviato);
    // The open quote and the stored one are separate copies; both have to carry the new state, or
    // the editor and the archive would disagree.
    EXPECT_EQ(find_quote(s.store, "P001")->stato, QuoteState::Inviato);
    EXPECT_EQ(sent_on_text(s), "Inviato il " + iso_to_display(today_iso()));
    EXPECT_FALSE(quote_is_modified(s));

    // "No" leaves a draft as it is.
    s.open_quote.stato = QuoteState::Bozza;
    // The stored copy is still Inviato from the first half. Saving puts Bozza there, so the check
    // after "No" really tests that the answer changed nothing.
    ui.click_on("Salva");
    ui.click_on("Invia per e-mail");
    ui.settle();
    ui.click_on("Il preventivo");
    until_reported(ui);
    ASSERT_TRUE(s.pending);
    ui.click_on("No", "Conferma");
    ui.settle();
    EXPECT_EQ(find_quote(s.store, "P001")->stato, QuoteState::Bozza);

    // The folder of the documents opens in the file manager.
    fs::remove(desktop.viewer_args);
    ui.click_on("Apri la cartella dei PDF");
    // The old record was removed before the click, so this wait can only end with the arguments of
    // the run that the click started.
    ASSERT_TRUE(wait_for_file(desktop.viewer_args));
    // The whole list is compared: the folder has to be the one and only argument.
    EXPECT_EQ(recorded_args(desktop.viewer_args), std::vector<std::string>{effective_pdf_folder(s.store).string()});
}

TEST(SendPrintWindow, TheMailCanCarryTheApprovalSheetToo) {
    DesktopSandbox desktop;
    Shop shop;
    AppState s = shop.start();
    const fs::path design = shop.tmp / "ricami" / "logo.dst";
    testing_support::write_file(design, ui_support::dst_design(900, 2));
    // The design file has to be on the disk before it is imported. Its line gives the approval
    // sheet something to show, so the choice greyed out in the test above can be clicked here.
    import_design_file(s, design, LineTarget{});
    s.open_quote.cliente.nome = "Bar Rosa";
    s.open_quote.cliente.email = "bar.rosa@example.it";
    Driver ui(s, kSmallest);
    ui.settle();

    // Escape closes the menu and sends nothing.
    ui.click_on("Invia per e-mail");
    ui.settle();
    ASSERT_TRUE(ui.shown("Il preventivo e il foglio di approvazione"));
    ui.key(gui_driver::kEscape);
    ui.settle();
    EXPECT_FALSE(ui.shown("Il preventivo e il foglio di approvazione"));
    // Sending saves the quote, as the test above shows, so an empty store means the menu did not
    // start it.
    EXPECT_TRUE(s.store.quotes.empty());

    ui.click_on("Invia per e-mail");
    ui.settle();
    ui.click_on("Il preventivo e il foglio di approvazione");
    until_reported(ui);
    ASSERT_TRUE(wait_for_file(desktop.mail_args)) << (s.status ? s.status->text : "no status");
    const std::string uri = recorded_args(desktop.mail_args).at(0);
    // The address repeats "attach" once for each document. mailto_values gathers all of them in
    // order, where a lookup in mailto_fields gives a single value.
    const std::vector<std::string> attached = testing_support::mailto_values(uri, "attach");
    ASSERT_EQ(attached.size(), 2u) << uri;
    const Preventivo* saved = find_quote(s.store, "P001");
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(attached[0], fs::canonical(saved->pdf).string());
    // The sheet is written for the message, beside the quote's document.
    EXPECT_NE(attached[1], attached[0]);
    EXPECT_EQ(fs::path(attached[1]).parent_path(), fs::path(attached[0]).parent_path());
    // Eight characters are exactly the length of "%PDF-1.4"; an empty file would give an empty
    // string and fail.
    EXPECT_EQ(read_file(attached[1]).substr(0, 8), "%PDF-1.4");
    EXPECT_NE(mailto_fields(uri)["body"].find("In allegato trova anche il foglio di approvazione dei ricami: se va "
                                              "tutto bene, ce lo rimandi firmato."),
              std::string::npos);

    // The quote alone, as before.
    ui.click_on("No", "Conferma");
    // Without this the wait below would be met by the first message's record, and the count would
    // be 2 instead of 1.
    fs::remove(desktop.mail_args);
    ui.click_on("Invia per e-mail");
    ui.settle();
    ui.click_on("Il preventivo");
    until_reported(ui);
    ASSERT_TRUE(wait_for_file(desktop.mail_args));
    EXPECT_EQ(testing_support::mailto_values(recorded_args(desktop.mail_args).at(0), "attach").size(), 1u);
}

TEST(SendPrintWindow, AQuoteSentAgainAfterDaSollecitareSaysSo) {
    DesktopSandbox desktop;
    Shop shop;
    AppState s = shop.start();
    const std::string today = today_iso();
    // The quote is dated 40 days ago and sent 38 days ago. With two different days, a text that
    // mixes up the quote's date and the day of sending fails.
    Preventivo q = new_quote(s.store.settings.listino, iso_plus_days(today, -40));
    q.cliente.nome = "Pizzeria Da Gino";
    q.cliente.email = "gino@example.it";
    q.righe.push_back(new_manual_line(q));
    q.stato = QuoteState::Inviato;
    ASSERT_TRUE(save_quote(s.store, q));
    // The number is read from the quote after it was saved, so the day of sending is recorded
    // under the number the archive knows.
    ASSERT_TRUE(record_sent(s, q.numero, iso_plus_days(today, -38)));
    Driver ui(s, kSmallest);
    ui.settle();
    const auto body_sent = [&] {
        until_reported(ui);
        // A non-fatal check is needed here: the ASSERT macros only work in functions that return
        // nothing, and this one returns the body.
        EXPECT_TRUE(wait_for_file(desktop.mail_args)) << (s.status ? s.status->text : "no status");
        const std::string body = mailto_fields(recorded_args(desktop.mail_args).at(0))["body"];
        // The record is removed after each reading, so the second call cannot pass on the first
        // message's text.
        fs::remove(desktop.mail_args);
        return body;
    };
    // The expected text stops just before the amount, so a change of prices does not touch this
    // test.
    const std::string expected_start =
        fmt::format("Gentile Pizzeria Da Gino,\n\nLe riscrivo per il preventivo {} del {} che Le avevo inviato il {}, "
                    "per un totale di € ",
                    q.numero, iso_to_display(q.data), iso_to_display(iso_plus_days(today, -38)));

    // From the follow-up list.
    ui.click_on(tab_label(s, Screen::Archive), "barra");
    ui.settle();
    ui.click_on("##filtrostato");
    ui.settle();
    ui.click_on("Da sollecitare");
    ui.settle();
    // There is only one quote, so row 0 is the right one. The list sends at once, while the
    // editor's button further down first asks which documents.
    ui.click_on("Invia per e-mail", "tabarch", 0);
    std::string body = body_sent();
    EXPECT_EQ(body.rfind(expected_start, 0), 0u) << body;
    EXPECT_NE(body.find("IVA compresa: lo trova di nuovo in allegato.\n"), std::string::npos) << body;
    EXPECT_NE(body.find("Quando ha un momento, mi farebbe piacere sapere cosa ne pensa."), std::string::npos) << body;
    // The phrase must be absent, so a message that carries both the reminder and this wording
    // fails too.
    EXPECT_EQ(body.find("in allegato il preventivo"), std::string::npos) << body;

    // Opened in the editor and sent from there: the same.
    ui.click_on("Apri", "tabarch", 0);
    ui.settle();
    // Stopping here keeps the second half from checking a message written for some other quote.
    ASSERT_EQ(s.open_quote.numero, q.numero);
    ui.click_on("Invia per e-mail", "riepilogo");
    ui.settle();
    ui.click_on("Il preventivo");
    body = body_sent();
    EXPECT_EQ(body.rfind(expected_start, 0), 0u) << body;
}

// invii.json holding a key of another version nested 40,000 levels deep: the file counts as
// damaged, and marking a quote sent by hand still records the day.
TEST(SendPrintWindow, AMemoryFileNestedTooDeepDoesNotStopTheMarkSent) {
    Shop shop;
    // The brackets balance, so the text is well-formed JSON and only its depth can make the reader
    // refuse it.
    const std::string deep = std::string(40'000, '[') + std::string(40'000, ']');
    // The file is written before the shop starts, because the state's memory of sent quotes is
    // checked right after the start.
    testing_support::write_file(send_memory_file(shop.store().data_folder),
                                R"({"inviati": {"P000": "2027-01-04"}, "nuovo": )" + deep + "}");
    AppState s = shop.start();
    // The entry for P000 is good by itself, yet it is dropped too: a damaged file is refused
    // whole, not key by key.
    EXPECT_TRUE(s.sends.inviati.empty()) << "read as damaged";
    Driver ui(s, kSmallest);
    ui.settle();
    ui.type_into("##cliente", "Pizzeria Da Gino");
    ui.click_on("##stato");
    ui.click_on("Inviato");
    ui.click_on("Salva", "riepilogo");
    ui.settle();
    ASSERT_NE(find_quote(s.store, "P001"), nullptr);
    EXPECT_EQ(find_quote(s.store, "P001")->stato, QuoteState::Inviato);
    EXPECT_EQ(sent_on_text(s), "Inviato il " + iso_to_display(today_iso()));
    // Read again from the disk: the damaged file must have been replaced by one that reads. A
    // missing P001 makes at() throw, which also fails the test.
    EXPECT_EQ(read_send_memory(s.store.data_folder).inviati.at("P001"), today_iso());
}

TEST(SendPrintWindow, StampaAsksWhichDocumentAndPrintsIt) {
    CupsServer cups;
    // A machine without a usable server skips the test and does not fail it; nothing after this
    // line runs in that case.
    if (!cups.error.empty()) GTEST_SKIP() << "no CUPS server for the printing test: " << cups.error;
    Shop shop;
    AppState s = shop.start();
    s.open_quote.righe.push_back(new_manual_line(s.open_quote));
    Driver ui(s, kSmallest);
    ui.settle();

    // The approval sheet needs a design that can be read.
    ui.click_on("Stampa");
    ui.settle();
    ASSERT_TRUE(ui.shown("Il foglio di approvazione"));
    EXPECT_TRUE(ui.item("Il foglio di approvazione").disabled);
    ui.click_on("Il preventivo");
    until_reported(ui);
    ASSERT_TRUE(s.status);
    // The helper returns when the command has ended, well or badly, so success has to be checked
    // on its own.
    EXPECT_FALSE(s.status->is_error) << s.status->text;
    ASSERT_TRUE(cups.wait_for_jobs(1));
    // The printed job must match the saved PDF byte for byte, which also shows that printing saved
    // the quote and wrote its document.
    EXPECT_EQ(read_file(cups.jobs()[0]), read_file(find_quote(s.store, "P001")->pdf));
}

TEST(SendPrintWindow, TheSettingsChooseThePrinterCopiesAndTheFollowUpDelay) {
    CupsServer cups;
    if (!cups.error.empty()) GTEST_SKIP() << "no CUPS server for the printer list: " << cups.error;
    Shop shop;
    AppState s = shop.start();
    // The window opens on the quote screen, so the settings tab has to be clicked before its
    // fields can be found.
    Driver ui(s, kSmallest);
    ui.settle();
    ui.click_on(tab_label(s, Screen::PriceList), "barra");
    ui.settle();
    ui.click_on("##stampante");
    ui.settle();
    ui.click_on("registro");
    ui.settle();
    // Both number fields are labelled "##campo"; the part before ">>" tells them apart.
    ui.type_into("copie>>##campo", "3");
    ui.type_into("sollecito>>##campo", "10");
    ui.settle();
    // Read from the disk and not from the state, with no click on "Salva" before: the three
    // choices must have been written as they were made.
    const SendMemory m = read_send_memory(s.store.data_folder);
    ASSERT_EQ(m.stampa.size(), 1u);
    // Only the value is compared, a printer with its copies; the key it is kept under is left
    // open.
    EXPECT_EQ(m.stampa.begin()->second, (PrinterChoice{"registro", 3}));
    EXPECT_EQ(m.giorni_sollecito, 10u);
    // Not part of the settings' working copy: nothing to save there.
    EXPECT_FALSE(ui.find("Salva", "salvalistino") && !ui.item("Salva", "salvalistino").disabled);
}

TEST(SendPrintWindow, DaSollecitareListsTheWaitingQuotesOldestFirst) {
    DesktopSandbox desktop;
    Shop shop;
    AppState s = shop.start();
    const std::string today = today_iso();
    // Saved in this order they become P001 (9 days), P002 (2 days) and P003 (40 days). P002 is too
    // recent to be listed, and P003 has to come before P001, so neither the order of saving nor
    // that of the numbers gives the right list.
    for (int days : {9, 2, 40}) {
        // All three quotes carry today's date; only the recorded day of sending differs, so the
        // list has to go by that day.
        Preventivo q = new_quote(s.store.settings.listino, today);
        q.cliente.nome = fmt::format("Cliente {}", days);
        q.cliente.email = "c@example.it";
        q.stato = QuoteState::Inviato;
        ASSERT_TRUE(save_quote(s.store, q));
        ASSERT_TRUE(record_sent(s, q.numero, iso_plus_days(today, -days)));
    }
    Driver ui(s, kSmallest);
    ui.settle();
    ui.click_on(tab_label(s, Screen::Archive), "barra");
    ui.settle();
    ui.click_on("##filtrostato");
    ui.settle();
    ui.click_on("Da sollecitare");
    ui.settle();
    EXPECT_TRUE(s.archive_follow_up);
    // At the smallest window every button of a row is whole in view.
    for (const auto& it : ui.items()) {
        if (it.window.find("tabarch") != std::string::npos && it.visible) {
            // A widget may pass the right edge of its clipping area by up to 6 units before it
            // counts as cut off.
            EXPECT_LE(it.rect.Max.x, it.clip.Max.x + 6.f) << "a row's widget is cut off at the right";
        }
    }
    // Two rows, each with its button; the first is the oldest (P003, 40 days).
    EXPECT_TRUE(ui.find("Invia per e-mail", "tabarch", 1));
    // Indexes start at 0, so finding 1 but not 2 means exactly two rows.
    EXPECT_FALSE(ui.find("Invia per e-mail", "tabarch", 2));
    ui.click_on("Invia per e-mail", "tabarch", 0);
    until_reported(ui);
    ASSERT_TRUE(wait_for_file(desktop.mail_args)) << (s.status ? s.status->text : "no status");
    EXPECT_EQ(mailto_fields(recorded_args(desktop.mail_args).at(0))["subject"].rfind("Preventivo P003", 0), 0u);
    EXPECT_FALSE(s.pending) << "a quote already sent is not asked about";

    // Back to every state.
    ui.click_on("##filtrostato");
    ui.settle();
    ui.click_on("Tutti");
    ui.settle();
    EXPECT_FALSE(s.archive_follow_up);
    // With the filter off the quote sent 2 days ago is back, so a third button exists.
    EXPECT_TRUE(ui.find("Invia per e-mail", "tabarch", 2));
}

}  // namespace
}  // namespace tavolinex
