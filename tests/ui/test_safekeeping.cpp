// Nothing of a shop's work is lost: the question before unsaved work goes, the recovery file
// that outlives a crash, and the open quote's undo history.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "storage/archivio.hpp"
#include "ui/commands/confirm.hpp"
#include "ui/commands/quote_file.hpp"
#include "ui/commands/recovery.hpp"
#include "ui/commands/start.hpp"
#include "ui/commands/undo.hpp"
#include "ui/screens/customers_screen.hpp"
#include "ui/screens/quote_screen.hpp"
#include "ui/screens/shell.hpp"
#include "ui/state/app_state.hpp"
#include "ui/state/quote_history.hpp"
#include "ui/state/status.hpp"
#include "ui/state/unsaved_work.hpp"
#include "ui/ui_support.hpp"

namespace tavolinex {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_support::read_file;
using testing_support::write_file;
using ui_support::ScopedEnv;
using ui_support::Shop;

// A quote with two lines, a customer and typed prices, as a shop leaves it before lunch.
void fill_quote(Preventivo& q) {
    // Quotation marks, a semicolon, an accented letter and a line break in the address are there
    // because this quote goes through the recovery JSON and is then compared with ==. One
    // character badly escaped or lost fails those tests.
    q.cliente = Cliente{0, "Bar \"Rosa\"; è qui", "Via Roma 1\nTrento", "01234567890", "", "bar@rosa.it", ""};
    q.oggetto = "12 polo con logo";
    q.avvio_ordine = 12.5;
    Riga a = new_manual_line(q);
    a.file = "/ricami/logo.dst";
    a.punti = 12450;
    a.quantita = 24;
    a.prezzo_capo = 8.9;
    a.fili = {Filo{"Rosso", "Madeira 1147", {200, 30, 30}}};
    q.righe.push_back(a);
    Riga b = new_manual_line(q);
    // This line keeps whatever new_manual_line gives it for file, stitches, quantity and price, so
    // a round trip covers both a fully typed line and a mostly untouched one.
    b.nome = "Scritta dorso";
    b.supplementi = {"Cappello"};
    q.righe.push_back(b);
}

// Each test gets its own Shop, while every AppState started inside one test shares that shop's
// folder and clock. A second create_app_state on the same store is therefore the next start of the
// program, and a state that leaves scope without finish_recovery plays the part of a crash.
class SafekeepingTest : public ::testing::Test {
protected:
    // The recovery file's name carries both values, as in ripristino_banco1_marta.json. Fixing
    // them here keeps that name the same on whatever machine runs the tests.
    SafekeepingTest() : user_("USER", "marta"), host_("HOSTNAME", "banco1") {}

    // Only builds the path. The folder exists once a state has been started, so data_files, whose
    // directory iterator throws on a missing folder, must come after shop.start().
    fs::path data() const { return shop.tmp / "prog" / "TAVOLINEX_DATI"; }
    // Returns bare file names, not paths, so callers join them to data() before reading. The
    // prefix is matched from the first character, so hidden temporaries need the leading dot in
    // it.
    std::vector<std::string> data_files(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(data()))
            if (e.path().filename().string().starts_with(prefix)) out.push_back(e.path().filename().string());
        // Directory iteration has no defined order.
        std::sort(out.begin(), out.end());
        return out;
    }
    // The frame's bookkeeping, as the shell does it after drawing.
    void frame(AppState& s, std::chrono::milliseconds later = 0ms) {
        // The clock moves before the bookkeeping, so "later" is the time elapsed since the
        // previous frame. An edit made just before frame(s) is noticed at 0 ms, and the delay
        // before writing counts from there.
        shop.clock.advance(later);
        note_quote_edits(s, false);
        tick_recovery(s);
        // The writer works apart from the frame. Waiting for it here settles the disk before the
        // test looks at it, but a write that fails is known only after this frame's tick, so its
        // message needs one more frame.
        if (s.recovery.writer) s.recovery.writer->wait();
    }

    Shop shop;

private:
    // Declared after shop, so they are set once the Shop exists and are undone before it is
    // destroyed. Either way they are in place before a test body starts its first state.
    ScopedEnv user_, host_;
};

// ---- The question before closing ------------------------------------------------------------

