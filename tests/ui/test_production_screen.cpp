// The production tab's decisions on AppState: which quotes are jobs and in what order, the
// delivery question of an accepted quote, delivered jobs leaving the list, machines from the
// settings, and a change another computer made first.

#include "ui/commands/production_jobs.hpp"

#include <gtest/gtest.h>

#include <functional>

#include <fmt/format.h>

#include "costing/calcolo.hpp"
#include "storage/produzione_store.hpp"
#include "ui/commands/confirm.hpp"
#include "ui/commands/quote_file.hpp"
#include "ui/screens/archive_screen.hpp"
#include "ui/screens/customers_screen.hpp"
#include "ui/screens/production_screen.hpp"
#include "ui/screens/quote_screen.hpp"
#include "ui/state/app_state.hpp"
#include "ui/state/unsaved_work.hpp"
#include "ui_support.hpp"
#include "util/dates.hpp"

namespace tavolinex {
namespace {

namespace fs = std::filesystem;
using testing_support::read_file;
using ui_support::Shop;

Preventivo quote(const AppState& s, const std::string& customer, QuoteState state, std::uint32_t pieces) {
    Preventivo q = new_quote(s.store.settings.listino, "2027-01-01");
    q.cliente.nome = customer;
    q.stato = state;
    Riga r;
    r.punti = 12000;
    r.colori = 5;
    r.quantita = pieces;
    q.righe = {r};
    return q;
}

std::string saved(AppState& s, Preventivo q) {
    EXPECT_TRUE(save_quote(s.store, q));
    return q.numero;
}

std::vector<std::string> listed(const AppState& s) {
    std::vector<std::string> out;
    for (const JobRow& r : production_view(s, today_iso()).rows) out.push_back(r.job.numero);
    return out;
}

TEST(ProductionView, AcceptedQuotesAreJobsByDeliveryDate) {
    Shop shop;
    AppState s = shop.start();
    const std::string a = saved(s, quote(s, "Bar Rosa", QuoteState::Accettato, 30));
    saved(s, quote(s, "Bozza", QuoteState::Bozza, 10));
    const std::string c = saved(s, quote(s, "Hotel", QuoteState::Accettato, 5));
    ASSERT_TRUE(set_job_delivery(s, c, "2027-01-05"));

    const ProductionView v = production_view(s, "2027-01-01");
    ASSERT_EQ(v.rows.size(), 2u);
    EXPECT_EQ(v.rows[0].job.numero, c);
    EXPECT_EQ(v.rows[1].job.numero, a);
    // Without a record yet: the quote's date plus ten working days, "Da fare", the one machine.
    EXPECT_EQ(v.rows[1].job.consegna, "2027-01-15");
    EXPECT_EQ(v.rows[1].job.stato, JobState::DaFare);
    ASSERT_EQ(v.machines.size(), 1u);
    // Its time is the quote's own "Tempo macchina": 20 h 00 min for 30 pieces.
    EXPECT_EQ(job_time_text(v.rows[1]), "20 h 00 min");
    const QuoteCost cost = compute_quote(v.rows[1].quote->righe, v.rows[1].quote->listino, 0);
    EXPECT_NEAR(v.rows[1].minutes, cost.machine_minutes, 1e-9);
    EXPECT_EQ(v.rows[1].pieces, 30u);
}

TEST(ProductionView, DeliveredJobsLeaveTheListAfterTheSettingsDaysButStayInTheFile) {
    Shop shop;
    AppState s = shop.start();
    const std::string a = saved(s, quote(s, "Bar Rosa", QuoteState::Accettato, 3));
    ASSERT_TRUE(set_job_state(s, a, JobState::Consegnato));
    EXPECT_EQ(find_job(s.production.store.current, a)->consegnato_il, today_iso());
    EXPECT_EQ(listed(s), std::vector<std::string>{a});

    const auto delivered_days_ago = [&](int days) {
        ASSERT_TRUE(change_production(s.production.store, change::Job{a}, [&](Produzione& p) {
            find_job(p, a)->consegnato_il = iso_plus_days(today_iso(), -days);
        }));
    };
    delivered_days_ago(6);
    EXPECT_EQ(listed(s).size(), 1u);  // 7 days by default
    delivered_days_ago(7);
    EXPECT_TRUE(listed(s).empty());
    EXPECT_NE(find_job(load_production(s.store.data_folder).current, a), nullptr);
    // Back to "Pronto" it is listed again, without a delivery day.
    ASSERT_TRUE(set_job_state(s, a, JobState::Pronto));
    EXPECT_EQ(listed(s).size(), 1u);
    EXPECT_EQ(find_job(s.production.store.current, a)->consegnato_il, "");
    // A quote no longer accepted is no job, and changing it is refused.
    Preventivo q = *find_quote(s.store, a);
    q.stato = QuoteState::Rifiutato;
    ASSERT_TRUE(save_quote(s.store, q));
    EXPECT_TRUE(listed(s).empty());
    EXPECT_FALSE(set_job_state(s, a, JobState::DaFare));
    EXPECT_TRUE(s.status->is_error);
}

TEST(DeliveryQuestion, AcceptingAsksAndConfermaSavesTheQuoteWithItsJob) {
    Shop shop;
    AppState s = shop.start();
    s.open_quote = quote(s, "Bar Rosa", QuoteState::Bozza, 10);

    choose_quote_state(s, QuoteState::Inviato);
    EXPECT_FALSE(s.production.asking_delivery);
    choose_quote_state(s, QuoteState::Accettato);
    ASSERT_TRUE(s.production.asking_delivery);
    EXPECT_EQ(s.production.delivery_input, iso_to_display(iso_plus_working_days(today_iso(), 10)));
    s.production.delivery_input = "31/02/2027";
    EXPECT_FALSE(confirm_delivery(s));
    EXPECT_TRUE(s.production.asking_delivery);
    s.production.delivery_input = "15/03/2027";
    ASSERT_TRUE(confirm_delivery(s));
    EXPECT_FALSE(s.production.asking_delivery);

    // A new quote too: "Conferma" saves it, accepted, and writes its job.
    ASSERT_FALSE(s.open_quote.numero.empty());
    EXPECT_FALSE(quote_is_modified(s));
    EXPECT_EQ(find_quote(load_data_store(s.store.data_folder.parent_path()), s.open_quote.numero)->stato,
              QuoteState::Accettato);
    const ProductionStore on_disk = load_production(s.store.data_folder);
    const Lavoro* job = find_job(on_disk.current, s.open_quote.numero);
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(job->consegna, "2027-03-15");
    EXPECT_EQ(s.status->text, "Preventivo " + s.open_quote.numero +
                                  " accettato e salvato: il lavoro è in produzione, consegna il 15/03/2027.");

    // Already accepted: no question. Accepted again later: the job's own date is proposed.
    choose_quote_state(s, QuoteState::Accettato);
    EXPECT_FALSE(s.production.asking_delivery);
    choose_quote_state(s, QuoteState::Inviato);
    choose_quote_state(s, QuoteState::Accettato);
    EXPECT_EQ(s.production.delivery_input, "15/03/2027");
    // Set back and accepted again before a save: the job keeps what was done, with the new date.
    ASSERT_TRUE(set_job_state(s, s.open_quote.numero, JobState::InMacchina));
    s.production.delivery_input = "20/03/2027";
    ASSERT_TRUE(confirm_delivery(s));
    EXPECT_EQ(find_job(s.production.store.current, s.open_quote.numero)->consegna, "2027-03-20");
    EXPECT_EQ(find_job(s.production.store.current, s.open_quote.numero)->stato, JobState::InMacchina);

    // A date whose save failed belongs to its quote only.
    fs::remove_all(s.store.data_folder / "preventivi");
    testing_support::write_file(s.store.data_folder / "preventivi", "al posto della cartella");
    s.open_quote = quote(s, "Hotel", QuoteState::Bozza, 10);
    choose_quote_state(s, QuoteState::Accettato);
    ASSERT_TRUE(confirm_delivery(s));
    EXPECT_TRUE(s.status->is_error);
    EXPECT_TRUE(s.production.delivery_for_open_quote);
    perform_action(s, pending::NewQuote{});
    EXPECT_FALSE(s.production.delivery_for_open_quote);
}

TEST(DeliveryQuestion, AJobThatCannotBeWrittenIsToldAndWrittenByTheNextSave) {
    Shop shop;
    AppState s = shop.start();
    s.open_quote = quote(s, "Bar Rosa", QuoteState::Inviato, 10);
    ASSERT_TRUE(save_open_quote(s));
    const std::string numero = s.open_quote.numero;
    // The production file cannot be written: a folder stands where it goes.
    const fs::path file = s.store.data_folder / kProductionFile;
    fs::create_directories(file);
    choose_quote_state(s, QuoteState::Accettato);
    s.production.delivery_input = "15/03/2027";
    ASSERT_TRUE(confirm_delivery(s));
    // The acceptance is saved; the job is listed with the proposed date meanwhile.
    EXPECT_EQ(find_quote(load_data_store(s.store.data_folder.parent_path()), numero)->stato, QuoteState::Accettato);
    ASSERT_TRUE(s.status);
    EXPECT_TRUE(s.status->is_error);
    EXPECT_EQ(s.status->text.rfind(fmt::format("Preventivo {} salvato come \"Accettato\", ma la consegna del lavoro "
                                               "non è scritta (",
                                               numero),
                                   0),
              0u)
        << s.status->text;
    EXPECT_NE(s.status->text.find("Premi \"Salva\" per riprovare."), std::string::npos) << s.status->text;
    EXPECT_EQ(listed(s), std::vector<std::string>{numero});

    fs::remove(file);
    ASSERT_TRUE(save_open_quote(s));
    const ProductionStore on_disk = load_production(s.store.data_folder);
    const Lavoro* job = find_job(on_disk.current, numero);
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(job->consegna, "2027-03-15");
    EXPECT_FALSE(s.production.delivery_for_open_quote);
}

TEST(DeliveryQuestion, ADeletedQuoteTakesItsJobAlongAndItsNumberStartsAfresh) {
    Shop shop;
    AppState s = shop.start();
    s.open_quote = quote(s, "Bar Rosa", QuoteState::Inviato, 10);
    choose_quote_state(s, QuoteState::Accettato);
    ASSERT_TRUE(confirm_delivery(s));
    const std::string numero = s.open_quote.numero;
    ASSERT_TRUE(set_job_state(s, numero, JobState::Consegnato));

    ask_delete_quote(s, numero);
    answer_confirmation(s, true);
    EXPECT_EQ(find_quote(s.store, numero), nullptr);
    EXPECT_EQ(find_job(load_production(s.store.data_folder).current, numero), nullptr);
    EXPECT_EQ(s.status->text, fmt::format("Preventivo {} eliminato.", numero));

    // A record left under the number (by an earlier version) is not the next quote's job.
    ASSERT_TRUE(change_production(s.production.store, change::Job{numero}, [&](Produzione& p) {
        p.lavori.push_back(Lavoro{numero, "2027-01-05", JobState::Consegnato, 0, "2027-01-05"});
    }));
    s.open_quote = quote(s, "Hotel", QuoteState::Inviato, 5);
    choose_quote_state(s, QuoteState::Accettato);
    s.production.delivery_input = "15/03/2027";
    ASSERT_TRUE(confirm_delivery(s));
    ASSERT_EQ(s.open_quote.numero, numero);
    const ProductionStore on_disk = load_production(s.store.data_folder);
    const Lavoro* job = find_job(on_disk.current, numero);
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(job->stato, JobState::DaFare);
    EXPECT_EQ(job->consegna, "2027-03-15");
    EXPECT_EQ(job->consegnato_il, "");
}

TEST(ProductionSettings, MachinesFromTheSettingsPlanTheJobs) {
    Shop shop;
    AppState s = shop.start();
    const std::string a = saved(s, quote(s, "Bar Rosa", QuoteState::Accettato, 30));
    begin_production_settings_edit(s);
    EXPECT_FALSE(production_settings_changed(s));
    add_machine_edit(s);
    add_machine_edit(s);
    ASSERT_EQ(s.production.machines_edit.size(), 2u);
    EXPECT_NE(s.production.machines_edit[0].id, s.production.machines_edit[1].id);
    EXPECT_NE(s.production.machines_edit[0].id, 0u);
    // The first one starts from the price list's figures.
    EXPECT_DOUBLE_EQ(s.production.machines_edit[0].punti_minuto, s.store.settings.listino.punti_ora / 60.0);
    s.production.machines_edit[1].teste = 6;
    s.production.settings_edit.giorni_consegna = 5;
    EXPECT_TRUE(production_settings_changed(s));
    ASSERT_TRUE(save_production_settings(s));
    EXPECT_FALSE(production_settings_changed(s));
    EXPECT_EQ(load_production(s.store.data_folder).current.macchine.size(), 2u);

    ASSERT_TRUE(set_job_machine(s, a, s.production.machines_edit[1].id));
    const ProductionView v = production_view(s, today_iso());
    ASSERT_EQ(v.rows.size(), 1u);
    EXPECT_EQ(v.rows[0].machine, 1u);
    // 30 pieces on 6 heads: 5 rounds of 40 minutes.
    EXPECT_EQ(job_time_text(v.rows[0]), "3 h 20 min");
    EXPECT_EQ(s.status->text, "Lavoro " + a + ": su Macchina 2.");
}

TEST(WorkOrderAction, AFolderThatCannotBeMadeIsReportedAndNothingIsOpened) {
    Shop shop;
    AppState s = shop.start();
    const std::string a = saved(s, quote(s, "Bar Rosa", QuoteState::Accettato, 3));
    testing_support::write_file(shop.tmp / "un_file", "non una cartella");
    s.store.settings.cartella_pdf = (shop.tmp / "un_file" / "PDF").string();
    create_work_order(s, a);
    ASSERT_TRUE(s.status);
    EXPECT_TRUE(s.status->is_error);
    EXPECT_EQ(s.status->text, "Non riesco a creare la cartella dei PDF (Not a directory).");
    // A quote that is no longer accepted has no work order.
    create_work_order(s, "P999");
    EXPECT_EQ(s.status->text, "Il preventivo P999 non è più tra quelli accettati.");
}

TEST(TwoComputers, TheSecondWriterOfAJobIsToldAndSeesTheFirst) {
    Shop shop;
    AppState first = shop.start();
    const std::string a = saved(first, quote(first, "Bar Rosa", QuoteState::Accettato, 3));
    const std::string b = saved(first, quote(first, "Hotel", QuoteState::Accettato, 3));
    AppState second = shop.start();

    ASSERT_TRUE(set_job_state(first, a, JobState::InMacchina));
    // A different job: saved, and the other's change is kept and shown.
    ASSERT_TRUE(set_job_state(second, b, JobState::Pronto));
    EXPECT_EQ(find_job(second.production.store.current, a)->stato, JobState::InMacchina);
    // The same job, from the computer that had not seen the change: refused and told.
    EXPECT_FALSE(set_job_state(first, b, JobState::InMacchina));
    ASSERT_TRUE(first.status);
    EXPECT_TRUE(first.status->is_error);
    EXPECT_NE(first.status->text.find("Un altro computer ha appena cambiato il lavoro " + b), std::string::npos);
    EXPECT_EQ(find_job(first.production.store.current, b)->stato, JobState::Pronto);
    const Produzione disk = load_production(first.store.data_folder).current;
    EXPECT_EQ(find_job(disk, a)->stato, JobState::InMacchina);
    EXPECT_EQ(find_job(disk, b)->stato, JobState::Pronto);

    // The list notices the other computer's writes when it looks again.
    ASSERT_TRUE(set_job_delivery(second, a, "2027-02-01"));
    refresh_production_file(first, true);
    EXPECT_EQ(find_job(first.production.store.current, a)->consegna, "2027-02-01");
}

// A change carries the job as the clicked row showed it: once the list has taken in another
// computer's change since, it is refused without writing, whatever it would change.
TEST(TwoComputers, AChangeOfAJobTheListTookInAnewSinceItWasShownIsRefused) {
    Shop shop;
    AppState first = shop.start();
    const std::string a = saved(first, quote(first, "Bar Rosa", QuoteState::Accettato, 3));
    ASSERT_TRUE(set_job_state(first, a, JobState::DaFare));
    AppState second = shop.start();
    const Lavoro shown = *find_job(first.production.store.current, a);
    ASSERT_TRUE(set_job_state(second, a, JobState::Pronto));
    refresh_production_file(first, true);
    const std::string on_disk = read_file(first.store.data_folder / kProductionFile);

    const std::function<bool()> changes[] = {
        [&] { return set_job_state(first, shown, JobState::InMacchina); },
        [&] { return set_job_delivery(first, shown, "2027-03-01"); },
        [&] { return set_job_machine(first, shown, 1); },
    };
    for (const auto& change : changes) {
        EXPECT_FALSE(change());
        EXPECT_EQ(first.status->text, "Un altro computer ha appena cambiato il lavoro " + a +
                                          ": ora vedi la sua versione. Rifai la modifica se serve.");
        EXPECT_EQ(read_file(first.store.data_folder / kProductionFile), on_disk);
    }
    // A date field begun on that version is refused the same way and keeps what was typed.
    begin_job_date_edit(first, shown);
    first.production.date_inputs[a] = "01/03/2027";
    leave_job_date_field(first, a);
    EXPECT_TRUE(first.status->is_error);
    EXPECT_EQ(first.production.date_inputs[a], "01/03/2027");
    EXPECT_EQ(read_file(first.store.data_folder / kProductionFile), on_disk);
    // Shown as it is now, it goes through.
    EXPECT_TRUE(set_job_state(first, *find_job(first.production.store.current, a), JobState::Consegnato));
}

}  // namespace
}  // namespace tavolinex
