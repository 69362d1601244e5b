// Nothing is lost through the window's real input: the question when the window is closed with
// unsaved work, undo and redo of every kind of edit, "Annulla" on the status line after "Togli",
// the program's keys, and Tab through the header in reading order.

#include <gtest/gtest.h>

#include <functional>

#include <fmt/format.h>

#include "gui/driver.hpp"
#include "storage/archivio.hpp"
#include "ui/commands/design_import.hpp"
#include "ui/commands/quote_file.hpp"
#include "ui/commands/recovery.hpp"
#include "ui/commands/undo.hpp"
#include "ui/screens/customers_screen.hpp"
#include "ui/screens/quote_screen.hpp"
#include "ui/screens/shell.hpp"
#include "ui/state/app_state.hpp"
#include "ui/state/unsaved_work.hpp"
#include "ui/ui_support.hpp"

namespace tavolinex {
namespace {

namespace fs = std::filesystem;
using gui_driver::Driver;
using gui_driver::kEnter;
using gui_driver::kEscape;
using gui_driver::kTab;
using gui_driver::Mods;
using testing_support::write_file;
using ui_support::dst_design;
using ui_support::ScopedEnv;
using ui_support::Shop;

// Letter keys are named by their capital character whether or not Shift is held; Shift itself is
// given only through Mods, whose first two flags are Ctrl and Shift.
constexpr int kKeyS = 'S', kKeyN = 'N', kKeyO = 'O', kKeyP = 'P', kKeyZ = 'Z', kKeyY = 'Y';
const Mods kCtrl{true, false, false};
const Mods kCtrlShift{true, true, false};

// The whole quote as text, so that one string comparison covers every field that is written to
// JSON. If writing fails, the error text takes its place and shows up in the message of the failed
// comparison.
std::string quote_json(const AppState& s) {
    auto text = preventivo_to_json(s.open_quote);
    return text ? *text : text.error();
}

// Each test gets a shop in a temporary folder, with HOME and PATH pointing into it, so that a
// document opened by a test starts no real program.
class SafekeepingUiTest : public ::testing::Test {
protected:
    // The shop's bin folder stands first in PATH, so its xdg-open is found before a real one in
    // /usr/bin. The two variables need only the path strings here; the folders are made in the
    // body, before a test runs.
    SafekeepingUiTest()
        : home_("HOME", (shop.tmp / "casa").string()), path_("PATH", (shop.tmp / "bin").string() + ":/usr/bin:/bin") {
        fs::create_directories(shop.tmp / "casa");
        // Documents are handed to a stand-in that opens nothing.
        write_file(shop.tmp / "bin" / "xdg-open", "#!/bin/sh\nexit 0\n");
        // A script found through PATH must be executable to be started; this replaces its
        // permissions with read, write and execute for the owner alone.
        fs::permissions(shop.tmp / "bin" / "xdg-open", fs::perms::owner_all);
    }

    // Writes the design into the folder that quote_with_a_design gives to the design browser, so a
    // file made here can also be picked there. Using a name again writes the same path again.
    fs::path design(const std::string& name, std::uint32_t stitches) {
        const fs::path p = shop.tmp / "ricami" / name;
        write_file(p, dst_design(stitches, 1));
        return p;
    }

    // An unsaved quote with one line, read from logo.dst. The browser folder is set after the
    // import, so "Cambia file..." opens on the test's own designs.
    AppState quote_with_a_design() {
        AppState s = shop.start();
        import_design_file(s, design("logo.dst", 900), LineTarget{});
        s.browser_folder = (shop.tmp / "ricami").string();
        return s;
    }

