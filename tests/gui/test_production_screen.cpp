// The production tab driven as a person uses it: a quote accepted in the editor with its
// delivery date, the job moved through its states with one click each, its date typed in the
// list, the work order written, every control in reach at the smallest window.

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include <fmt/format.h>

#include "gui/driver.hpp"
#include "storage/archivio.hpp"
#include "storage/produzione_store.hpp"
#include "ui/commands/design_import.hpp"
#include "ui/commands/production_jobs.hpp"
#include "ui/commands/quote_file.hpp"
#include "ui/screens/production_screen.hpp"
#include "ui/screens/quote_screen.hpp"
#include "ui/screens/shell.hpp"
#include "ui/state/app_state.hpp"
#include "ui/state/unsaved_work.hpp"
#include "ui/ui_support.hpp"
#include "util/dates.hpp"

namespace tavolinex {
namespace {

namespace fs = std::filesystem;
using gui_driver::Driver;
using testing_support::read_file;
using testing_support::write_file;
using ui_support::dst_design;
using ui_support::ScopedEnv;
using ui_support::Shop;

// The job of `numero` as the production file on disk holds it.
std::optional<Lavoro> job_on_disk(const AppState& s, const std::string& numero) {
    const auto p = produzione_from_json(read_file(s.store.data_folder / kProductionFile));
    if (!p) return std::nullopt;
    const Lavoro* l = find_job(*p, numero);
    return l ? std::optional<Lavoro>(*l) : std::nullopt;
}

class ProductionScreenTest : public ::testing::Test {
protected:
    ProductionScreenTest() {
        write_file(shop.tmp / "bin" / "xdg-open", "#!/bin/sh\nexit 0\n");
        fs::permissions(shop.tmp / "bin" / "xdg-open", fs::perms::owner_all);
    }

    // A saved quote with a design line, open in the editor.
    AppState shop_with_quote() {
        AppState s = shop.start();
        s.store.settings.usa_scambio = false;
        const fs::path design = shop.tmp / "ricami" / "logo.dst";
        write_file(design, dst_design(3000, 2));
        import_design_file(s, design, LineTarget{});
        s.open_quote.cliente.nome = "Bar Rosa";
        s.open_quote.righe.at(0).quantita = 30;
        EXPECT_TRUE(save_open_quote(s));
        return s;
    }

