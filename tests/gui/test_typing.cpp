// Typing into the window's fields as a person does: one click in the field, characters, then
// Enter, Tab, Escape or a click elsewhere; and after each of these the next click works.

#include <gtest/gtest.h>

#include <algorithm>

#include <functional>

#include <fmt/format.h>

#include "gui/driver.hpp"
#include "ui/commands/design_import.hpp"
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
using gui_driver::kBackspace;
using gui_driver::kEnd;
using gui_driver::kEnter;
using gui_driver::kEscape;
using gui_driver::kTab;
using testing_support::write_file;
using ui_support::dst_design;
using ui_support::Shop;

// A quote with one line read from a design, garments supplied and digitizing typed by hand.
AppState quote_with_a_design(Shop& shop) {
    AppState s = shop.start();
    // The design lies inside the shop's temporary folder, so each test reads and writes its own
    // files. The second argument of dst_design counts colour changes: 2 gives a line of three
    // colours.
    const fs::path design = shop.tmp / "ricami" / "logo.dst";
    write_file(design, dst_design(1200, 2));
    import_design_file(s, design, LineTarget{});
    // at() throws if the import added no line, so a failed import stops the test here and not at
    // some later click.
    Riga& r = s.open_quote.righe.at(0);
    // The number field tests type into the garment price, the garment cost and the manual
    // digitizing amount, the fields that go with these two choices.
    r.capi_forniti = true;
    r.punt_modo = DigitizingMode::Manuale;
    return s;
}

// Returns a reference into the state passed in, with no copy. It must not outlive that state or a
// change to its list of lines, and an empty quote makes at() throw.
const Riga& line0(const AppState& s) {
    return s.open_quote.righe.at(0);
}

using Value = std::function<double(const AppState&)>;

// One row of a table of fields: what to click, what to type and how to read the result back from
// the state. The value is read as a double so that counts and amounts share one comparison. The
// expected number can differ from the typed one where the field rounds.
struct FieldCase {
    const char* name;
    const char* path;  // the field's ID path
    const char* typed;
    Value value;
    double expected;
};

// gtest builds a new fixture for each test, so tests don't share a shop. The cases looped over
// inside one test do share it, and each of them calls shop.start() for a state of its own.
class TypingTest : public ::testing::Test {
protected:
    // Clicks the tab and checks that the click was taken: nothing is left holding the window.
    static void next_click_works(Driver& ui, AppState& s) {
        // Goes to the customers and back, so two clicks in a row must work and the caller ends on
        // the quote screen. A field or popup still holding the window would swallow the first
        // click and the screen would not change.
        ui.click_on(tab_label(s, Screen::Customers), "barra");
        EXPECT_EQ(s.screen, Screen::Customers) << "the click after the field was lost";
        ui.click_on(tab_label(s, Screen::Quote), "barra");
        EXPECT_EQ(s.screen, Screen::Quote);
    }

    Shop shop;
};

