// Sending, printing and following up, with the desktop's real helpers: xdg-email and
// xdg-open with recording handlers, lp and lpstat against a CUPS server of the test's own.

#include <gtest/gtest.h>

#include <filesystem>

#include "storage/invii.hpp"
#include "support/desktop_sandbox.hpp"
#include "support/temp_dir.hpp"
#include "ui/commands/confirm.hpp"
#include "ui/commands/design_import.hpp"
#include "ui/commands/desktop.hpp"
#include "ui/commands/documents.hpp"
#include "ui/commands/email.hpp"
#include "ui/commands/follow_up.hpp"
#include "ui/commands/printing.hpp"
#include "ui/commands/quote_file.hpp"
#include "ui/screens/quote_screen.hpp"
#include "ui/state/app_state.hpp"
#include "ui/state/unsaved_work.hpp"
#include "ui_support.hpp"
#include "util/dates.hpp"

namespace tavolinex {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_support::CupsServer;
using testing_support::DesktopSandbox;
using testing_support::mailto_fields;
using testing_support::read_file;
using testing_support::recorded_args;
using testing_support::wait_for_file;
using ui_support::Shop;

// Quotes, names and addresses that a shell would take for commands.
constexpr const char* kNastyName = "Bar \"Da Mario\"; $(touch /tmp/tavolinex-pwned) `id` & Figli\nseconda riga";
// Single quotes here, against the double quotes, backticks and line break of the customer's name,
// so both quoting styles of a shell are tried. Its marker file has a name of its own, which tells
// which of the two texts was run.
constexpr const char* kNastyShop = "Ricami 'Rossi'; $(touch /tmp/tavolinex-pwned2)";

// Waits until the started commands have ended, then lets take_launch_failures bring their outcome
// into the state. Tests read s.status and s.pending after this call, because the commands run on
// while the send or print call has already returned. The ASSERT ends just this helper; the calling
// test goes on with the failure recorded.
void settle_runs(AppState& s) {
    ASSERT_TRUE(wait_for_runs(s, 20s)) << "a mail or print command did not end";
    take_launch_failures(s);
}

// A desktop with a recording mail handler, a shop, and an open quote with one manual line that has
// not been saved yet. The first send therefore has to save it too, which is how it comes to be
// found as P001.
class SendByEmail : public ::testing::Test {
protected:
    SendByEmail() {
        s = shop.start();
        s.store.settings.ditta.nome = kNastyShop;
        s.store.settings.validita_giorni = 30;
        s.open_quote.cliente.nome = kNastyName;
        s.open_quote.cliente.email = " mario@example.it ";
        // A quote without lines is refused before a mail command starts, so the fixture needs at
        // least this one.
        s.open_quote.righe.push_back(new_manual_line(s.open_quote));
        // A marker left behind by an earlier run would make the checks for it fail. Removing a
        // file that is not there is no error.
        fs::remove("/tmp/tavolinex-pwned");
        fs::remove("/tmp/tavolinex-pwned2");
    }