    // Must stay declared above home_ and path_: members are initialised in order of declaration,
    // and both of those read shop.tmp. They are also destroyed first, while the shop still exists.
    Shop shop;

private:
    ScopedEnv home_, path_;
};

// ---- Closing --------------------------------------------------------------------------------

TEST_F(SafekeepingUiTest, ClosingWithChangesAsksAndEachAnswerDoesWhatItSays) {
    struct Case {
        const char* button;
        bool quits;
        std::size_t archived;
    };
    // Only "Salva e chiudi" leaves a quote in the archive; "Chiudi senza salvare" quits with the
    // archive still at 0, and "Resta" does neither.
    const Case cases[] = {{"Resta", false, 0}, {"Chiudi senza salvare", true, 0}, {"Salva e chiudi", true, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        // A shop for each answer, so the number of archived quotes counts what this answer saved
        // and nothing from an earlier round.
        Shop fresh;
        AppState s = fresh.start();
        Driver ui(s);
        ui.settle();
        // The edit that makes the question necessary: with nothing unsaved, request_close would
        // set quit straight away.
        ui.type_into("##oggetto", "12 polo");
        // The window's close button, as the window manager reports it.
        request_close(s);
        // The question's buttons can be found only once a frame has drawn them, so the frames have
        // to run before the checks below.
        ui.settle();
        EXPECT_FALSE(s.quit);
        ASSERT_TRUE(ui.shown(c.button, "domanda"));
        EXPECT_TRUE(ui.shown("Salva e chiudi", "domanda") && ui.shown("Chiudi senza salvare", "domanda") &&
                    ui.shown("Resta", "domanda"));
        ui.click_on(c.button, "domanda");
        ui.settle();
        // quit is a flag in the state and does not stop the driver, which is why the test can go
        // on clicking after an answer that closes.
        EXPECT_EQ(s.quit, c.quits);
        EXPECT_EQ(s.store.quotes.size(), c.archived);
        EXPECT_FALSE(ui.shown(c.button, "domanda"));
        EXPECT_EQ(s.open_quote.oggetto, "12 polo");
        // Whatever the answer, the next click works.
        ui.click_on("Clienti", "barra");
        EXPECT_EQ(s.screen, Screen::Customers);
    }
    // Escape is "Resta".
    AppState s = shop.start();
    Driver ui(s);
    ui.type_into("##oggetto", "12 polo");
    request_close(s);
    ui.settle();
    ui.key(kEscape);
    ui.settle();
    // Escape must take the question away as well as leave quit unset; a question left standing
    // would still be waiting for its answer.
    EXPECT_FALSE(s.unsaved_question);
    EXPECT_FALSE(s.quit);
}

TEST_F(SafekeepingUiTest, ClosingWithNothingUnsavedEndsAtOnce) {
    AppState s = shop.start();
    Driver ui(s);
    ui.settle();
    request_close(s);
    // Checked with no frame in between: request_close itself sets the flag when there is nothing
    // to ask.
    EXPECT_TRUE(s.quit);
}

TEST_F(SafekeepingUiTest, TheClosingQuestionNamesTheQuoteByNumberAndCustomer) {
    struct Case {
        const char* name;
        bool saved_first;
        const char* customer;  // typed into the quote
        const char* named;
    };
    // The names without a customer end in a full stop, which proves that no "per ..." follows: "il
    // preventivo P001 per ..." would not contain "il preventivo P001.".
    const Case cases[] = {
        {"saved, with a customer", true, "Pizzeria Da Gino", "il preventivo P001 per Pizzeria Da Gino"},
        {"new, with a customer", false, "Pizzeria Da Gino", "il preventivo nuovo per Pizzeria Da Gino"},
        {"saved, no customer", true, "", "il preventivo P001."},
        {"new, no customer", false, "", "il preventivo nuovo."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Shop fresh;
        AppState s = fresh.start();
        Driver ui(s);
        ui.settle();
        // With no customer the field is not touched at all, so the case shows a quote whose
        // customer was never filled in.
        if (*c.customer != '\0') ui.type_into("##cliente", c.customer);
        ui.type_into("##oggetto", "12 polo");
        // Saving gives the quote its number but also leaves nothing unsaved, so a second edit is
        // needed before closing will ask again.
        if (c.saved_first) {
            ui.click_on("Salva", "riepilogo");
            ui.type_into("##oggetto", " con logo", {}, kEnter);
        }
        request_close(s);
        ui.settle();
        ASSERT_TRUE(s.unsaved_question);
        // The text is taken from the function that words the question, not read off the screen.
        // Only the part naming the quote is looked for, so the rest of the wording may change.
        const std::string text = unsaved_question_texts(s, *s.unsaved_question).text;
        EXPECT_NE(text.find(fmt::format("Ci sono modifiche non salvate: {}", c.named)), std::string::npos) << text;
    }
}

TEST_F(SafekeepingUiTest, AnEmptyNewQuoteIsNotGivenANumber) {
    AppState s = shop.start();
    Driver ui(s);
    ui.settle();
    // The same words are expected from Ctrl+S and from the button, as information and not as an
    // error.
    const std::string empty = "Il preventivo è vuoto: niente da salvare.";
    ui.key(kKeyS, kCtrl);
    ui.settle();
    EXPECT_TRUE(s.store.quotes.empty());
    ASSERT_TRUE(s.status);
    EXPECT_EQ(s.status->text, empty);
    EXPECT_FALSE(s.status->is_error);
    // "Salva" the same, also with another date and state: they are no content.
    ui.type_into("##data", "01/02/2027");
    ui.click_on("##stato");
    ui.click_on("Inviato");
    ui.click_on("Salva", "riepilogo");
    ui.settle();
    EXPECT_TRUE(s.store.quotes.empty());
    EXPECT_EQ(s.status->text, empty);
    // is_empty throws if the folder does not exist, so this line also needs "preventivi" to be
    // there before the first save.
    EXPECT_TRUE(fs::is_empty(s.store.data_folder / "preventivi"));
    // Nothing in it to lose: "Nuovo preventivo" and closing the window ask nothing.
    ui.click_on("Nuovo preventivo", "riepilogo");
    EXPECT_FALSE(s.pending);
    // The date is changed again because "Nuovo preventivo" has just opened another quote; closing
    // is thus also tried with a field altered that does not count as content.
    ui.type_into("##data", "01/02/2027");
    request_close(s);
    EXPECT_TRUE(s.quit);
    EXPECT_FALSE(s.unsaved_question);

    // Anything typed is content: the quote gets its number.
    s.quit = false;
    ui.type_into("##cliente", "Pizzeria Da Gino");
    ui.key(kKeyS, kCtrl);
    ui.settle();
    ASSERT_EQ(s.store.quotes.size(), 1u);
    // Still the first number: the saves turned down above used none up.
    EXPECT_EQ(s.store.quotes[0].numero, "P001");
}

TEST_F(SafekeepingUiTest, AnotherCustomerDoesNotReplaceAnEditedCardWithoutAsking) {
    AppState s = shop.start();
    for (const char* name : {"Bianchi", "Rossi"}) {
        s.customer_form = Cliente{0, name, "", "", "", "", ""};
        // Saved through the form, so both customers are in the list and the form is left holding
        // Rossi.
        ASSERT_TRUE(save_customer_form(s));
    }
    Driver ui(s);
    ui.click_on("Clienti", "barra");
    ui.settle();
    ui.click_on("Bianchi", "elencoclienti");
    ui.settle();
    // Rossi was in the form before, so this shows that the click on the list really loaded
    // Bianchi. The rest of the test depends on it.
    ASSERT_EQ(s.customer_form.nome, "Bianchi");
    ui.type_into("##telefono", "0461 1234");
    ui.click_on("Rossi", "elencoclienti");
    ui.settle();
    // The click on Rossi is held back until the question is answered; the form must not change
    // beforehand.
    EXPECT_EQ(s.customer_form.nome, "Bianchi");
    ui.click_on("Resta su questo cliente", "domanda");
    EXPECT_EQ(s.customer_form.telefono, "0461 1234");
    // "Resta su questo cliente" kept the edit unsaved, so the same click has to ask a second time.
    ui.click_on("Rossi", "elencoclienti");
    ui.settle();
    ui.click_on("Salva e cambia cliente", "domanda");
    ui.settle();
    EXPECT_EQ(s.customer_form.nome, "Rossi");
    bool kept = false;
    // Goes through all the customers, so the check does not depend on their order. Name and
    // telephone must match on the same card: a Bianchi without the number would mean the edit was
    // lost.
    for (const Cliente& c : s.store.customers) kept |= c.nome == "Bianchi" && c.telefono == "0461 1234";
    EXPECT_TRUE(kept);
}

// ---- Undo and redo --------------------------------------------------------------------------

TEST_F(SafekeepingUiTest, EveryKindOfEditIsUndoneAndRedoneByItsKeysAndButtons) {
    // An action gets the driver to work the screen and the state to check what came of it; it has
    // to change the quote, or the round stops before any undo.
    struct Action {
        const char* name;
        std::function<void(Driver&, AppState&)> perform;
    };
    const Action actions[] = {
        {"a text typed", [](Driver& ui, AppState&) { ui.type_into("##oggetto", "Polo con logo"); }},
        {"a price typed and left with Tab",
         [](Driver& ui, AppState&) { ui.type_into("avvio>>##campo", "12,50", {}, kTab); }},
        {"a count typed on a card", [](Driver& ui, AppState&) { ui.type_into("##quantita>>##campo", "48"); }},
        {"a supplement ticked", [](Driver& ui, AppState&) { ui.click_on("Cappello (+€ 1,50)"); }},
        {"a line added", [](Driver& ui, AppState&) { ui.click_on("Aggiungi ricamo a mano"); }},
        {"a line duplicated", [](Driver& ui, AppState&) { ui.click_on("Duplica"); }},
        {"a line removed", [](Driver& ui, AppState&) { ui.click_on("Togli"); }},
        {"a customer chosen",
         [](Driver& ui, AppState&) {
             ui.click_on("##sceglicliente");
             // ImGui draws an open drop-down as a separate window with "Combo" in its name. It has
             // to appear before "Bar Rosa" can be looked for inside it.
             ui.settle();
             ui.click_on("Bar Rosa", "Combo");
         }},
        {"the current price list taken", [](Driver& ui, AppState&) { ui.click_on("Usa il listino attuale"); }},
        {"a file changed",
         [](Driver& ui, AppState& st) {
             ui.click_on("Cambia file...");
             ui.settle();
             // The folder lists altro.dst before logo.dst.
             ui.click_on("[0]>>##voce", "voci");
             ui.click_on("Apri questo ricamo");
             // The line holds a longer path, so only its end is compared. This confirms that the
             // other file was picked before undo is tried on it.
             EXPECT_EQ(st.open_quote.righe.at(0).file.ends_with("altro.dst"), true);
         }},
    };
    // Written before the loop so that the folder offers a file other than logo.dst; choosing the
    // one already in the line would not show a change of file.
    design("altro.dst", 300);
    for (const Action& a : actions) {
        SCOPED_TRACE(a.name);
        AppState s = quote_with_a_design();
        s.customer_form = Cliente{0, "Bar Rosa", "", "", "", "", ""};
        // Puts "Bar Rosa" among the customers, where the action that chooses a customer looks for
        // it.
        ASSERT_TRUE(save_customer_form(s));
        // The quote keeps the prices it was made with; the current list has changed since.
        s.store.settings.listino.tariffa_1000 = 1.8;
        Driver ui(s);
        ui.settle();
        // Taken after the first frames, so anything drawing does to the quote is already in it and
        // is not mistaken for part of the action.
        const std::string before = quote_json(s);
        a.perform(ui, s);
        ui.settle();
        const std::string after = quote_json(s);
        // Without a difference between the two texts, every comparison below would hold even if
        // undo and redo did nothing.
        ASSERT_NE(after, before) << "the action changed nothing";

        ui.key(kKeyZ, kCtrl);
        // A single Ctrl+Z must bring back the whole earlier quote: "Polo con logo" takes many
        // keystrokes but has to be one step.
        EXPECT_EQ(quote_json(s), before) << "Ctrl+Z";
        ui.key(kKeyZ, kCtrlShift);
        EXPECT_EQ(quote_json(s), after) << "Ctrl+Shift+Z";
        // In an ImGui label the text before ### is shown and the part after it makes the ID. From
        // here the quote goes before, after, before, after, so each key and button starts from the
        // state it needs.
        ui.click_on("← Annulla###annulla", "riepilogo");
        EXPECT_EQ(quote_json(s), before) << "the undo button";
        ui.key(kKeyY, kCtrl);
        EXPECT_EQ(quote_json(s), after) << "Ctrl+Y";
        ui.click_on("← Annulla###annulla", "riepilogo");
        ui.click_on("Ripeti →###ripeti", "riepilogo");
        EXPECT_EQ(quote_json(s), after) << "the redo button";
        // Redo has reached the newest state, so nothing may be left over to repeat.
        EXPECT_FALSE(can_redo(s));
    }
}

TEST_F(SafekeepingUiTest, TogliOffersAnnullaOnTheStatusLine) {
    AppState s = quote_with_a_design();
    Driver ui(s);
    ui.settle();
    ui.click_on("Aggiungi ricamo a mano");
    ui.settle();
    // Set directly in the state rather than typed, to give the status message a known name. The
    // frames that follow let the program see the change before "Togli" is pressed.
    s.open_quote.righe.at(1).nome = "Scritta dorso";
    ui.settle();
    const std::string before = quote_json(s);
    // Both cards have a "Togli"; index 1 takes the second, which is the line just named.
    ui.click_on("Togli", {}, 1);
    ui.settle();
    ASSERT_EQ(s.open_quote.righe.size(), 1u) << "removed at once";
    ASSERT_TRUE(s.status);
    EXPECT_EQ(s.status->text, "Riga «Scritta dorso» tolta.");
    // Looked for in the status line's window, because the summary has an undo button of its own.
    ui.click_on("Annulla", "stato");
    ui.settle();
    EXPECT_EQ(quote_json(s), before);
    // The offer holds for one use: once the line is back, the button goes.
    EXPECT_FALSE(ui.shown("Annulla", "stato"));

    // After another edit the offer would take back the wrong thing: it goes.
    ui.click_on("Togli", {}, 1);
    ui.settle();
    ui.type_into("##oggetto", "altro");
    ui.settle();
    EXPECT_FALSE(ui.shown("Annulla", "stato"));
}

// ---- Another computer -----------------------------------------------------------------------

// The quote open here was saved meanwhile on another computer sharing the data folder: "Salva"
// does not replace that version; the edits stay on the screen and in the recovery file.
TEST_F(SafekeepingUiTest, SalvaOverAnotherComputersSaveIsRefusedAndTheEditsStay) {
    AppState s = quote_with_a_design();
    s.open_quote.cliente.nome = "Bar Rosa";
    ASSERT_TRUE(save_open_quote(s));
    // Read after saving, since a new quote has no number until then.
    const std::string numero = s.open_quote.numero;
    Driver ui(s);
    ui.settle();

    // A second store on the same shop plays the other computer: what it saves reaches the disk
    // without the open state being told.
    DataStore other = shop.store();
    // A copy, so the change of subject reaches the other store only through save_quote.
    Preventivo theirs = *find_quote(other, numero);
    theirs.oggetto = "50 felpe";
    ASSERT_TRUE(save_quote(other, theirs));
    const fs::path file = quote_file_path(other, numero);
    // Their file's content is kept to show later that the refused save did not alter a byte of it.
    const std::string their_file = testing_support::read_file(file);

    ui.type_into("##oggetto", "12 polo");
    ui.click_on("Salva", "riepilogo");
    ui.settle();
    ASSERT_TRUE(s.status);
    EXPECT_TRUE(s.status->is_error);
    // Only the beginning is compared; what follows "il" is left out of the check.
    EXPECT_TRUE(s.status->text.starts_with(
        fmt::format("Il preventivo {} è stato cambiato su un altro computer il ", numero)))
        << s.status->text;
    EXPECT_TRUE(ui.painted(s.status->text, "stato"));
    EXPECT_EQ(testing_support::read_file(file), their_file);
    EXPECT_EQ(s.open_quote.oggetto, "12 polo");
    // The refused save must not count as a save: were the quote marked unmodified, closing would
    // drop the edits without asking.
    EXPECT_TRUE(quote_is_modified(s));
    // The archive shows their version, to be looked at.
    ASSERT_NE(find_quote(s.store, numero), nullptr);
    // The refusal also brings their version into this store, while open_quote keeps "12 polo": the
    // archive and the screen now differ on purpose.
    EXPECT_EQ(find_quote(s.store, numero)->oggetto, "50 felpe");

    // The unsaved edits reach the recovery file as any others do.
    shop.clock.advance(std::chrono::seconds(3));
    // The clock was moved first, so these frames see the time gone by and hand the edits over for
    // recovery.
    ui.frames(2);
    // The file must be finished before it is read, or the next line could find none or an older
    // one.
    s.recovery.writer->wait();
    const auto kept = recovery_from_json(testing_support::read_file(recovery_file(s.store.data_folder)), today_iso());
    // Stops here if the file could not be read or holds no quote, as the next line dereferences
    // both.
    ASSERT_TRUE(kept && kept->content.quote);
    EXPECT_EQ(kept->content.quote->oggetto, "12 polo");
}

// ---- Keys -----------------------------------------------------------------------------------

TEST_F(SafekeepingUiTest, CtrlSSavesWhatIsBeingTyped) {
    AppState s = quote_with_a_design();
    Driver ui(s);
    ui.settle();
    // Several number fields share the ID ##campo; the part before >> says which one is meant.
    ui.click_on("avvio>>##campo");
    ui.type("7,50");
    // The caret is still in the field, with neither Enter nor Tab pressed: the save has to take in
    // the unfinished text, so "7,50" is stored as 7.5.
    ui.key(kKeyS, kCtrl);
    ui.settle();
    ASSERT_EQ(s.store.quotes.size(), 1u);
    EXPECT_EQ(s.store.quotes[0].avvio_ordine, 7.5);
    EXPECT_FALSE(quote_is_modified(s));

    // On the customers screen it saves the card, on the settings screen the settings.
    ui.click_on("Clienti", "barra");
    ui.settle();
    // The last argument is the key that leaves the field; with 0 the caret stays in it, so Ctrl+S
    // again meets a text still being typed.
    ui.type_into("##nome", "Rossi", "centrale", 0);
    ui.key(kKeyS, kCtrl);
    ui.settle();
    ASSERT_EQ(s.store.customers.size(), 1u);
    EXPECT_EQ(s.store.customers[0].nome, "Rossi");
    ui.click_on("Listino e impostazioni", "barra");
    ui.settle();
    ui.type_into("IVA %>>##campo", "10");
    ui.key(kKeyS, kCtrl);
    EXPECT_EQ(s.store.settings.listino.iva, 10);
}

TEST_F(SafekeepingUiTest, CtrlNOPAndEscape) {
    AppState s = quote_with_a_design();
    Driver ui(s);
    ui.settle();
    // Escape has to act on whatever is open: here it closes the browser, further down it answers
    // the question about the unsaved quote.
    ui.key(kKeyO, kCtrl);
    EXPECT_TRUE(s.browser);
    ui.key(kEscape);
    EXPECT_FALSE(s.browser);

    ui.key(kKeyP, kCtrl);
    ui.settle();
    // The quote had not been saved before, so Ctrl+P must also have put it in the archive.
    ASSERT_EQ(s.store.quotes.size(), 1u);
    EXPECT_FALSE(s.open_quote.pdf.empty());
    EXPECT_TRUE(fs::exists(s.open_quote.pdf));

    // Ctrl+P left the quote saved, so it takes a new edit for Ctrl+N to have something to ask
    // about.
    ui.type_into("##oggetto", "modificato");
    ui.key(kKeyN, kCtrl);
    ASSERT_TRUE(s.pending) << "Ctrl+N asks as the button does";
    ui.key(kEscape);
    EXPECT_EQ(s.open_quote.oggetto, "modificato");
    // Once saved there is nothing to lose, and the same key now empties the quote without a
    // question.
    ui.click_on("Salva", "riepilogo");
    ui.key(kKeyN, kCtrl);
    EXPECT_TRUE(s.open_quote.righe.empty());
}

TEST_F(SafekeepingUiTest, TabGoesThroughTheHeaderInReadingOrderAndNeverIntoADropDown) {
    // Both window sizes are tried, since the order of the fields must not depend on how the header
    // is laid out.
    for (const ImVec2 size : {ImVec2(1440.f, 920.f), ImVec2(1000.f, 650.f)}) {
        SCOPED_TRACE(size.x);
        AppState s = shop.start();
        Driver ui(s, size);
        ui.settle();
        // The header's drop-downs, ##sceglicliente and ##stato, are left out on purpose: if Tab
        // stopped at one of them, the next comparison would fail.
        const char* order[] = {"##cliente", "##indirizzo", "##piva", "##oggetto", "##note",
                               "##data",    "avvio>>##campo", "##consegna"};
        ui.click_on(order[0]);
        for (std::size_t i = 1; i < std::size(order); ++i) {
            ui.key(kTab);
            ui.settle();
            const auto expected = ui.find(order[i]);
            ASSERT_TRUE(expected) << order[i];
            // While a text field is being edited ImGui's active item is that field, so its ID
            // tells where the caret is.
            EXPECT_EQ(ImGui::GetActiveID(), expected->id) << "after Tab the caret should be in " << order[i];
        }
    }
}

// From the header's last field Tab goes on into the first card, through its fields top to
// bottom, into the second card (out of view at first), and Shift+Tab comes back the same way.
TEST_F(SafekeepingUiTest, TabGoesOnFromTheHeaderThroughTheCardsAndShiftTabComesBack) {
    for (const ImVec2 size : {ImVec2(1440.f, 920.f), ImVec2(1000.f, 650.f)}) {
        SCOPED_TRACE(size.x);
        AppState s = quote_with_a_design();
        import_design_file(s, design("scritta.dst", 400), LineTarget{});
        for (Riga& r : s.open_quote.righe) r.capi_forniti = true;
        Driver ui(s, size);
        ui.settle();
        const Mods shift{false, true, false};
        const auto name_field = [&](int card) { return ui.find("##nome", "", card); };
        // True only with the caret in the name field, the card's first, and not in any other field
        // of that card.
        const auto in_card = [&](int card) {
            const auto name = name_field(card);
            return name && ImGui::GetActiveID() == name->id;
        };
        // The field with the caret, where it lies in the first card (which may scroll).
        struct Place {
            ImGuiID id = 0;
            ImVec2 at;
        };
        // Places are measured from the card's name field, so they stay comparable when the card
        // scrolls. The result is empty if the active item is not in the first card's window.
        const auto caret = [&]() -> std::optional<Place> {
            const auto card = name_field(0);
            for (const gui_driver::Item& it : ui.items())
                if (card && it.id == ImGui::GetActiveID() && it.window == card->window)
                    return Place{it.id, ImVec2(it.rect.Min.x - card->rect.Min.x, it.rect.Min.y - card->rect.Min.y)};
            return std::nullopt;
        };
        ui.click_on("##consegna");
        ui.key(kTab);
        ui.settle();
        ASSERT_TRUE(in_card(0)) << "Tab from \"Consegna\" stays in the header";
        // Through the first card in reading order, then into the second one.
        std::vector<Place> visited{*caret()};
        // Thirty presses are the limit, so the test ends with a failure if Tab goes round in
        // circles.
        for (int i = 0; i < 30 && !in_card(1); ++i) {
            ui.key(kTab);
            ui.settle();
            if (in_card(1)) break;
            const auto now = caret();
            ASSERT_TRUE(now) << "Tab left the first card before its end";
            const Place& before = visited.back();
            // Reading order means lower by more than one pixel, or further right on the same row.
            // From (0, 0), both (120, 0.5) and (0, 30) are forward; (0, 0) again is not.
            EXPECT_TRUE(now->at.y > before.at.y + 1.f ||
                        (std::abs(now->at.y - before.at.y) <= 1.f && now->at.x > before.at.x))
                << "Tab went back up in the card";
            visited.push_back(*now);
        }
        ASSERT_TRUE(in_card(1)) << "Tab never reached the second card";
        EXPECT_TRUE(name_field(1)->visible) << "the second card was not scrolled into view";
        // The name field is counted, so Tab must have stopped at no fewer than seven others.
        ASSERT_GE(visited.size(), 8u) << "the card's fields were skipped";
        // Back: the first card's last field, then up to its name, then the header's last field.
        for (std::size_t i = visited.size(); i-- > 0;) {
            // The caret starts in the second card's name, so the first press must reach the last
            // place visited. With eight places, i runs from 7 down to 0, which is the first card's
            // name.
            ui.key(kTab, shift);
            ui.settle();
            EXPECT_EQ(ImGui::GetActiveID(), visited[i].id) << "Shift+Tab did not come back the same way";
        }
        ui.key(kTab, shift);
        ui.settle();
        // One press more than the places visited, leaving the first card by the way it was
        // entered.
        EXPECT_EQ(ImGui::GetActiveID(), ui.item("##consegna").id) << "Shift+Tab did not go back into the header";
    }
}

}  // namespace
}  // namespace tavolinex