// The table mixes the ways a number is written: "12.5" has a decimal point, while "15.000"
// stitches means fifteen thousand. Two rows also show rounding of the stored value: a height of
// 60.25 becomes 60.3, with one decimal, and a cost of 2,219 becomes 2.22, with two. The comparison
// allows just a few units in the last place, so rounding the display alone would not pass.
TEST_F(TypingTest, EveryNumberFieldOfTheQuoteTakesOneClickAndTyping) {
    const FieldCase cases[] = {
        {"order fee", "avvio>>##campo", "12,50", [](const AppState& s) { return s.open_quote.avvio_ordine; }, 12.5},
        {"order fee, euro sign and thousands", "avvio>>##campo", "€ 1.234,56",
         [](const AppState& s) { return s.open_quote.avvio_ordine; }, 1234.56},
        {"order fee, the keypad's decimal point", "avvio>>##campo", "12.5",
         [](const AppState& s) { return s.open_quote.avvio_ordine; }, 12.5},
        {"stitches", "##punti>>##campo", "15.000", [](const AppState& s) { return double(line0(s).punti); }, 15000},
        {"colours", "##colori>>##campo", "4", [](const AppState& s) { return double(line0(s).colori); }, 4},
        {"pieces", "##quantita>>##campo", "250", [](const AppState& s) { return double(line0(s).quantita); }, 250},
        {"positions", "##posizioni>>##campo", "2", [](const AppState& s) { return double(line0(s).posizioni); }, 2},
        {"width", "##larghezza>>##campo", "85,5", [](const AppState& s) { return line0(s).larghezza_mm; }, 85.5},
        {"height", "##altezza>>##campo", "60.25", [](const AppState& s) { return line0(s).altezza_mm; }, 60.3},
        {"manual digitizing", "manuale>>##campo", "35", [](const AppState& s) { return line0(s).punt_manuale; }, 35},
        {"samples", "##modifiche>>##campo", "3", [](const AppState& s) { return double(line0(s).n_modifiche); }, 3},
        {"paid to others", "terzi>>##campo", "18,9", [](const AppState& s) { return line0(s).punt_terzi; }, 18.9},
        {"garment price", "prezzo_capo>>##campo", "8,50", [](const AppState& s) { return line0(s).prezzo_capo; },
         8.5},
        {"garment cost", "costo_capo>>##campo", "2,219", [](const AppState& s) { return line0(s).costo_capo; },
         2.22},
    };
    for (const FieldCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new quote and a new driver for each row keep a value typed in one case from reaching
        // the next. The trace above names the row when a check fails.
        AppState s = quote_with_a_design(shop);
        Driver ui(s);
        ui.settle();
        ui.click_on(c.path);
        // Checked between the click and the typing, to show that a single click is enough to start
        // editing.
        EXPECT_TRUE(ui.something_active()) << "one click puts the caret in the field";
        ui.type(c.typed);
        ui.key(kEnter);
        EXPECT_FALSE(ui.something_active()) << "Enter leaves the field";
        EXPECT_DOUBLE_EQ(c.value(s), c.expected);
        next_click_works(ui, s);
    }
}

// Typing here changes settings_edit, the copy being edited, so each case goes through three
// stages: the value arrives in the copy, the settings count as changed, and saving ends that
// difference without altering the value.
TEST_F(TypingTest, EveryNumberFieldOfThePriceListTakesOneClickAndTyping) {
    // The return type is spelled out because a plain lambda would return the whole price list by
    // value at each reading. The accessors in the table capture this lambda by reference, which
    // holds since both live until the end of the test.
    const auto listino = [](const AppState& s) -> const Listino& { return s.settings_edit.listino; };
    // An index in a path is the position in the list on screen and has to match the at() beside
    // it: "[1]>>da" is the start of sconti.at(1). Changing the order or number of default bands,
    // supplements or flat prices affects these rows.
    const FieldCase cases[] = {
        {"rate", "Tariffa ogni 1.000 punti>>##campo", "2,22",
         [&](const AppState& s) { return listino(s).tariffa_1000; }, 2.22},
        {"minimum", "Minimo per posizione>>##campo", "8", [&](const AppState& s) { return listino(s).minimo_posizione; },
         8},
        {"colour change", "Cambio colore>>##campo", "0,15", [&](const AppState& s) { return listino(s).costo_cambio; },
         0.15},
        {"VAT", "IVA %>>##campo", "10", [&](const AppState& s) { return listino(s).iva; }, 10},
        {"stitches an hour", "Punti all'ora (per testa)>>##campo", "45000",
         [&](const AppState& s) { return listino(s).punti_ora; }, 45000},
        {"minutes a colour change", "Minuti per cambio colore>>##campo", "0,7",
         [&](const AppState& s) { return listino(s).min_cambio; }, 0.7},
        {"free from", "Gratis da (pezzi, 0 = mai)>>##campo", "500",
         [&](const AppState& s) { return double(listino(s).punt_gratis_da); }, 500},
        {"band from", "[1]>>da>>##campo", "30", [&](const AppState& s) { return double(listino(s).sconti.at(1).da_pezzi); },
         30},
        {"band discount", "[1]>>sconto>>##campo", "12,5 %",
         [&](const AppState& s) { return listino(s).sconti.at(1).sconto; }, 12.5},
        {"supplement price", "supplementi>>[0]>>prezzo>>##campo", "2",
         [&](const AppState& s) { return listino(s).supplementi.at(0).prezzo; }, 2},
        {"flat price", "forfait>>[1]>>prezzo>>##campo", "40",
         [&](const AppState& s) { return listino(s).forfait.at(1).prezzo; }, 40},
        {"validity", "Validità (giorni, 0 = non scrivere)>>##campo", "45",
         [](const AppState& s) { return double(s.settings_edit.validita_giorni); }, 45},
    };
    for (const FieldCase& c : cases) {
        SCOPED_TRACE(c.name);
        AppState s = shop.start();
        Driver ui(s, ImVec2(1440.f, 920.f));
        ui.click_on("Listino e impostazioni", "barra");
        ui.settle();
        ui.type_into(c.path, c.typed);
        EXPECT_FALSE(ui.something_active());
        EXPECT_DOUBLE_EQ(c.value(s), c.expected);
        // A typed value has to differ from the one the shop starts with, or there would be no
        // change to report and the case would fail here.
        EXPECT_TRUE(settings_changed(s));
        // "Salva" is at hand and writes what was typed.
        ui.click_on("Salva", "salvalistino");
        EXPECT_FALSE(settings_changed(s));
        // Read again after saving, to catch a save that resets or rounds the edited copy.
        EXPECT_DOUBLE_EQ(c.value(s), c.expected);
    }
}