    // Declared first, so the sandbox's environment is set up before shop.start() runs in the
    // constructor body, and it is taken down after the shop and the state.
    DesktopSandbox desktop;
    Shop shop;
    AppState s;
};

TEST_F(SendByEmail, TheMailProgramGetsAddressSubjectBodyAndTheWrittenPdfUnchanged) {
    send_open_quote_by_email(s);
    settle_runs(s);
    // The end of the mail command does not prove that the handler has written its record, since
    // the handler may outlive the wait; the file is waited for separately.
    ASSERT_TRUE(wait_for_file(desktop.mail_args));

    const auto args = recorded_args(desktop.mail_args);
    ASSERT_EQ(args.size(), 1u) << "the handler gets the message as one mailto: argument";
    // Not const, because the lookups below use operator[]. A field the message lacks then reads as
    // an empty text and fails its comparison.
    auto fields = mailto_fields(args[0]);
    const Preventivo* saved = find_quote(s.store, "P001");
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(fields["to"], "mario@example.it");
    EXPECT_EQ(fields["subject"], std::string("Preventivo P001 - ") + kNastyShop);
    EXPECT_EQ(fields["body"], email_body(*saved, s.store.settings));
    // The comparison above has email_body on both sides and would also hold if that function
    // altered the name. This one looks for the raw name, line break included.
    EXPECT_NE(fields["body"].find(kNastyName), std::string::npos) << fields["body"];
    // The last day of validity is counted from the date stored in the quote: 30 days, as set in
    // the fixture.
    EXPECT_NE(fields["body"].find("Il preventivo è valido fino al " +
                                  iso_to_display(iso_plus_days(saved->data, 30))),
              std::string::npos);

    // The attachment is the document just written for this quote.
    ASSERT_FALSE(saved->pdf.empty());
    // The handler is given an absolute path with links resolved, so the stored path is brought to
    // the same form before comparing.
    EXPECT_EQ(fields["attach"], fs::canonical(saved->pdf).string());
    EXPECT_EQ(read_file(fields["attach"]).substr(0, 8), "%PDF-1.4");
    // Sending saved the quote and recorded the PDF's path in it; the open copy must carry both, or
    // the user would be asked to save changes never made.
    EXPECT_FALSE(quote_is_modified(s));

    EXPECT_FALSE(fs::exists("/tmp/tavolinex-pwned")) << "a customer's text ran as a command";
    EXPECT_FALSE(fs::exists("/tmp/tavolinex-pwned2"));

    // Asked once whether the quote went out; "Sì" marks it and remembers the day.
    ASSERT_TRUE(s.status);
    EXPECT_FALSE(s.status->is_error) << s.status->text;
    ASSERT_TRUE(s.pending);
    ASSERT_TRUE(std::holds_alternative<pending::MarkSent>(*s.pending));
    EXPECT_EQ(confirmation_question(*s.pending),
              "Il messaggio con il preventivo P001 è pronto. Lo segno come \"Inviato\"?");
    answer_confirmation(s, true);
    // The answer has to reach the stored quote and the open copy alike. If one kept the old state,
    // quote_is_modified below would report a difference.
    EXPECT_EQ(find_quote(s.store, "P001")->stato, QuoteState::Inviato);
    EXPECT_EQ(s.open_quote.stato, QuoteState::Inviato);
    EXPECT_FALSE(quote_is_modified(s));
    // The day is kept in the send memory in the data folder, under the quote's number, not in the
    // quote itself.
    EXPECT_EQ(read_send_memory(s.store.data_folder).inviati.at("P001"), today_iso());
    EXPECT_EQ(sent_on_text(s), "Inviato il " + iso_to_display(today_iso()));

    // Sent again: the quote is no draft any more, so nothing is asked.
    send_open_quote_by_email(s);
    settle_runs(s);
    EXPECT_FALSE(s.pending);
}

// The handler is replaced by a script that records its arguments, sleeps for 8 seconds, prints a
// line and then writes a second file. The question must appear during the sleep, and the script
// must still get to its last command.
TEST_F(SendByEmail, AMailProgramThatStaysOpenCountsAsOpenedAndIsNotCutOff) {
    // As a mail program started afresh: it keeps xdg-email waiting while the user writes,
    // and it writes to the output it was given.
    const fs::path script = desktop.dir / "bin" / "posta-di-prova";
    // Written as the script's very last act. Absent after settle_runs, it shows the wait ended
    // early; present later, it shows the script was not killed.
    const fs::path late = desktop.dir / "scritto-dopo";
    // Each argument is ended by a zero byte, so one that contains a line break stays whole. The
    // echo after the sleep is the critical step: with nobody reading the other end of the pipe,
    // the shell would be stopped there and the last file would never appear.
    testing_support::write_file(script, "#!/bin/sh\nprintf '%s\\0' \"$@\" > '" + desktop.mail_args.string() +
                                            "'\nsleep 8\necho ancora aperto\necho fatto > '" + late.string() + "'\n");
    // A freshly written file has no execute permission, and without it the script could not be
    // started as the mail program.
    fs::permissions(script, fs::perms::owner_all);
    send_open_quote_by_email(s);
    // This wait allows 20 seconds, longer than the script's sleep, so returning from it proves
    // nothing about timing; the check for the late file does.
    settle_runs(s);
    EXPECT_FALSE(fs::exists(late)) << "the question waited for the mail program to close";
    ASSERT_TRUE(s.pending);
    EXPECT_TRUE(std::holds_alternative<pending::MarkSent>(*s.pending));
    EXPECT_FALSE(s.status->is_error) << s.status->text;
    // Its later output found someone reading: it ran to its end.
    EXPECT_TRUE(wait_for_file(late, 20s));
}

TEST_F(SendByEmail, WithoutAnAddressTheMessageOpensEmptyAndTheStatusLineSaysSo) {
    // No address, blanks only, a leading dash that a command could take for an option, two
    // addresses in one field, and a text without "@". In each round the message still opens with
    // its attachment, but without a recipient.
    for (const char* address : {"", "   ", "-x@evil", "due@a.it, tre@b.it", "niente-chiocciola"}) {
        SCOPED_TRACE(address);
        // Without this, wait_for_file would find the record of the previous round and the checks
        // would read old arguments.
        fs::remove(desktop.mail_args);
        s.open_quote.cliente.email = address;
        send_open_quote_by_email(s);
        ASSERT_TRUE(s.status);
        // Checked here and again after settle_runs: the note has to appear when sending starts and
        // must still be there once the command's outcome has been taken in.
        EXPECT_NE(s.status->text.find("senza destinatario"), std::string::npos) << s.status->text;
        settle_runs(s);
        ASSERT_TRUE(wait_for_file(desktop.mail_args));
        const auto fields = mailto_fields(recorded_args(desktop.mail_args).at(0));
        EXPECT_FALSE(fields.contains("to"));
        EXPECT_TRUE(fields.contains("attach"));
        EXPECT_NE(s.status->text.find("senza destinatario"), std::string::npos) << s.status->text;
        // The question is dropped without an answer, so the quote stays a draft and the next round
        // starts without a pending question.
        s.pending.reset();
    }
}

TEST_F(SendByEmail, TheAttachmentShowsTheQuoteAsSavedNotAnEarlierDocument) {
    create_quote_pdf(s);
    // The bytes are kept, not the path, because the second document may be written to the same
    // file name.
    const std::string first = read_file(s.open_quote.pdf);
    s.open_quote.oggetto = "Cento polo ricamate sul petto";
    // Saving after the PDF was made leaves the quote with a document older than its contents,
    // which is the situation under test.
    ASSERT_TRUE(save_open_quote(s));
    send_open_quote_by_email(s);
    settle_runs(s);
    ASSERT_TRUE(wait_for_file(desktop.mail_args));
    const std::string attached = read_file(mailto_fields(recorded_args(desktop.mail_args).at(0))["attach"]);
    EXPECT_NE(attached, first) << "the document written before the last save was sent";
    // Searching the raw bytes works because the page text is stored uncompressed in the PDF; with
    // compressed pages this check would have to change.
    EXPECT_NE(attached.find("Cento polo"), std::string::npos);
}

TEST_F(SendByEmail, AnAcceptedQuoteFromTheArchiveIsSentAndLeftAsItIs) {
    s.open_quote.stato = QuoteState::Accettato;
    ASSERT_TRUE(save_open_quote(s));
    // A precondition: with no document recorded, the send by number has to write one first.
    ASSERT_TRUE(s.open_quote.pdf.empty());
    send_quote_by_email(s, "P001");
    settle_runs(s);
    ASSERT_TRUE(wait_for_file(desktop.mail_args));
    // The missing document was written and recorded.
    const Preventivo* q = find_quote(s.store, "P001");
    ASSERT_TRUE(fs::is_regular_file(q->pdf));
    EXPECT_EQ(mailto_fields(recorded_args(desktop.mail_args).at(0))["attach"], fs::canonical(q->pdf).string());
    // Marking an accepted quote as sent would set it back, so no question may be left waiting
    // after the message has gone out.
    EXPECT_FALSE(s.pending);
    EXPECT_EQ(q->stato, QuoteState::Accettato);
}

TEST(EmailText, TheSheetToSignAndAMessageWrittenAgainAreSaid) {
    Impostazioni settings;
    settings.ditta.nome = "Ricami Rossi";
    settings.validita_giorni = 30;
    // The date drives the expected texts: 2027-03-01 plus 30 days of validity gives 31/03/2027,
    // the last valid day.
    Preventivo q = new_quote(settings.listino, "2027-03-01");
    q.numero = "P004";
    q.cliente.nome = "Pizzeria Da Gino";
    // Set directly, as the quote has no lines to add up. It shows both separators: 1234.5 is
    // written as € 1.234,50.
    q.totale = 1234.5;
    const std::string first = "Gentile Pizzeria Da Gino,\n\n"
                              "in allegato il preventivo P004 del 01/03/2027, per un totale di € 1.234,50 IVA "
                              "compresa.\nIl preventivo è valido fino al 31/03/2027.\n";
    // A repeated message names two dates, the quote's own and the day it was first sent, and
    // leaves the validity out of this opening; that sentence follows separately when it still
    // applies.
    const std::string again = "Gentile Pizzeria Da Gino,\n\n"
                              "Le riscrivo per il preventivo P004 del 01/03/2027 che Le avevo inviato il 02/03/2027, "
                              "per un totale di € 1.234,50 IVA compresa: lo trova di nuovo in allegato.\n";
    const std::string sheet =
        "In allegato trova anche il foglio di approvazione dei ricami: se va tutto bene, ce lo rimandi firmato.\n";
    const std::string asked = "Quando ha un momento, mi farebbe piacere sapere cosa ne pensa.\n";
    const std::string end = "\nRestiamo a disposizione per qualsiasi domanda.\n\nCordiali saluti\nRicami Rossi";
    const std::string valid = "Il preventivo è valido fino al 31/03/2027.\n";
    // Just a path to be passed along: the text and the command are built here without anything
    // being started.
    const fs::path sheet_file = "/dati/PDF/Approvazione_P004.pdf";
    struct Case {
        const char* name;
        // In order: the approval sheet, the day the quote was first sent (empty for a first
        // message), and the day of writing, against which the validity is checked.
        EmailExtras extras;
        std::string body;
    };
    // The order of the pieces matters: opening, validity, sheet, request for an opinion, closing.
    // The rows of 2027-03-31 and 2027-04-01 mark the limit: on the last valid day the sentence is
    // still there, a day later it is gone.
    const Case cases[] = {
        {"first message", {}, first + end},
        {"first, with the sheet", {sheet_file, "", "2027-03-02"}, first + sheet + end},
        {"again, still valid", {std::nullopt, "2027-03-02", "2027-03-20"}, again + valid + asked + end},
        {"again, with the sheet", {sheet_file, "2027-03-02", "2027-03-31"}, again + valid + sheet + asked + end},
        // The validity is over: the old date is not repeated.
        {"again, no longer valid", {std::nullopt, "2027-03-02", "2027-04-01"}, again + asked + end},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(email_body(q, settings, c.extras), c.body);
        const auto argv = email_command(q, settings, "/dati/PDF/Preventivo_P004.pdf", c.extras);
        std::vector<std::string> attached;
        // Collects the value after each --attach. Stopping one short of the end keeps argv[i + 1]
        // in range. The quote's PDF has to come before the sheet.
        for (std::size_t i = 0; i + 1 < argv.size(); ++i)
            if (argv[i] == "--attach") attached.push_back(argv[i + 1]);
        std::vector<std::string> expected{"/dati/PDF/Preventivo_P004.pdf"};
        if (c.extras.approval_sheet) expected.push_back(sheet_file.string());
        EXPECT_EQ(attached, expected);
    }
}

TEST(EmailText, OnlyAQuoteSentOnAnEarlierDayAndUnansweredIsWrittenAgain) {
    Shop shop;
    AppState s = shop.start();
    // Put straight into the memory held by the state, so the cases below differ only in the
    // quote's state and the day asked about.
    s.sends.inviati["P001"] = "2027-03-02";
    Preventivo q;
    q.numero = "P001";
    struct Case {
        QuoteState stato;
        const char* today;
        // The day the new message should refer to; empty means it is written as a first message.
        const char* since;
    };
    const Case cases[] = {
        {QuoteState::Inviato, "2027-03-20", "2027-03-02"},
        {QuoteState::Inviato, "2027-03-02", ""},  // sent today: the same message once more
        {QuoteState::Accettato, "2027-03-20", ""},
        {QuoteState::Rifiutato, "2027-03-20", ""},
        {QuoteState::Bozza, "2027-03-20", ""},
    };
    for (const Case& c : cases) {
        q.stato = c.stato;
        EXPECT_EQ(unanswered_since(s, q, c.today), c.since) << to_text(c.stato) << " " << c.today;
    }
    q.numero = "P002";  // no day kept
    q.stato = QuoteState::Inviato;
    EXPECT_EQ(unanswered_since(s, q, "2027-03-20"), "");
}

// The second argument of the send asks for the approval sheet. The fixture's manual line carries
// no design, so the request is refused.
TEST_F(SendByEmail, TheSheetNeedsADesignAndTheMenuNamesTheRecipient) {
    // No line has a readable design: nothing is saved or sent.
    send_open_quote_by_email(s, true);
    ASSERT_TRUE(s.status);
    EXPECT_TRUE(s.status->is_error);
    EXPECT_EQ(s.status->text, "Nessuna riga ha un ricamo leggibile: non c'è un foglio di approvazione da allegare.");
    // The refusal comes before the save: the quote is not stored and no number is used up.
    EXPECT_TRUE(s.store.quotes.empty());
    EXPECT_EQ(email_recipient_text(s), "A: mario@example.it");
    s.open_quote.cliente.email = "";
    EXPECT_EQ(email_recipient_text(s), "Senza destinatario: il cliente non ha un'e-mail.");
    s.open_quote.cliente.email = "niente-chiocciola";
    EXPECT_EQ(email_recipient_text(s), "Senza destinatario: l'e-mail del cliente non è valida.");
}

TEST(SendByEmailFailures, NoMailProgramAndNoXdgEmailAreReported) {
    Shop shop;
    AppState s = shop.start();
    s.open_quote.righe.push_back(new_manual_line(s.open_quote));
    {
        // A sandbox without a mail handler: xdg-email is found but has nothing to hand the message
        // to. Each sandbox has its own scope, so the two situations do not overlap.
        DesktopSandbox bare(false);
        send_open_quote_by_email(s);
        settle_runs(s);
        ASSERT_TRUE(s.status);
        EXPECT_TRUE(s.status->is_error);
        EXPECT_EQ(s.status->text,
                  "E-mail non preparata: nessun programma di posta risponde. Installane uno (es. Thunderbird).");
        EXPECT_FALSE(s.pending);
    }
    {
        DesktopSandbox bare(false);
        // With the search path cut down to the sandbox's own folder, xdg-email is not found even
        // on a machine that has it installed.
        bare.env.set("PATH", (bare.dir / "bin").string());
        send_open_quote_by_email(s);
        settle_runs(s);
        ASSERT_TRUE(s.status);
        EXPECT_TRUE(s.status->is_error);
        EXPECT_EQ(s.status->text, "E-mail non preparata: manca xdg-email (si installa con il pacchetto xdg-utils).");
    }
    // A quote without lines has nothing to send.
    s.open_quote.righe.clear();
    // Refused before a command is started, so the message can be read at once without settle_runs.
    send_open_quote_by_email(s);
    EXPECT_EQ(s.status->text, "Il preventivo non ha righe: non c'è niente da mandare.");
}

TEST(PdfFolder, IsMadeAndOpenedOrTheFailureIsReported) {
    Shop shop;
    AppState s = shop.start();
    // The folder's path is worked out before anything opens it; creating it is left to
    // open_pdf_folder, as checked after the call.
    const fs::path folder = effective_pdf_folder(s.store);
    {
        DesktopSandbox desktop;
        open_pdf_folder(s);
        ASSERT_TRUE(wait_for_file(desktop.viewer_args));
        EXPECT_EQ(recorded_args(desktop.viewer_args), std::vector<std::string>{folder.string()});
        EXPECT_TRUE(fs::is_directory(folder));
    }
    {
        DesktopSandbox bare(false);
        open_pdf_folder(s);
        // At most 500 rounds of 20 ms, about 10 seconds. The failure surfaces through
        // take_launch_failures, and a status that is no error must not end the loop.
        for (int i = 0; i < 500 && !(s.status && s.status->is_error); ++i) {
            std::this_thread::sleep_for(20ms);
            take_launch_failures(s);
        }
        ASSERT_TRUE(s.status);
        EXPECT_TRUE(s.status->is_error);
        // rfind with position 0 compared to 0 means "starts with". The end of the message is left
        // open here.
        EXPECT_EQ(s.status->text.rfind("Non riesco ad aprire " + folder.string() + ": il sistema non ha", 0), 0u)
            << s.status->text;
    }
    // A file where the folder should be.
    testing_support::write_file(shop.tmp / "blocco", "x");
    // The path leads through an ordinary file, so the folder cannot be created and the call fails
    // before a viewer is started.
    s.store.settings.cartella_pdf = (shop.tmp / "blocco" / "PDF").string();
    open_pdf_folder(s);
    ASSERT_TRUE(s.status);
    EXPECT_TRUE(s.status->is_error);
    EXPECT_EQ(s.status->text.rfind("Non riesco a creare la cartella dei PDF (", 0), 0u) << s.status->text;
}

// ---- Follow-up ------------------------------------------------------------------------------

TEST(FollowUp, SentQuotesWaitingLongerThanTheDelayOldestFirst) {
    Shop shop;
    AppState s = shop.start();
    const std::string today = today_iso();
    struct Case {
        const char* cliente;
        QuoteState stato;
        std::optional<int> sent_days_ago;
    };
    const Case cases[] = {
        {"tre giorni", QuoteState::Inviato, 3},     {"otto giorni", QuoteState::Inviato, 8},
        {"trenta giorni", QuoteState::Inviato, 30}, {"accettato", QuoteState::Accettato, 30},
        {"rifiutato", QuoteState::Rifiutato, 30},   {"mai inviato", QuoteState::Bozza, std::nullopt},
    };
    for (const Case& c : cases) {
        // All quotes carry today's date, so the ages of 3, 8 and 30 days can come only from the
        // recorded sending days.
        Preventivo q = new_quote(s.store.settings.listino, today);
        q.cliente.nome = c.cliente;
        q.stato = c.stato;
        ASSERT_TRUE(save_quote(s.store, q));
        if (c.sent_days_ago) ASSERT_TRUE(record_sent(s, q.numero, iso_plus_days(today, -*c.sent_days_ago)));
    }
    // Sets the delay and lists what remains as "name days". Setting it also writes it to the send
    // memory, so calls to this helper leave their last value behind.
    const auto names = [&](std::uint32_t days) {
        set_follow_up_days(s, days);
        std::vector<std::string> out;
        for (const FollowUp& f : follow_up_list(s, today))
            out.push_back(f.quote->cliente.nome + " " + std::to_string(f.days));
        return out;
    };
    // Has to come before the first call of names, which would overwrite the starting value.
    EXPECT_EQ(follow_up_days(s), 7u) << "the starting delay";
    EXPECT_EQ(names(7), (std::vector<std::string>{"trenta giorni 30", "otto giorni 8"}));
    EXPECT_EQ(names(2), (std::vector<std::string>{"trenta giorni 30", "otto giorni 8", "tre giorni 3"}));
    EXPECT_EQ(names(8), (std::vector<std::string>{"trenta giorni 30"})) << "more than N days, not N";
    EXPECT_EQ(names(30), std::vector<std::string>{});
    // The delay is kept in the program's own file, impostazioni.json is left alone.
    EXPECT_EQ(read_send_memory(s.store.data_folder).giorni_sollecito, 30u);
    EXPECT_EQ(read_file(s.store.data_folder / "impostazioni.json").find("sollecit"), std::string::npos);

    // The search text narrows it; the count line adds up what is listed.
    set_follow_up_days(s, 2);
    // "otto" matches the customer "otto giorni"; with a delay of 2, three quotes would be listed
    // without the search.
    s.archive_search = "otto";
    const auto listed = follow_up_list(s, today);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(follow_up_text(listed[0]), "Inviato da 8 giorni");
    EXPECT_EQ(follow_up_count_line(listed), "1 preventivi · totale € 0,00");
}

TEST(FollowUp, MarkedSentByHandTheDayIsRememberedOnceAndAQuoteSentEarlierCountsFromItsDate) {
    Shop shop;
    AppState s = shop.start();
    s.open_quote.oggetto = "12 polo";  // an empty quote is not saved
    s.open_quote.stato = QuoteState::Inviato;
    ASSERT_TRUE(save_open_quote(s));
    EXPECT_EQ(s.sends.inviati.at("P001"), today_iso());
    EXPECT_EQ(sent_on_text(s), "Inviato il " + iso_to_display(today_iso()));
    // Saved again later: still the day it was sent.
    ASSERT_TRUE(update_send_memory(s.store.data_folder, [](SendMemory& m) { m.inviati["P001"] = "2020-01-01"; }));
    // update_send_memory was given the data folder, not the state, so the copy in the state is
    // read again before saving.
    s.sends = read_send_memory(s.store.data_folder);
    s.open_quote.oggetto = "ancora";
    ASSERT_TRUE(save_open_quote(s));
    EXPECT_EQ(s.sends.inviati.at("P001"), "2020-01-01");
    EXPECT_EQ(sent_on_text(s), "Inviato il 01/01/2020");

    // Marked sent by an earlier version: no day kept, counted from the quote's own date.
    Preventivo old = new_quote(s.store.settings.listino, iso_plus_days(today_iso(), -20));
    old.stato = QuoteState::Inviato;
    // Stored directly, not through save_open_quote, so no sending day is recorded and the list has
    // to fall back on the quote's date.
    ASSERT_TRUE(save_quote(s.store, old));
    const auto listed = follow_up_list(s, today_iso());
    // Oldest first: P001 with its day in 2020, then this quote with 20 days, which is more than
    // the starting delay of 7.
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[1].quote->numero, old.numero);
    EXPECT_TRUE(listed[1].from_quote_date);
    EXPECT_EQ(listed[1].days, 20);