    Shop shop;
    ScopedEnv path{"PATH", (shop.tmp / "bin").string()};
};

// Enter answers the delivery question with "Conferma": at once, or after typing the date in
// its field; a date that does not read leaves the question open.
TEST_F(ProductionScreenTest, EnterConfirmsTheDeliveryDate) {
    struct Case {
        const char* name;
        const char* typed;  // nothing: Enter at once
        bool confirmed;
        std::string date;
    };
    const Case cases[] = {
        {"at once", nullptr, true, iso_plus_working_days(today_iso(), 10)},
        {"a date typed", "15/03/2027", true, "2027-03-15"},
        {"no date", "31/02/2027", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppState s = shop_with_quote();
        Driver ui(s);
        ui.settle();
        ui.click_on("##stato");
        ui.click_on("Accettato");
        ui.settle();
        ASSERT_TRUE(s.production.asking_delivery);
        if (c.typed != nullptr) {
            ui.click_on("##data_consegna", "Consegna");
            ui.key(gui_driver::kEnd);
            for (int i = 0; i < 12; ++i) ui.key(gui_driver::kBackspace);
            ui.type(c.typed);
        }
        ui.key(gui_driver::kEnter);
        ui.settle();
        EXPECT_FALSE(ui.something_active());
        EXPECT_EQ(s.production.asking_delivery, !c.confirmed);
        if (!c.confirmed) continue;
        ui.click_on("Salva", "riepilogo");
        const auto job = job_on_disk(s, s.open_quote.numero);
        ASSERT_TRUE(job);
        EXPECT_EQ(job->consegna, c.date);
    }
}

TEST_F(ProductionScreenTest, AcceptSetTheDateAndMoveTheJobThroughItsStates) {
    AppState s = shop_with_quote();
    const std::string numero = s.open_quote.numero;
    Driver ui(s);
    ui.settle();

    // Accepting asks for the delivery, proposed ten working days from today.
    ui.click_on("##stato");
    ui.click_on("Accettato");
    ui.settle();
    ASSERT_TRUE(s.production.asking_delivery);
    EXPECT_EQ(s.production.delivery_input, iso_to_display(iso_plus_working_days(today_iso(), 10)));
    ui.click_on("##data_consegna", "Consegna");
    ui.key(gui_driver::kEnd);
    for (int i = 0; i < 12; ++i) ui.key(gui_driver::kBackspace);
    ui.type("15/03/2027");
    ui.click_on("Conferma", "Consegna");
    ui.settle();
    EXPECT_FALSE(s.production.asking_delivery);
    EXPECT_FALSE(ui.shown("Conferma", "Consegna"));
    ui.click_on("Salva");
    ASSERT_EQ(find_quote(s.store, numero)->stato, QuoteState::Accettato);
    ASSERT_TRUE(job_on_disk(s, numero));
    EXPECT_EQ(job_on_disk(s, numero)->consegna, "2027-03-15");

    // The job in the production list.
    ui.click_on("Produzione", "barra");
    ui.settle();
    ASSERT_EQ(s.screen, Screen::Production);
    const std::string state_button = fmt::format("{}>>Da fare##stato", numero);
    ASSERT_TRUE(ui.shown(state_button)) << "the row's state button";
    ui.click_on(state_button);
    EXPECT_EQ(job_on_disk(s, numero)->stato, JobState::InMacchina);
    ui.settle();
    ui.click_on(fmt::format("{}>>In macchina##stato", numero));
    EXPECT_EQ(job_on_disk(s, numero)->stato, JobState::Pronto);
    ui.settle();
    ui.click_on(fmt::format("{}>>Pronto##stato", numero));
    ASSERT_EQ(job_on_disk(s, numero)->stato, JobState::Consegnato);
    EXPECT_EQ(job_on_disk(s, numero)->consegnato_il, today_iso());
    ui.settle();
    // One step back by the small button beside it.
    ui.click_on(fmt::format("{}>><", numero));
    EXPECT_EQ(job_on_disk(s, numero)->stato, JobState::Pronto);
    EXPECT_EQ(job_on_disk(s, numero)->consegnato_il, "");
    ASSERT_TRUE(s.status);
    EXPECT_EQ(s.status->text, fmt::format("Lavoro {}: Pronto.", numero));

    // The date typed in the list is saved when the field is left.
    ui.settle();
    ui.click_on(fmt::format("{}>>##consegna", numero));
    ui.key(gui_driver::kEnd);
    for (int i = 0; i < 12; ++i) ui.key(gui_driver::kBackspace);
    ui.type("20/03/2027");
    ui.key(gui_driver::kEnter);
    ui.settle();
    EXPECT_EQ(job_on_disk(s, numero)->consegna, "2027-03-20");
    EXPECT_FALSE(ui.something_active());

    // The work order of the job.
    ui.click_on(fmt::format("{}>>Foglio", numero));
    const fs::path sheet = fs::path(s.store.settings.cartella_pdf) / fmt::format("Lavoro_{}_Bar_Rosa.pdf", numero);
    ASSERT_TRUE(s.status);
    EXPECT_FALSE(s.status->is_error) << s.status->text;
    EXPECT_TRUE(fs::is_regular_file(sheet)) << s.status->text;
}

// A production file damaged by hand: the first click that changes a job writes a whole file
// again, and the status line says where the damaged one was put aside.
TEST_F(ProductionScreenTest, TheFirstChangeOverADamagedFileSaysWhereTheOldOneWent) {
    AppState first = shop_with_quote();
    first.open_quote.stato = QuoteState::Accettato;
    ASSERT_TRUE(save_open_quote(first));
    const std::string numero = first.open_quote.numero;
    const fs::path file = first.store.data_folder / kProductionFile;
    write_file(file, "{\"lavori\": [ scritto a mano");

    AppState s = shop.start();
    Driver ui(s);
    ui.click_on("Produzione", "barra");
    ui.settle();
    ui.click_on(fmt::format("{}>>Da fare##stato", numero));
    ASSERT_TRUE(job_on_disk(s, numero));
    EXPECT_EQ(job_on_disk(s, numero)->stato, JobState::InMacchina);
    const fs::path aside = first.store.data_folder / "produzione_danneggiato.json";
    EXPECT_EQ(read_file(aside), "{\"lavori\": [ scritto a mano");
    ASSERT_TRUE(s.status);
    EXPECT_FALSE(s.status->is_error) << s.status->text;
    EXPECT_NE(s.status->text.find(aside.string()), std::string::npos) << s.status->text;
}

// The quote as its file on disk says, read afresh.
std::optional<QuoteState> state_on_disk(const AppState& s, const std::string& numero) {
    const DataStore disk = load_data_store(s.store.data_folder.parent_path());
    const Preventivo* q = find_quote(disk, numero);
    return q ? std::optional<QuoteState>(q->stato) : std::nullopt;
}

TEST_F(ProductionScreenTest, ConfermaSavesTheAcceptanceWithItsJobAndNoJobOutlivesIt) {
    AppState s = shop_with_quote();
    s.open_quote.stato = QuoteState::Inviato;
    ASSERT_TRUE(save_open_quote(s));
    const std::string numero = s.open_quote.numero;
    Driver ui(s);
    ui.settle();
    const auto accept = [&] {
        ui.click_on("##stato");
        ui.click_on("Accettato");
        ui.settle();
        ASSERT_TRUE(ui.shown("Conferma", "Consegna"));
        ui.click_on("Conferma", "Consegna");
        ui.settle();
    };

    // One step: the quote's file says "Accettato" and its job is there, without "Salva".
    accept();
    EXPECT_EQ(state_on_disk(s, numero), QuoteState::Accettato);
    ASSERT_TRUE(job_on_disk(s, numero));
    EXPECT_EQ(job_on_disk(s, numero)->consegna, iso_plus_working_days(today_iso(), 10));
    EXPECT_FALSE(quote_is_modified(s));
    ASSERT_TRUE(s.status);
    EXPECT_FALSE(s.status->is_error) << s.status->text;
    EXPECT_EQ(s.status->text, fmt::format("Preventivo {} accettato e salvato: il lavoro è in produzione, consegna il {}.",
                                          numero, iso_to_display(iso_plus_working_days(today_iso(), 10))));
    ui.click_on("Produzione", "barra");
    ui.settle();
    EXPECT_TRUE(ui.shown(fmt::format("{}>>Da fare##stato", numero))) << "the job is listed at once";

    // Set back and saved: the job goes with the acceptance.
    ui.click_on("Preventivo", "barra");
    ui.settle();
    ui.click_on("##stato");
    ui.click_on("Inviato");
    ui.click_on("Salva", "riepilogo");
    EXPECT_EQ(state_on_disk(s, numero), QuoteState::Inviato);
    EXPECT_FALSE(job_on_disk(s, numero)) << "a job left for a quote that is not accepted";
    EXPECT_EQ(s.status->text,
              fmt::format("Preventivo {} salvato. Non è più accettato: il suo lavoro è tolto dalla produzione.", numero));
    ui.click_on("Produzione", "barra");
    ui.settle();
    EXPECT_FALSE(ui.shown(fmt::format("{}>>Da fare##stato", numero)));

    // A save that fails writes no job: closing without saving leaves nothing behind.
    ui.click_on("Preventivo", "barra");
    ui.settle();
    const fs::path archive = s.store.data_folder / "preventivi";
    fs::rename(archive, shop.tmp / "preventivi_altrove");
    write_file(archive, "al posto della cartella");
    accept();
    ASSERT_TRUE(s.status);
    EXPECT_TRUE(s.status->is_error) << s.status->text;
    EXPECT_FALSE(job_on_disk(s, numero));
    EXPECT_EQ(s.open_quote.stato, QuoteState::Accettato);
    EXPECT_TRUE(quote_is_modified(s));
    request_close(s);
    ui.settle();
    ASSERT_TRUE(ui.shown("Chiudi senza salvare", "domanda"));
    ui.click_on("Chiudi senza salvare", "domanda");
    EXPECT_TRUE(s.quit);
    EXPECT_FALSE(job_on_disk(s, numero));
    fs::remove(archive);
    fs::rename(shop.tmp / "preventivi_altrove", archive);
    EXPECT_EQ(state_on_disk(s, numero), QuoteState::Inviato);
}

TEST_F(ProductionScreenTest, EscapeAnswersTheDeliveryQuestionLater) {
    AppState s = shop_with_quote();
    Driver ui(s);
    ui.settle();
    ui.click_on("##stato");
    ui.click_on("Accettato");
    ui.settle();
    ASSERT_TRUE(ui.shown("Conferma", "Consegna"));
    ui.key(gui_driver::kEscape);
    ui.settle();
    EXPECT_FALSE(s.production.asking_delivery);
    EXPECT_FALSE(ui.shown("Conferma", "Consegna"));
    EXPECT_EQ(s.open_quote.stato, QuoteState::Accettato);
    EXPECT_FALSE(s.production.delivery_for_open_quote);
}

// ---- Another computer on the same data folder ----------------------------------------------

// Another computer's change of a job, written to the production file.
void other_computer_changes(const AppState& s, const std::string& numero, const std::function<void(Lavoro&)>& edit) {
    ProductionStore other = load_production(s.store.data_folder);
    const auto done = change_production(other, change::Job{numero}, [&](Produzione& p) { edit(*find_job(p, numero)); });
    ASSERT_TRUE(done) << change_error_text(done.error());
}

// An accepted quote whose job is in the production file, listed on the production tab.
class ProductionOnTwoComputersTest : public ProductionScreenTest {
protected:
    void SetUp() override {
        s = shop_with_quote();
        numero = s.open_quote.numero;
        s.open_quote.stato = QuoteState::Accettato;
        s.production.delivery_for_open_quote = "2027-03-15";
        ASSERT_TRUE(save_open_quote(s));
        ASSERT_TRUE(job_on_disk(s, numero));
        ui.emplace(s);
        ui->settle();
        ui->click_on("Produzione", "barra");
        ui->settle();
    }
    std::string field() const { return fmt::format("{}>>##consegna", numero); }
    // The other computer writes, and the list's five seconds pass.
    void meanwhile(const std::function<void(Lavoro&)>& edit) {
        other_computer_changes(s, numero, edit);
        shop.clock.advance(std::chrono::seconds(6));
    }

    AppState s;
    std::string numero;
    std::optional<Driver> ui;
};

// The screen showed "Da fare" when the button was pressed: the click means "In macchina" over
// that, not "Consegnato" over the "Pronto" another computer set meanwhile.
TEST_F(ProductionOnTwoComputersTest, AClickOnAStateChangedMeanwhileIsRefusedAndShowsTheNewState) {
    const std::string da_fare = fmt::format("{}>>Da fare##stato", numero);
    ASSERT_TRUE(ui->shown(da_fare));
    ui->move(ui->item(da_fare).centre());
    ui->settle();
    meanwhile([](Lavoro& l) { l.stato = JobState::Pronto; });
    ui->press();
    ui->release();
    ui->settle();
    EXPECT_EQ(job_on_disk(s, numero)->stato, JobState::Pronto);
    ASSERT_TRUE(s.status);
    EXPECT_TRUE(s.status->is_error);
    EXPECT_EQ(s.status->text, fmt::format("Un altro computer ha appena cambiato il lavoro {}: ora vedi la sua "
                                          "versione. Rifai la modifica se serve.",
                                          numero));
    EXPECT_TRUE(ui->shown(fmt::format("{}>>Pronto##stato", numero)));
    EXPECT_FALSE(ui->shown(da_fare));

    // Seen now, the next click acts on it.
    ui->click_on(fmt::format("{}>>Pronto##stato", numero));
    EXPECT_EQ(job_on_disk(s, numero)->stato, JobState::Consegnato);
}

// A date typed while another computer set another one: refused, the typed text stays in the
// field; Enter there then puts it in place of theirs, Escape drops it.
TEST_F(ProductionOnTwoComputersTest, ADateTypedOverADateChangedMeanwhileIsRefusedAndKeptInItsField) {
    const auto type_date = [&](const char* date) {
        ui->click_on(field());
        ui->key(gui_driver::kEnd);
        for (int i = 0; i < 12; ++i) ui->key(gui_driver::kBackspace);
        ui->type(date);
    };
    type_date("20/03/2027");
    meanwhile([](Lavoro& l) { l.consegna = "2027-03-25"; });
    ui->key(gui_driver::kEnter);
    ui->settle();
    EXPECT_EQ(job_on_disk(s, numero)->consegna, "2027-03-25");
    ASSERT_TRUE(s.status);
    EXPECT_TRUE(s.status->is_error);
    EXPECT_EQ(s.status->text,
              fmt::format("Un altro computer ha appena cambiato il lavoro {} (consegna il 25/03/2027): la tua data "
                          "resta nel campo, non salvata. Invio nel campo la salva, Esc la toglie.",
                          numero));
    // Under the pointer the field says why its date is not the job's.
    EXPECT_TRUE(ui->painted(
        "Data non salvata: la consegna del lavoro è il 25/03/2027. Invio nel campo la salva, Esc la toglie."));
    ui->move(ImVec2(4.f, 4.f));
    EXPECT_EQ(ui->text_in(field()), "20/03/2027");
    EXPECT_FALSE(ui->something_active());

    // Enter in the field: the date typed replaces theirs, now seen.
    ui->click_on(field());
    ui->key(gui_driver::kEnter);
    ui->settle();
    EXPECT_EQ(job_on_disk(s, numero)->consegna, "2027-03-20");
    EXPECT_FALSE(s.status->is_error) << s.status->text;
    EXPECT_EQ(ui->text_in(field()), "20/03/2027");

    // Refused again, then Escape: the field shows their date.
    type_date("22/03/2027");
    meanwhile([](Lavoro& l) { l.consegna = "2027-03-28"; });
    ui->key(gui_driver::kEnter);
    ui->move(ImVec2(4.f, 4.f));
    EXPECT_EQ(ui->text_in(field()), "22/03/2027");
    ui->click_on(field());
    ui->key(gui_driver::kEscape);
    ui->settle();
    EXPECT_EQ(job_on_disk(s, numero)->consegna, "2027-03-28");
    EXPECT_EQ(ui->text_in(field()), "28/03/2027");
    EXPECT_TRUE(s.production.date_inputs.empty());
}

TEST_F(ProductionScreenTest, EveryControlInReachAtTheSmallestWindowWithManyJobs) {
    AppState s = shop_with_quote();
    Preventivo base = s.open_quote;
    for (int i = 0; i < 40; ++i) {
        Preventivo q = base;
        q.numero.clear();
        q.stato = QuoteState::Accettato;
        q.cliente.nome = fmt::format("Cliente con un nome piuttosto lungo {}", i);
        ASSERT_TRUE(save_quote(s.store, q));
    }
    s.production.machines_edit = {Macchina{.id = 1, .nome = "Tajima 6", .teste = 6},
                                  Macchina{.id = 2, .nome = "Brother 1", .teste = 1}};
    ASSERT_TRUE(save_production_settings(s));
    Driver ui(s, ImVec2(1000.f, 650.f));
    ui.settle();
    ui.click_on("Produzione", "barra");
    ui.settle();
    for (const auto& it : ui.items()) {
        if (!it.visible || it.root_window != "centrale") continue;
        EXPECT_GE(it.rect.Min.x, 0.f);
        EXPECT_LE(it.rect.Max.x, 1000.f + 1.f) << it.window;
    }
    // A machine chosen in the list.
    const std::string numero = production_view(s, today_iso()).rows.at(0).job.numero;
    ui.click_on(fmt::format("{}>>##macchina", numero));
    ui.click_on("Brother 1");
    ASSERT_TRUE(job_on_disk(s, numero));
    EXPECT_EQ(job_on_disk(s, numero)->macchina, 2u);
}

}  // namespace
}  // namespace tavolinex