TEST_F(SafekeepingTest, ClosingAsksOnlyWhenSomethingIsUnsavedAndNamesIt) {
    AppState s = shop.start();
    request_close(s);
    EXPECT_TRUE(s.quit) << "nothing unsaved: the window closes at once";

    struct Case {
        const char* what;
        // A plain function pointer: the lambdas capture nothing and can touch only the state
        // passed in, which lets the same edits run on separate states and later all together on
        // one.
        void (*edit)(AppState&);
        const char* named;
    };
    const Case cases[] = {
        {"quote", [](AppState& st) { st.open_quote.oggetto = "Polo"; }, "il preventivo nuovo"},
        {"customer card", [](AppState& st) { st.customer_form.nome = "Rossi"; }, "la scheda cliente «Rossi»"},
        {"settings", [](AppState& st) { st.settings_edit.listino.iva = 10; }, "il listino e le impostazioni"},
    };
    for (const Case& c : cases) {
        // A fresh state for each case, or the earlier edits would still be unsaved and the
        // question would name them too.
        AppState t = shop.start();
        c.edit(t);
        request_close(t);
        EXPECT_FALSE(t.quit) << c.what;
        ASSERT_TRUE(t.unsaved_question) << c.what;
        const UnsavedQuestionTexts texts = unsaved_question_texts(t, *t.unsaved_question);
        EXPECT_NE(texts.text.find(c.named), std::string::npos) << texts.text;
        EXPECT_EQ(texts.save, "Salva e chiudi");
        EXPECT_EQ(texts.discard, "Chiudi senza salvare");
        EXPECT_EQ(texts.stay, "Resta");
    }
    AppState all = shop.start();
    for (const Case& c : cases) c.edit(all);
    request_close(all);
    // The three names are joined as a list, with a comma after the first and "e" before the last.
    // The last name has an "e" of its own, which must stay as it is.
    EXPECT_NE(unsaved_question_texts(all, *all.unsaved_question)
                  .text.find("il preventivo nuovo, la scheda cliente «Rossi» e il listino e le impostazioni"),
              std::string::npos);
    // A customer's name ending in a full stop ends the sentence without a second one.
    AppState abbreviated = shop.start();
    abbreviated.open_quote.oggetto = "Polo";
    abbreviated.open_quote.cliente.nome = "Bar Sport S.r.l.";
    request_close(abbreviated);
    // The whole text is compared here, because a search for the customer's name would also succeed
    // with a doubled full stop after it.
    EXPECT_EQ(unsaved_question_texts(abbreviated, *abbreviated.unsaved_question).text,
              "Ci sono modifiche non salvate: il preventivo nuovo per Bar Sport S.r.l.\nChiudendo senza salvare "
              "andrebbero perse.");
}

TEST_F(SafekeepingTest, EachAnswerDoesWhatItSays) {
    {
        AppState s = shop.start();
        fill_quote(s.open_quote);
        s.customer_form.nome = "Rossi";
        s.settings_edit.listino.iva = 10;
        // All three kinds of work are unsaved at once, so Stay has to keep all of them and a
        // single Save has to store all of them before the program quits.
        request_close(s);
        answer_unsaved(s, UnsavedAnswer::Stay);
        EXPECT_FALSE(s.quit);
        EXPECT_FALSE(s.unsaved_question);
        EXPECT_TRUE(unsaved_work(s).quote && unsaved_work(s).customer && unsaved_work(s).settings);

        // Stay cleared the question without touching the work, so asking to close again raises it
        // afresh.
        request_close(s);
        answer_unsaved(s, UnsavedAnswer::Save);
        EXPECT_TRUE(s.quit);
        EXPECT_FALSE(unsaved_work(s).any());
        EXPECT_EQ(s.store.quotes.size(), 1u);
        ASSERT_EQ(s.store.customers.size(), 1u);
        EXPECT_EQ(s.store.customers[0].nome, "Rossi");
        EXPECT_EQ(s.store.settings.listino.iva, 10);
    }
    // A new state reads the data back from disk, which shows the save reached the files and not
    // just the store held in memory.
    AppState again = create_app_state(shop.store(), shop.clock.fn());
    EXPECT_EQ(again.store.quotes.size(), 1u) << "what was saved on closing is there at the next start";
    EXPECT_EQ(again.store.settings.listino.iva, 10);

    fill_quote(again.open_quote);
    request_close(again);
    answer_unsaved(again, UnsavedAnswer::Discard);
    EXPECT_TRUE(again.quit);
    EXPECT_TRUE(again.discarding);
    // Still the one quote from the first close: the discarded one was not added to the archive.
    EXPECT_EQ(again.store.quotes.size(), 1u);
}