    // A deleted quote's day goes with it, so a later quote of the same number starts afresh.
    perform_action(s, pending::DeleteQuote{"P001"});
    EXPECT_FALSE(read_send_memory(s.store.data_folder).inviati.contains("P001"));
}

// ---- Printing -------------------------------------------------------------------------------

class Printing : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipping in SetUp keeps the test body from running, so a machine where the server cannot
        // start reports a skip with the reason instead of a failure.
        if (!cups.error.empty()) GTEST_SKIP() << "no CUPS server for the printing tests: " << cups.error;
        s = shop.start();
        s.open_quote.cliente.nome = "Bar Rosa";
        s.open_quote.righe.push_back(new_manual_line(s.open_quote));
    }

    CupsServer cups;
    Shop shop;
    AppState s;
};

TEST_F(Printing, TheQuoteIsPrintedOnTheChosenPrinterWithTheCopies) {
    const PrinterList printers = read_printers();
    EXPECT_EQ(printers.names, std::vector<std::string>{"registro"});
    EXPECT_EQ(printers.default_name, "registro");
    EXPECT_TRUE(printers.error.empty()) << printers.error;

    set_printer(s, "registro");
    set_copies(s, 2);
    // The choice is stored under a key this test does not look at, so the first entry is taken.
    EXPECT_EQ(read_send_memory(s.store.data_folder).stampa.begin()->second, (PrinterChoice{"registro", 2}));
    print_open_quote(s);
    settle_runs(s);
    ASSERT_TRUE(s.status);
    EXPECT_FALSE(s.status->is_error) << s.status->text;
    const Preventivo* q = find_quote(s.store, "P001");
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(s.status->text, "Stampa mandata alla stampante registro: " + fs::path(q->pdf).filename().string() + ".");
    // The end of lp means the job was accepted, not that it was printed; the output has to be
    // waited for.
    ASSERT_TRUE(cups.wait_for_jobs(1));
    EXPECT_EQ(read_file(cups.jobs()[0]), read_file(q->pdf)) << "the printer got exactly the PDF";
    EXPECT_EQ(read_file(cups.dir / "out" / "lavoro0.copie"), "2\n");

    // The system's default printer, and the approval sheet of a quote with a design.
    set_printer(s, "");
    set_copies(s, 1);
    const fs::path design = shop.tmp / "logo.dst";
    testing_support::write_file(design, ui_support::dst_design(200, 1));
    // The approval sheet needs a line with a readable design, which the fixture's manual line does
    // not offer.
    import_design_file(s, design, LineTarget{});
    print_open_approval_sheet(s);
    settle_runs(s);
    EXPECT_FALSE(s.status->is_error) << s.status->text;
    // The count includes the first print, so the sheet is the second job, at index 1.
    ASSERT_TRUE(cups.wait_for_jobs(2));
    EXPECT_EQ(read_file(cups.jobs()[1]).substr(0, 8), "%PDF-1.4");
    EXPECT_EQ(read_file(cups.dir / "out" / "lavoro1.copie"), "1\n");
}

