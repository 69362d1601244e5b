#pragma once
// Production jobs: the production tab's one-click changes, the work order, the delivery
// question of an accepted quote and the machines of the settings, as plain functions on
// AppState. What the tab shows is ui/screens/production_screen.hpp.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "production/plan.hpp"
#include "production/produzione.hpp"
#include "production/working_days.hpp"
#include "ui/state/app_state.hpp"
#include "ui/state/production_state.hpp"
#include "ui/state/unsaved_work.hpp"

namespace tavolinex {

inline constexpr std::string_view PRODUCTION_TAB = "Produzione";
inline constexpr std::string_view WORK_ORDER_TITLE = "Foglio di lavoro";

// The record an accepted quote has, or gets when first changed.
Lavoro job_of(const ProductionState& p, const Preventivo& q);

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
void add_machine_edit(AppState& s);
void remove_machine_edit(AppState& s, std::size_t index);
bool save_production_settings(AppState& s);
}  // namespace tavolinex
