#pragma once
// The decisions of the production tab, the delivery question of an accepted quote and the
// machine section of the settings: plain functions on AppState.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "production/plan.hpp"
#include "production/produzione.hpp"
#include "production/working_days.hpp"
#include "ui/state/app_state.hpp"
#include "ui/screens/customers_screen.hpp"

namespace tavolinex {

inline constexpr std::string_view PRODUCTION_TAB = "Produzione";
inline constexpr std::string_view WORK_ORDER_TITLE = "Foglio di lavoro";

// One job of the list: an accepted quote of the archive with its record (or the record it
// would get: the proposed delivery, "Da fare", the first machine).
struct JobRow {
    const Preventivo* quote = nullptr;  // valid until the archive changes
    Lavoro job;
    std::size_t machine = 0;  // into ProductionView::machines
    double minutes = 0;
    std::uint64_t pieces = 0;
    bool late = false;     // will not finish by its delivery, or its delivery has passed
    bool at_risk = false;  // finishes on its delivery day
    std::string finish;    // the planned finishing day; "" when done or not within the horizon
    double minutes_late = 0;
    long long days_late = 0;
};

struct ProductionView {
    std::string today;
    std::vector<Macchina> machines;
    std::vector<JobRow> rows;            // the listed jobs, by delivery date
    Plan plan;                           // of the open jobs ("Da fare", "In macchina")
    std::vector<std::size_t> plan_rows;  // for each planned job, its row
};
// Every accepted quote as a job; delivered ones leave the list `giorni_in_lista` days after
// their delivery (they stay in the file).
ProductionView production_view(const AppState& s, const std::string& today);

// Texts of a row.
std::string job_delivery_text(const JobRow& r);  // "05/03/2027"
std::string job_time_text(const JobRow& r);      // "3 h 05 min"
// "finisce gio 04/03", "in ritardo di 2 giorni: 5 h 20 min dopo la consegna", "consegna passata".
std::string job_finish_text(const JobRow& r, const std::string& today);
Rgb job_state_colour(JobState s);

// The state after and before (nothing at either end).
std::optional<JobState> next_job_state(JobState s);
std::optional<JobState> previous_job_state(JobState s);

// One click in the list, saved at once. Each reports in the status line; a change another
// computer made to the same job first is not overwritten (the list then shows it).
// `shown` is the job as the row that was clicked showed it: the click changes that, and a job
// that is no longer so (taken in from another computer since the row was drawn) is refused.
// The forms with a number act on the job as the list holds it now.
bool set_job_state(AppState& s, const Lavoro& shown, JobState state);
bool set_job_delivery(AppState& s, const Lavoro& shown, const std::string& iso);
bool set_job_machine(AppState& s, const Lavoro& shown, std::uint64_t machine_id);
bool set_job_state(AppState& s, const std::string& numero, JobState state);
bool set_job_delivery(AppState& s, const std::string& numero, const std::string& iso);
bool set_job_machine(AppState& s, const std::string& numero, std::uint64_t machine_id);
// The date field of a row. Typing begins on the job as the row shows it; the text is taken
// when the field is left and reads as a date, over that job only: when another computer
// changed the job meanwhile the date is refused and the text stays in the field, unsaved,
// until it is left again (taken over the other's version) or dropped (Escape).
void begin_job_date_edit(AppState& s, const Lavoro& shown);
void leave_job_date_field(AppState& s, const std::string& numero);
void drop_job_date_edit(AppState& s, const std::string& numero);

// "Foglio di lavoro": writes "Lavoro_{numero}_{cliente}.pdf" into the PDF folder and opens it.
void create_work_order(AppState& s, const std::string& numero);

// The production file is looked at again on the tab and every 5 seconds while it is shown
// (the screen looks only between the user's actions, so a click acts on the list it was
// made on).
void refresh_production_file(AppState& s, bool force);

// The quote editor's state selector: choosing "Accettato" on a quote that was not asks for
// its delivery date, proposed from today plus the working days of the settings (or the date
// its job already has).
void choose_quote_state(AppState& s, QuoteState state);
std::string proposed_delivery(const AppState& s);
// "Conferma" of the question: the quote is saved as accepted with its job and its delivery
// date (the status line says so); false (and the question stays) when the text is no date.
// A save that fails keeps the date for the next save of the quote.
bool confirm_delivery(AppState& s);
void cancel_delivery(AppState& s);
// After the open quote was saved: an accepted quote gets its job with the date chosen, and a
// quote saved in another state loses its job. `was_accepted`: the archive had it accepted
// before this save. A failure is reported with what is on disk and what "Salva" does.
void record_open_quote_job(AppState& s, bool was_accepted);
// After a quote was deleted: its job goes too (a later quote may get its number).
void forget_quote_job(AppState& s, const std::string& numero);

// Machines in the settings (working copies, saved with "Salva le macchine").
void begin_production_settings_edit(AppState& s);
bool production_settings_changed(const AppState& s);
void add_machine_edit(AppState& s);
void remove_machine_edit(AppState& s, std::size_t index);
bool save_production_settings(AppState& s);
// Said in place of the machines' table while there is none: the production then plans on
// one machine with the price list's times ("333,3 punti al minuto").
std::string no_machines_text(const Listino& l);

}  // namespace tavolinex