TEST_F(SafekeepingTest, ASaveThatFailsKeepsTheWindowOpenWithItsMessage) {
    AppState s = shop.start();
    fill_quote(s.open_quote);
    // The archive folder turned into a file: no quote can be written there.
    fs::remove_all(data() / "preventivi");
    // A plain file in the folder's place stops the write for whichever user runs the tests. Taking
    // away write permission would not stop root.
    write_file(data() / "preventivi", "x");
    request_close(s);
    answer_unsaved(s, UnsavedAnswer::Save);
    EXPECT_FALSE(s.quit);
    // A failed save must not mark the quote as saved, or the next close would let it go without
    // asking.
    EXPECT_TRUE(quote_is_modified(s));
    ASSERT_TRUE(s.status);
    EXPECT_TRUE(s.status->is_error) << s.status->text;
}

TEST_F(SafekeepingTest, ACustomerCardIsNotReplacedWithoutAsking) {
    AppState s = shop.start();
    for (const char* name : {"Rossi", "Bianchi"}) {
        // The form is assigned directly, not through new_customer_form, so no question can come up
        // while the two customers are being set up.
        s.customer_form = Cliente{0, name};
        ASSERT_TRUE(save_customer_form(s));
    }
    // Positions are looked up by name, and again after later saves, so the test does not depend on
    // the order the store keeps. The fallback is wrapped in std::size_t because both returns of
    // the lambda must have the same type.
    const auto index_of = [&s](const char* name) {
        for (std::size_t i = 0; i < s.store.customers.size(); ++i)
            if (s.store.customers[i].nome == name) return i;
        return std::size_t{99};
    };
    const std::size_t rossi = index_of("Rossi"), bianchi = index_of("Bianchi");
    select_customer(s, rossi);
    EXPECT_EQ(s.customer_form.nome, "Rossi");
    s.customer_form.telefono = "0461 000000";
    select_customer(s, rossi);  // the same customer again: nothing to lose
    EXPECT_FALSE(s.unsaved_question);

    select_customer(s, bianchi);
    ASSERT_TRUE(s.unsaved_question);
    EXPECT_EQ(s.customer_form.nome, "Rossi") << "the card waits for the answer";
    EXPECT_EQ(unsaved_question_texts(s, *s.unsaved_question).save, "Salva e cambia cliente");
    answer_unsaved(s, UnsavedAnswer::Stay);
    EXPECT_EQ(s.customer_form.telefono, "0461 000000");

    select_customer(s, bianchi);
    // The order matters: the card on screen is saved first, and only then does the waiting change
    // of customer go ahead. The other way round, the new phone number would be lost or would land
    // on Bianchi.
    answer_unsaved(s, UnsavedAnswer::Save);
    EXPECT_EQ(s.customer_form.nome, "Bianchi");
    EXPECT_EQ(s.store.customers[index_of("Rossi")].telefono, "0461 000000");
    EXPECT_FALSE(s.quit) << "only closing ends the program";

    s.customer_form.note = "paga a 30 giorni";
    new_customer_form(s);
    ASSERT_TRUE(s.unsaved_question);
    answer_unsaved(s, UnsavedAnswer::Discard);
    EXPECT_EQ(s.customer_form, Cliente{});
    // The form was emptied and the stored customer kept its old note, so Discard dropped the typed
    // text without saving it.
    EXPECT_TRUE(s.store.customers[index_of("Bianchi")].note.empty());
}

// ---- The recovery file ----------------------------------------------------------------------

TEST_F(SafekeepingTest, TheRecoveryFileHoldsExactlyTheUnsavedWork) {
    AppState s = shop.start();
    fill_quote(s.open_quote);
    s.customer_form = Cliente{0, "Verdi", "", "", "333", "", ""};
    s.settings_edit.listino.tariffa_1000 = 2.22;
    const auto content = unsaved_content(s);
    ASSERT_TRUE(content);
    // The time of writing is passed in as text, so the result does not depend on the clock and can
    // be checked exactly after reading it back.
    const auto text = recovery_to_json(*content, "2027-01-02T10:15:30");
    ASSERT_TRUE(text) << text.error();
    const auto back = recovery_from_json(*text, "2027-01-02");
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(back->written_at, "2027-01-02T10:15:30");
    EXPECT_TRUE(back->content == *content);

    // Only what is unsaved goes in.
    AppState only_quote = shop.start();
    fill_quote(only_quote.open_quote);
    const auto quote_only = unsaved_content(only_quote);
    // A part without changes is absent from the content, not written as an empty or unchanged
    // copy.
    EXPECT_TRUE(quote_only->quote && !quote_only->customer && !quote_only->settings);
    EXPECT_FALSE(unsaved_content(shop.start()));
}