// A number typed with the numeric keypad's point into a euro field, a percent field and the
// VAT field: the value kept, what the status line says and what the field shows afterwards.
TEST_F(TypingTest, APointTypedIntoANumberFieldIsReadAsTheShopMeansIt) {
    // One of the three number fields tried, with the screen it is on and its text for the value 7.
    // The texts differ by kind: two decimals with a euro sign, one decimal with a percent sign,
    // one decimal alone.
    struct Field {
        const char* path;
        bool on_settings;
        Value value;
        const char* shown_at_start;  // each field starts at 7
    };
    const Field fee{"avvio>>##campo", false, [](const AppState& s) { return s.open_quote.avvio_ordine; }, "€ 7,00"};
    const Field band{"[1]>>sconto>>##campo", true,
                     [](const AppState& s) { return s.settings_edit.listino.sconti.at(1).sconto; }, "7,0 %"};
    const Field vat{"IVA %>>##campo", true, [](const AppState& s) { return s.settings_edit.listino.iva; }, "7,0"};
    // One input typed into one field. The field is held by pointer, so the three Field objects
    // above must be declared first and outlive the table.
    struct Case {
        const Field* field;
        const char* typed;
        double value;
        const char* status;  // empty: the status line stays as it was
        bool is_error;
        const char* shown;
    };
    // A point before three digits separates thousands, otherwise it marks decimals: "9.50" is 9.5
    // but "1.234" is 1234. The fee accepts 1234 and the status says how it was read. The percent
    // field stops it at 90 and the VAT at 50, and the message gives both the reading and the
    // limit. A number out of range is moved to the limit and is no error; "abc" is one, and the
    // old 7 stays.
    const Case cases[] = {
        {&fee, "9.50", 9.5, "", false, "€ 9,50"},
        {&fee, "12.5", 12.5, "", false, "€ 12,50"},
        {&fee, "1.234", 1234, "Letto come € 1.234,00 (per i decimali usa la virgola).", false, "€ 1.234,00"},
        {&fee, "-5", 0, "Il valore va da € 0,00 a € 100.000,00: messo € 0,00.", false, "€ 0,00"},
        {&fee, "abc", 7, "«abc» non è un importo: resta € 7,00.", true, "€ 7,00"},
        {&band, "9.50", 9.5, "", false, "9,5 %"},
        {&band, "12.5", 12.5, "", false, "12,5 %"},
        {&band, "1.234", 90, "Letto come 1234,0 %: il valore va da 0,0 % a 90,0 %, messo 90,0 %.", false, "90,0 %"},
        {&band, "-5", 0, "Il valore va da 0,0 % a 90,0 %: messo 0,0 %.", false, "0,0 %"},
        {&band, "abc", 7, "«abc» non è un numero: resta 7,0 %.", true, "7,0 %"},
        {&vat, "9.50", 9.5, "", false, "9,5"},
        {&vat, "12.5", 12.5, "", false, "12,5"},
        {&vat, "1.234", 50, "Letto come 1234,0: il valore va da 0,0 a 50,0, messo 50,0.", false, "50,0"},
        {&vat, "-5", 0, "Il valore va da 0,0 a 50,0: messo 0,0.", false, "0,0"},
        {&vat, "abc", 7, "«abc» non è un numero: resta 7,0.", true, "7,0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field->path) + " <- " + c.typed);
        AppState s = quote_with_a_design(shop);
        s.open_quote.avvio_ordine = 7;
        // The saved copy is brought level with the open quote, so the fee of 7 does not count as
        // unsaved work.
        s.saved_quote = s.open_quote;
        // These go into the stored settings, while the table reads settings_edit. They must be set
        // before the settings screen is opened; the check of the starting text confirms that the 7
        // reached the field.
        s.store.settings.listino.sconti.at(1).sconto = 7;
        s.store.settings.listino.iva = 7;
        Driver ui(s);
        if (c.field->on_settings) ui.click_on("Listino e impostazioni", "barra");
        ui.settle();
        EXPECT_EQ(ui.text_in(c.field->path), c.field->shown_at_start);
        // Preparing the quote may already have left a message, so an empty status in the table
        // means "same text as before", not "no text".
        const std::string before = s.status ? s.status->text : "";
        ui.type_into(c.field->path, c.typed);
        ui.settle();
        EXPECT_DOUBLE_EQ(c.field->value(s), c.value);
        if (*c.status == '\0') {
            EXPECT_EQ(s.status ? s.status->text : "", before);
        } else {
            // The lines below dereference the status, so a missing one has to end the test here.
            ASSERT_TRUE(s.status);
            EXPECT_EQ(s.status->text, c.status);
            EXPECT_EQ(s.status->is_error, c.is_error);
            EXPECT_TRUE(ui.painted(c.status, "stato")) << "the status line shows it";
        }
        // Compares the text after the field is left: the value is written out in the field's own
        // format, so "9.50" typed as a fee reads "€ 9,50", and a refused "abc" gives way to the
        // old number.
        EXPECT_EQ(ui.text_in(c.field->path), c.shown);
    }
}

// The quantity starts at 1 and each case begins with 250 typed and the field still active. What
// counts is which number survives: the typed one, the one from before the edit, or the nearest
// limit.
TEST_F(TypingTest, EveryWayOfLeavingANumberField) {
    struct Case {
        const char* name;
        std::function<void(Driver&)> leave;  // after "250" was typed into the quantity
        double quantity;
        const char* status;  // empty: none
        bool status_is_error;
    };
    // Escape gives back 1 although 250 had already counted while typing, so the value from before
    // the edit has to be remembered separately from the live one.
    const Case cases[] = {
        {"Enter", [](Driver& ui) { ui.key(kEnter); }, 250, "", false},
        {"Tab", [](Driver& ui) { ui.key(kTab); }, 250, "", false},
        {"a click elsewhere", [](Driver& ui) { ui.click(ImVec2(5.f, 300.f)); }, 250, "", false},
        {"a click on another field", [](Driver& ui) { ui.click_on("##colori>>##campo"); }, 250, "", false},
        {"Escape", [](Driver& ui) { ui.key(kEscape); }, 1, "", false},
        {"Escape after a first Enter",
         [](Driver& ui) {
             // Enter makes 250 the accepted value. The second edit types 300 and drops it, so
             // Escape must return to 250 and not to the original 1.
             ui.key(kEnter);
             ui.click_on("##quantita>>##campo");
             ui.type("300");
             ui.key(kEscape);
         },
         250, "", false},
        {"text that is no number",
         [](Driver& ui) {
             // The text becomes "250x". The fallback is 1, the value before the edit, and not 250,
             // the last number that could be read while typing.
             ui.type("x");
             ui.key(kEnter);
         },
         1, "«250x» non è un numero intero: resta 1.", true},
        {"beyond the range",
         [](Driver& ui) {
             // Three zeros after 250 make 250000, above the upper limit of 100000, so the limit is
             // stored and reported without an error.
             ui.type("000");
             ui.key(kEnter);
         },
         100000, "Il valore va da 1 a 100000: messo 100000.", false},
        {"emptied",
         [](Driver& ui) {
             // Three backspaces remove the three digits of 250. An empty field does not mean zero:
             // the quantity goes back to 1.
             for (int i = 0; i < 3; ++i) ui.key(kBackspace);
             ui.key(kTab);
         },
         1, "Il campo è vuoto: resta 1.", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppState s = quote_with_a_design(shop);
        Driver ui(s);
        ui.settle();
        const std::string before = s.status ? s.status->text : "";
        // The field shows 1 and typing 250 gives 250, not 1250: a click on a number field lets
        // typing replace its content.
        ui.click_on("##quantita>>##campo");
        ui.type("250");
        // Each keystroke that reads as a number counts at once: the totals follow the typing.
        EXPECT_EQ(line0(s).quantita, 250u);
        c.leave(ui);
        ui.frames(2);
        // The table keeps the quantity as a double; its entries are whole numbers, so the cast
        // loses nothing.
        EXPECT_EQ(line0(s).quantita, static_cast<std::uint32_t>(c.quantity));
        if (*c.status == '\0') {
            EXPECT_EQ(s.status ? s.status->text : "", before);
        } else {
            ASSERT_TRUE(s.status);
            EXPECT_EQ(s.status->text, c.status);
            EXPECT_EQ(s.status->is_error, c.status_is_error);
        }
        // Whatever was left (Tab and a click on a field went on to that field), the next click
        // works.
        next_click_works(ui, s);
    }
}

// A single state and driver go through the screens in order, so later steps build on earlier ones
// and a failed step can bring down those after it.
TEST_F(TypingTest, TextFieldsChoicesAndBoxesOnEveryScreen) {
    AppState s = quote_with_a_design(shop);
    // Id 0 marks a customer not stored yet. This one is added before the window opens, to be
    // picked from the drop-down further down, where the tax number IT123 shows that the whole
    // record was taken and not just the name.
    ASSERT_TRUE(upsert_customer(s.store, Cliente{0, "Bar Rosa", "Via Po 3", "IT123", "", "", ""}));
    Driver ui(s);
    ui.settle();

    // The quote's header: one-line and multi-line text, a drop-down, a check box.
    ui.type_into("##cliente", "Rossi Sport");
    EXPECT_EQ(s.open_quote.cliente.nome, "Rossi Sport");
    // The last argument is the key that leaves the field, here Tab; the empty one before it names
    // no particular window.
    ui.type_into("##oggetto", "Polo con logo", {}, kTab);
    EXPECT_EQ(s.open_quote.oggetto, "Polo con logo");
    ui.click_on("##note");
    ui.type("Consegna a mano");
    ui.key(kEnter);  // a new line in a multi-line field
    ui.type("entro venerdì");
    // Enter adds a line in this field, so it takes a click on an empty spot to leave it.
    ui.click(ImVec2(5.f, 300.f));
    EXPECT_EQ(s.open_quote.note, "Consegna a mano\nentro venerdì");
    EXPECT_FALSE(ui.something_active());
    ui.click_on("##stato");
    ui.click_on("Accettato");
    EXPECT_EQ(s.open_quote.stato, QuoteState::Accettato);
    // An accepted quote asks for its delivery date; answered later here.
    ui.click_on("Più tardi", "Consegna");
    EXPECT_FALSE(s.production.asking_delivery);
    // The box is compared with its earlier state, so the test holds whichever way it is set by
    // default.
    const bool firma = s.open_quote.firma;
    ui.click_on("Spazio per la firma di accettazione");
    EXPECT_NE(s.open_quote.firma, firma);
    ui.click_on("##sceglicliente");
    ui.click_on("Bar Rosa");
    EXPECT_EQ(s.open_quote.cliente.nome, "Bar Rosa");
    EXPECT_EQ(s.open_quote.cliente.piva_cf, "IT123");

    // The card: its name, radio buttons, the flat-price drop-down, a supplement's box.
    ui.type_into("##nome", "Logo petto", "prev");
    EXPECT_EQ(line0(s).nome, "logoLogo petto") << "one click puts the caret at the end of a text";
    ui.click_on("Forfait");
    EXPECT_EQ(line0(s).punt_modo, DigitizingMode::Forfait);
    ui.click_on("##forfait");
    // The drop-down's label carries the price but the line stores just the name. A different
    // default price changes the label and this click no longer finds it; the same goes for the
    // supplement below.
    ui.click_on("Logo complesso (€ 60,00)");
    EXPECT_EQ(line0(s).punt_forfait, "Logo complesso");
    ui.click_on("Cappello (+€ 1,50)");
    EXPECT_EQ(line0(s).supplementi, std::vector<std::string>{"Cappello"});
    ui.type_into("##capo", "Polo blu", "prev");
    EXPECT_EQ(line0(s).descr_capo, "Polo blu");

    // The customer card.
    ui.click_on(tab_label(s, Screen::Customers), "barra");
    ui.click_on("Nuovo cliente");
    ui.type_into("##nome", "Ferramenta Gialli", "centrale");
    ui.click_on("##indirizzo", "centrale");
    ui.type("Via Dante 2");
    ui.key(kEnter);
    ui.type("Bologna");
    ui.type_into("##email", "info@gialli.it", "centrale", kTab);
    ui.click_on("Salva cliente");
    // An id other than 0 shows that the new customer was really stored and that the form now
    // refers to that record.
    EXPECT_NE(s.customer_form.id, 0u);
    EXPECT_EQ(s.customer_form.indirizzo, "Via Dante 2\nBologna");
    EXPECT_EQ(s.customer_form.email, "info@gialli.it");
    ui.type_into("##cerca", "gial", "elencoclienti");
    EXPECT_EQ(s.customer_search, "gial");

    // The archive's search and state filter.
    ui.click_on(tab_label(s, Screen::Archive), "barra");
    ui.type_into("##cerca", "rossi", "centrale");
    EXPECT_EQ(s.archive_search, "rossi");
    ui.click_on("##filtrostato");
    ui.click_on("Rifiutato");
    EXPECT_EQ(s.archive_filter, StateFilter{QuoteState::Rifiutato});

    // The settings: text, multi-line text, a check box.
    ui.click_on("Listino e impostazioni", "barra");
    ui.type_into("##prefisso", "Q", "centrale");
    // The prefix was "P", and a click in a text field puts the caret at its end, so "Q" is added
    // after it.
    EXPECT_EQ(s.settings_edit.prefisso, "PQ");
    ui.click_on("##notefisse");
    // The click lands amid the text, which wraps in the field: typing goes on at its end.
    ui.key(gui_driver::kEnd, gui_driver::Mods{true, false, false});
    ui.type("Prezzi IVA esclusa");
    ui.click(ImVec2(5.f, 300.f));
    // The default note stays in front of the typed words, so just the ending is compared.
    EXPECT_EQ(s.settings_edit.note_fisse.ends_with("Prezzi IVA esclusa"), true) << s.settings_edit.note_fisse;
    const bool exchange = s.settings_edit.usa_scambio;
    ui.click_on("Usa la cartella di scambio");
    EXPECT_NE(s.settings_edit.usa_scambio, exchange);
    next_click_works(ui, s);
}

// The letters ImGui drew in a multi-line field (its own window) in the last frame.
int letters_drawn(const gui_driver::Item& field) {
    // ImGui draws a multi-line field in a child window named after its parent, its label and its
    // id in eight hex digits. The name built here has to match that pattern exactly.
    const std::string name = fmt::format("{}/{}_{:08X}", field.window, "##notefisse", field.id);
    const ImGuiWindow* w = gui_support::window_named(name.c_str());
    // No count of letters can be -1, so a window that is not found fails the comparison instead of
    // passing for an empty field.
    if (w == nullptr) return -1;
    const ImVec2 white = ImGui::GetIO().Fonts->TexUvWhitePixel;
    int corners = 0;
    // Filled shapes such as the background take their colour from the font texture's white pixel,
    // while a glyph's corners point elsewhere in the texture. A vertex away from that pixel in
    // either direction therefore belongs to a letter.
    for (const ImDrawVert& v : w->DrawList->VtxBuffer) corners += v.uv.x != white.x || v.uv.y != white.y;
    // A glyph is a rectangle of four vertices. Spaces draw nothing, and ImGui leaves out glyphs
    // wholly outside the clipping area, so letters beyond the edge lower the count.
    return corners / 4;
}

// The settings' long texts wrap inside their fields, typed into and shown: every letter is in
// view, the field never scrolls sideways, and the text keeps no break it did not get.
TEST_F(TypingTest, TheSettingsLongTextsWrapInsideTheirFields) {
    const std::string typed = "Prezzi IVA esclusa, validi per trenta giorni. Pagamento alla consegna.";
    // Punctuation counts as letters here, which gives 61 of the 70 characters. This compares bytes
    // with glyphs, so the sample must stay plain ASCII: an accented letter would be two bytes but
    // one glyph.
    const int letters = static_cast<int>(std::count_if(typed.begin(), typed.end(), [](char c) { return c != ' '; }));
    // The two widths break the text at different places, so wrapping is tried in a narrow and in a
    // wide field.
    for (const ImVec2 size : {ImVec2(1000.f, 650.f), ImVec2(1440.f, 920.f)}) {
        SCOPED_TRACE(size.x);
        AppState s = shop.start();
        Driver ui(s, size);
        ui.click_on("Listino e impostazioni", "barra");
        ui.click_on("##notefisse");
        // Selects the whole default note, so the first piece typed replaces it.
        ui.key(gui_driver::kA, gui_driver::Mods{true, false, false});
        // The 70 characters go in as ten pieces of seven, such as "Prezzi " and then "IVA esc".
        // The text thus grows past the edge step by step, often in the middle of a word, and has
        // to be wrapped again each time.
        for (std::size_t i = 0; i < typed.size(); i += 7) ui.type(typed.substr(i, 7));
        ASSERT_TRUE(ui.something_active());
        // ImGui keeps this editing state for the field being edited, so it has to be read before
        // the click that leaves the field.
        const ImGuiInputTextState* state = ImGui::GetInputTextState(ImGui::GetActiveID());
        ASSERT_NE(state, nullptr);
        EXPECT_EQ(state->ScrollX, 0.f) << "the field scrolled sideways while typed into";
        EXPECT_EQ(s.settings_edit.note_fisse, typed);
        ui.click(ImVec2(5.f, 300.f));
        ui.settle();
        // Compared once while editing and once after leaving: the breaks made for display must not
        // end up in the stored text at either moment.
        EXPECT_EQ(s.settings_edit.note_fisse, typed);
        EXPECT_EQ(letters_drawn(ui.item("##notefisse")), letters) << "letters run out of the field";

        // The last letter erased, a line of its own, then Escape.
        ui.click_on("##notefisse");
        ui.key(gui_driver::kEnd, gui_driver::Mods{true, false, false});
        ui.key(gui_driver::kBackspace);
        ui.key(gui_driver::kEnter);
        ui.type("Grazie");
        // The backspace took the final full stop, so the expected text is the sample less one
        // character, then the one break that was really typed.
        EXPECT_EQ(s.settings_edit.note_fisse, typed.substr(0, typed.size() - 1) + "\nGrazie");
        ui.key(gui_driver::kEscape);
        EXPECT_FALSE(ui.something_active());
        // Escape undoes the whole edit since the field was entered: the erased full stop returns
        // and the added line goes.
        EXPECT_EQ(s.settings_edit.note_fisse, typed) << "Escape did not give the text back";
    }
}

TEST_F(TypingTest, TheDateFieldTakesADateAndRefusesAStrayDigit) {
    AppState s = shop.start();
    // The quote keeps its date as year-month-day, while the field shows and reads day/month/year.
    s.open_quote.data = "2026-12-15";
    s.saved_quote = s.open_quote;
    Driver ui(s);
    ui.settle();

    // A click at its end and one more digit: the year would have five.
    ui.click_on("##data");
    // A click alone would let typing replace the date, as the short date below does. End puts the
    // caret after the last digit, so the 7 is added and gives "15/12/20267".
    ui.key(kEnd);
    ui.type("7");
    ui.key(kEnter);
    EXPECT_EQ(s.open_quote.data, "2026-12-15");
    ASSERT_TRUE(s.status);
    EXPECT_TRUE(s.status->is_error);
    EXPECT_EQ(s.status->text, "«15/12/20267» non è una data (gg/mm/aaaa, l'anno con quattro cifre): resta il 15/12/2026.");
    ui.frames(2);
    // The refused text must leave the field too, or it would show a date the quote does not have.
    EXPECT_EQ(s.date_input, "15/12/2026");

    // A short date is written out in full once the field is left.
    ui.click_on("##data");
    ui.type("3/4/25");
    ui.key(kTab);
    ui.frames(2);
    // The day comes first and a two-digit year falls in this century: "3/4/25" is 3 April 2025,
    // not 4 March.
    EXPECT_EQ(s.open_quote.data, "2025-04-03");
    EXPECT_EQ(s.date_input, "03/04/2025");
    // Tab may have moved on to another field, so a click on an empty spot comes before the check
    // that nothing is active.
    ui.click(ImVec2(5.f, 300.f));
    EXPECT_FALSE(ui.something_active());
    next_click_works(ui, s);
}

}  // namespace
}  // namespace tavolinex