TEST_F(Printing, AMissingPrinterAndAStoppedServerGiveTheirMessages) {
    // A stored choice can outlive its printer. The expected text names it and then quotes lp's own
    // words, whose wording is left open.
    set_printer(s, "sparita");
    print_open_quote(s);
    settle_runs(s);
    ASSERT_TRUE(s.status);
    EXPECT_TRUE(s.status->is_error);
    EXPECT_EQ(s.status->text.rfind("Stampa non riuscita: la stampante sparita non c'è, scegline un'altra nelle "
                                   "impostazioni (lp: ",
                                   0),
              0u)
        << s.status->text;

    set_printer(s, "registro");
    // The printer chosen just before does exist, so the stopped server is the one remaining reason
    // for the failure.
    cups.stop();
    print_open_quote(s);
    settle_runs(s);
    EXPECT_TRUE(s.status->is_error);
    EXPECT_EQ(s.status->text.rfind("Stampa non riuscita: il servizio di stampa (CUPS) non risponde (lp: ", 0), 0u)
        << s.status->text;
    EXPECT_TRUE(cups.jobs().empty());
    // The settings screen's list says why it is empty.
    const PrinterList none = read_printers();
    EXPECT_TRUE(none.names.empty());
    EXPECT_FALSE(none.error.empty());
}

TEST(PrintingWithoutCups, NoLpIsReported) {
    Shop shop;
    AppState s = shop.start();
    s.open_quote.righe.push_back(new_manual_line(s.open_quote));
    testing_support::EnvScope env;
    // The search path names a folder that was never made, so neither lp nor lpstat is found even
    // where both are installed.
    env.set("PATH", (shop.tmp / "nessuno").string());
    print_open_quote(s);
    settle_runs(s);
    ASSERT_TRUE(s.status);
    EXPECT_TRUE(s.status->is_error);
    EXPECT_EQ(s.status->text, "Non riesco a stampare: manca il comando lp (si installa con il pacchetto cups-client).");
    EXPECT_EQ(read_printers().error, "manca il comando lpstat (si installa con il pacchetto cups-client)");
}

}  // namespace
}  // namespace tavolinex