TEST_F(SafekeepingTest, AChangeIsWrittenAFewSecondsLaterAndASaveRemovesTheFile) {
    AppState s = shop.start();
    const fs::path file = data() / "ripristino_banco1_marta.json";
    EXPECT_EQ(s.recovery.file, file);
    // A frame on the untouched quote comes first, so the next one sees the filling as a change.
    frame(s);
    fill_quote(s.open_quote);
    frame(s);
    frame(s, 1500ms);
    EXPECT_FALSE(fs::exists(file)) << "typing a word is not a write each time";
    // The change was noticed at 0 ms. At 1500 ms there is no file yet, and at 1500 + 600 = 2100 ms
    // there must be one, so the delay lies between the two.
    frame(s, 600ms);
    ASSERT_TRUE(fs::exists(file));
    EXPECT_TRUE(data_files(".ripristino").empty()) << "no temporary is left";
    const auto first = recovery_from_json(read_file(file), "2027-01-02");
    ASSERT_TRUE(first);
    EXPECT_EQ(*first->content.quote, s.open_quote);

    // Typing goes on: the file follows within the delay, never at every keystroke.
    s.open_quote.oggetto += " e cappellini";
    // Only 100 ms after this edit the file still holds the old subject. The next frame brings the
    // total to 2200 ms, past the delay, and the new subject is there.
    frame(s, 100ms);
    EXPECT_EQ(recovery_from_json(read_file(file), "2027-01-02")->content.quote->oggetto, "12 polo con logo");
    frame(s, 2100ms);
    EXPECT_EQ(recovery_from_json(read_file(file), "2027-01-02")->content.quote->oggetto,
              "12 polo con logo e cappellini");

    ASSERT_TRUE(save_open_quote(s));
    // No time is added: removing the file after a save does not wait for the delay that writing it
    // has.
    frame(s);
    EXPECT_FALSE(fs::exists(file)) << "a save removes the recovery file";
}

TEST_F(SafekeepingTest, TheNextStartOffersTheWorkOnceAndRestoresItExactly) {
    Preventivo before;
    Cliente card;
    {
        AppState s = shop.start();
        // An archived quote, opened and changed: restoring must keep it P001.
        fill_quote(s.open_quote);
        ASSERT_TRUE(save_open_quote(s));
        // Two changes made after the save: the first line goes to 48 pieces and the second line is
        // removed. The archive still has two lines, so the single line found at the end can come
        // only from the restored work.
        s.open_quote.righe[0].quantita = 48;
        s.open_quote.righe.pop_back();
        s.customer_form = Cliente{0, "Verdi"};
        frame(s);
        frame(s, 2500ms);
        // Copies taken before the state goes out of scope, to compare with what the next start
        // restores.
        before = s.open_quote;
        card = s.customer_form;
        // The program dies here: nothing else happens to the file.
    }
    AppState next = create_app_state(shop.store(), shop.clock.fn());
    ASSERT_TRUE(next.recovery.offer);
    EXPECT_TRUE(next.recovery.offer->button.starts_with("Ripristina il preventivo non salvato del "))
        << next.recovery.offer->button;
    // "del 02/01/2027 10:15"
    const std::string when = next.recovery.offer->button.substr(std::string("Ripristina il preventivo non salvato del ").size());
    // Only the shape of the date is checked, not its digits. In "02/01/2027 10:15" there are 16
    // characters, with a slash at index 2 and the colon at index 13.
    EXPECT_EQ(when.size(), 16u) << when;
    EXPECT_EQ(when[2], '/');
    EXPECT_EQ(when[13], ':');
    // Nothing is written over the file while the offer waits.
    next.open_quote.oggetto = "altro";
    // 5000 ms is well past the writing delay, so without the hold "altro" would by now have
    // replaced the crashed session's work in the file.
    frame(next, 5000ms);
    EXPECT_EQ(*recovery_from_json(read_file(next.recovery.file), "2027-01-02")->content.quote, before);

    restore_recovery(next);
    EXPECT_FALSE(next.recovery.offer);
    EXPECT_EQ(next.open_quote, before);
    EXPECT_EQ(next.customer_form, card);
    // The restored quote is measured against the archived one, not taken as saved, so closing now
    // would ask about it.
    EXPECT_TRUE(quote_is_modified(next));
    EXPECT_EQ(next.open_quote.numero, "P001");
    ASSERT_TRUE(save_open_quote(next));
    EXPECT_EQ(next.store.quotes.size(), 1u) << "saved over P001, not as a new quote";
    EXPECT_EQ(find_quote(next.store, "P001")->righe.size(), 1u);
}

TEST_F(SafekeepingTest, DiscardingTheOfferRemovesTheFile) {
    {
        AppState s = shop.start();
        fill_quote(s.open_quote);
        frame(s);
        frame(s, 2500ms);
    }
    AppState next = create_app_state(shop.store(), shop.clock.fn());
    ASSERT_TRUE(next.recovery.offer);
    discard_recovery(next);
    // The removal also goes through the writer, so the file may still be there until the wait
    // returns.
    next.recovery.writer->wait();
    EXPECT_FALSE(fs::exists(next.recovery.file));
    EXPECT_FALSE(create_app_state(shop.store(), shop.clock.fn()).recovery.offer) << "offered once";
}

TEST_F(SafekeepingTest, ADamagedRecoveryFileIsPutAsideWithAMessage) {
    // The closing brackets added below match these, so the JSON is well formed and its depth alone
    // is the reason to refuse it. A reader calling itself once per level could run out of stack
    // here.
    const std::string deep(100'000, '[');
    struct Case {
        std::string damaged;
        std::string why;  // in the message
    };
    const Case cases[] = {
        {"{\"preventivo\": {\"righe\": [", "JSON non valido"},
        {"[]", "non è un oggetto JSON"},
        {"{\"scritto_il\": \"x\"}", "non contiene nessun lavoro"},
        {"", "JSON non valido"},
        // A key given twice, deep inside.
        {R"({"scritto_il": "2027-01-02T10:15:30", "cliente": {"nome": "Rossi", "nome": "Bianchi"}})",
         "(campo 'nome' ripetuto)"},
        // A quote nested 100,000 levels deep: nothing walks it.
        {R"({"preventivo": {"righe": )" + deep + std::string(deep.size(), ']') + R"(}, "preventivo_salvato": {}})",
         "più di 64 livelli uno dentro l'altro"},
    };
    for (const Case& c : cases) {
        // The trace is cut to 80 characters because the nested case is more than 200,000
        // characters long.
        SCOPED_TRACE(c.damaged.substr(0, 80));
        // Each case starts from an empty folder. A file put aside by the case before would
        // otherwise be counted too, and the check for exactly one would fail.
        fs::remove_all(data());
        AppState first = shop.start();  // makes the data folder
        write_file(data() / "ripristino_banco1_marta.json", c.damaged);
        AppState s = create_app_state(shop.store(), shop.clock.fn());
        EXPECT_FALSE(s.recovery.offer);
        ASSERT_TRUE(s.status);
        EXPECT_TRUE(s.status->is_error);
        EXPECT_NE(s.status->text.find("l'ho messo da parte come ripristino_banco1_marta_danneggiato_"),
                  std::string::npos)
            << s.status->text;
        EXPECT_NE(s.status->text.find(c.why), std::string::npos) << s.status->text;
        const auto aside = data_files("ripristino_banco1_marta_danneggiato_");
        ASSERT_EQ(aside.size(), 1u);
        // Compared inside EXPECT_TRUE so that a failure does not print both strings in full, which
        // for the nested case would be hundreds of thousands of characters.
        EXPECT_TRUE(read_file(data() / aside[0]) == c.damaged) << "kept as it was";
        // The damaged file was moved, not copied, so the usual name is free again for new work.
        EXPECT_FALSE(fs::exists(data() / "ripristino_banco1_marta.json"));
    }
    // A file of 64 GiB (a sparse one: zeros the disk does not hold) is not read at all.
    fs::remove_all(data());
    AppState first = shop.start();
    const fs::path file = data() / "ripristino_banco1_marta.json";
    write_file(file, "{");
    // The cast comes before the shift because 64 << 30 does not fit in a 32-bit int. The result is
    // about a thousand times the 64 MB limit named in the message.
    fs::resize_file(file, std::uintmax_t{64} << 30);
    AppState s = create_app_state(shop.store(), shop.clock.fn());
    ASSERT_TRUE(s.status);
    EXPECT_NE(s.status->text.find("non si legge (e' piu' grande di 64 MB): l'ho messo da parte come "),
              std::string::npos)
        << s.status->text;
    const auto aside = data_files("ripristino_banco1_marta_danneggiato_");
    ASSERT_EQ(aside.size(), 1u);
    // Only the size is compared, since reading the file back would load all 64 GiB into memory.
    EXPECT_EQ(fs::file_size(data() / aside[0]), std::uintmax_t{64} << 30);
}

TEST_F(SafekeepingTest, AnotherComputersOrUsersFileIsNotOffered) {
    {
        AppState s = shop.start();
        fill_quote(s.open_quote);
        frame(s);
        frame(s, 2500ms);
    }
    // Each round changes one of the two names and leaves the other as the fixture set it: first
    // marta on banco2, then luca on banco1. A difference in either one is enough for the file to
    // be left alone.
    for (const auto& [var, value] : {std::pair{"HOSTNAME", "banco2"}, std::pair{"USER", "luca"}}) {
        ScopedEnv other(var, value);
        AppState s = create_app_state(shop.store(), shop.clock.fn());
        EXPECT_FALSE(s.recovery.offer) << var;
        EXPECT_FALSE(s.status) << "and not touched";
    }
    EXPECT_TRUE(fs::exists(data() / "ripristino_banco1_marta.json"));
}

TEST_F(SafekeepingTest, AQuoteSavedAgainAfterTheCrashIsRestoredAgainstTheArchive) {
    {
        AppState s = shop.start();
        fill_quote(s.open_quote);
        ASSERT_TRUE(save_open_quote(s));
        s.open_quote.oggetto = "modificato qui";
        frame(s);
        frame(s, 2500ms);
    }
    // Another computer saves P001 again after this one died.
    {
        // A separate store on the same folder changes P001 behind the first state's back, after
        // the recovery file was written with the older saved version.
        DataStore other = shop.store();
        Preventivo q = *find_quote(other, "P001");
        q.note = "salvato dall'altro computer";
        ASSERT_TRUE(save_quote(other, q));
    }
    AppState s = create_app_state(shop.store(), shop.clock.fn());
    ASSERT_TRUE(s.recovery.offer);
    bool warned = false;
    // The warning may be any one of the details, so all of them are searched.
    for (const std::string& d : s.recovery.offer->details) warned |= d.find("salvato di nuovo dopo") != std::string::npos;
    EXPECT_TRUE(warned);
    restore_recovery(s);
    EXPECT_EQ(s.open_quote.oggetto, "modificato qui");
    // If the older saved version had been kept for comparison, the other computer's note would not
    // show up as a difference and could be overwritten unnoticed.
    EXPECT_EQ(s.saved_quote.note, "salvato dall'altro computer") << "compared with what the archive holds now";
    EXPECT_TRUE(quote_is_modified(s));
}

TEST_F(SafekeepingTest, ARecoveryFileThatCannotBeWrittenIsReportedOnce) {
    AppState s = shop.start();
    // A folder where the file should be: no write can replace it.
    fs::create_directories(s.recovery.file);
    fill_quote(s.open_quote);
    frame(s);
    frame(s, 2500ms);
    // The write failed while the previous frame was waiting, after its tick had run, so this
    // frame's tick is the first that can report it.
    frame(s);
    ASSERT_TRUE(s.status);
    EXPECT_TRUE(s.status->is_error);
    EXPECT_NE(s.status->text.find("file di ripristino"), std::string::npos) << s.status->text;
    // A marker in place of the error: if the failure were reported again, it would overwrite this
    // text. The edit that follows gives the program a reason to try writing once more.
    set_info(s, "altro");
    s.open_quote.oggetto = "ancora";
    frame(s, 2500ms);
    frame(s);
    EXPECT_EQ(s.status->text, "altro") << "said once";
}

TEST_F(SafekeepingTest, ClosingTakesTheFileAwayWhenTheWorkIsSavedOrDropped) {
    for (const UnsavedAnswer answer : {UnsavedAnswer::Save, UnsavedAnswer::Discard}) {
        AppState s = shop.start();
        fill_quote(s.open_quote);
        frame(s);
        frame(s, 2500ms);
        // Without this check the test would also pass if the file had never been written.
        ASSERT_TRUE(fs::exists(s.recovery.file));
        request_close(s);
        answer_unsaved(s, answer);
        ASSERT_TRUE(s.quit);
        // No frame runs after the program quits, so this last step is what settles the file. It
        // must remove it after Discard too, or the next start would offer work the user chose to
        // drop.
        finish_recovery(s);
        EXPECT_FALSE(fs::exists(s.recovery.file));
    }
}

// ---- Undo -----------------------------------------------------------------------------------

TEST_F(SafekeepingTest, UndoKeepsTheNumberOfASavedQuote) {
    AppState s = shop.start();
    // This frame records the empty quote as the starting point that undo returns to further down.
    frame(s);
    s.open_quote.oggetto = "Polo";
    frame(s);
    ASSERT_TRUE(save_open_quote(s));
    frame(s);
    EXPECT_TRUE(can_undo(s)) << "saving does not clear the history";
    undo(s);
    EXPECT_EQ(s.open_quote.oggetto, "");
    // The step being restored was recorded before the save gave the quote its number. Brought back
    // as it was, it would have none, and saving it could add a second quote instead of updating
    // P001.
    EXPECT_EQ(s.open_quote.numero, "P001");
    redo(s);
    EXPECT_EQ(s.open_quote.oggetto, "Polo");
    EXPECT_FALSE(quote_is_modified(s));

    // The action is performed directly, without the question. Nothing would be asked anyway, as
    // redo brought the quote back to its saved state.
    perform_action(s, pending::NewQuote{});
    frame(s);
    EXPECT_FALSE(can_undo(s)) << "another quote starts a history of its own";
}

TEST_F(SafekeepingTest, TheHistoryStaysWithinItsBounds) {
    AppState s = shop.start();
    fill_quote(s.open_quote);
    // A large quote: 100 lines with long notes.
    for (int i = 0; i < 100; ++i) {
        // Copied by value before the push, because a reference into righe would dangle once the
        // vector grows. With the two lines already there the quote ends up with 102, about 40,000
        // characters of notes in all.
        Riga r = s.open_quote.righe[0];
        r.note_colori = std::string(400, 'x');
        s.open_quote.righe.push_back(r);
    }
    frame(s);
    for (int i = 0; i < 1000; ++i) {
        s.open_quote.righe[0].quantita = static_cast<std::uint32_t>(i + 2);
        // The quantity runs from 2 to 1001 and differs from the one before each time, so every
        // call has an edit to record. Calling this directly instead of frame leaves the recovery
        // file out of the loop.
        note_quote_edits(s, false);
    }
    EXPECT_LE(s.history.steps.size(), kUndoSteps + 1);
    // The current state counts as a step too, which is why 101 steps mean 100 to go back and why
    // the upper bound above is kUndoSteps + 1.
    EXPECT_GE(s.history.steps.size(), 101u) << "at least 100 steps back";
    EXPECT_LE(s.history.bytes, kUndoBytes);
    std::size_t counted = 0;
    for (const Preventivo& q : s.history.steps) counted += approximate_bytes(q);
    // The running total must match a fresh count even after old steps were dropped. If it drifted,
    // the limit on bytes would be applied to a wrong figure.
    EXPECT_EQ(counted, s.history.bytes);
    // The oldest steps went; the newest ones come back in order.
    for (int i = 999; i > 900; --i) {
        EXPECT_EQ(s.open_quote.righe[0].quantita, static_cast<std::uint32_t>(i + 2));
        undo(s);
    }
    // Goes into the test report for information only; nothing checks it.
    RecordProperty("undo_bytes_for_1000_edits_of_a_100_line_quote", std::to_string(s.history.bytes));
}

TEST_F(SafekeepingTest, AnEditHeldByAWidgetIsOneStepWhenLetGo) {
    AppState s = shop.start();
    frame(s);
    for (const char* typed : {"P", "Po", "Pol", "Polo"}) {
        s.open_quote.oggetto = typed;
        // While true is passed, the states in between do not become steps of their own. The call
        // with false after the loop records just the final "Polo".
        note_quote_edits(s, true);  // the field is being typed into
    }
    note_quote_edits(s, false);
    undo(s);
    EXPECT_EQ(s.open_quote.oggetto, "") << "one step for the whole word";
    // The starting state is now the current one. A step left over from "P", "Po" or "Pol" would
    // still be there to undo.
    EXPECT_FALSE(can_undo(s));
}

}  // namespace
}  // namespace tavolinex
