/*
 * Stores machines and jobs as JSON, works out how many machine minutes a quote needs, and spreads
 * jobs over calendar days machine by machine. Dates enter and leave as "YYYY-MM-DD" text and are
 * turned into day counts inside, where they can be compared and stepped. plan_machines does no
 * costing: each job reaches it with its minutes and the position of its machine in the given list,
 * the kind of index machine_index returns. An unreadable date does not throw; each function has
 * its own fallback for it.
 */
#include "costing/produzione.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>

#include <fmt/format.h>

#include "costing/json_read.hpp"
#include "util/dates.hpp"

namespace tavolinex {

namespace {

namespace chr = std::chrono;

// The settings screen offers 0 to 365 days; a file asking for more is refused, not obeyed.
constexpr std::uint32_t kMostDays = 365;

// Indexed by the value of JobState in both directions, so the order must follow the enumeration.
// The same texts are written to the file and matched exactly on reading, so rewording one makes
// files that hold the old text fail to load.
constexpr std::array<std::string_view, 4> kStateTexts = {"Da fare", "In macchina", "Pronto", "Consegnato"};

// Stored dates come from the program's own date helpers, so only the plain form "YYYY-MM-DD"
// is read (the plan reads every job's date each frame: no stream parsing here).
std::optional<chr::sys_days> to_days(std::string_view iso) {
    // The length is tested first, which keeps the fixed positions read here and below inside the
    // text.
    if (iso.size() != 10 || iso[4] != '-' || iso[7] != '-') return std::nullopt;
    int parts[3] = {0, 0, 0};
    const std::size_t starts[3] = {0, 5, 8}, lengths[3] = {4, 2, 2};
    for (int k = 0; k < 3; ++k)
        for (std::size_t i = starts[k]; i < starts[k] + lengths[k]; ++i) {
            // Refusing anything but digits also rules out signs and spaces, so the parts cannot be
            // negative.
            if (iso[i] < '0' || iso[i] > '9') return std::nullopt;
            parts[k] = parts[k] * 10 + (iso[i] - '0');
        }
    const chr::year_month_day ymd{chr::year{parts[0]}, chr::month{static_cast<unsigned>(parts[1])},
                                  chr::day{static_cast<unsigned>(parts[2])}};
    // Refuses well-formed dates that do not exist, such as 30 February.
    if (!ymd.ok()) return std::nullopt;
    return chr::sys_days{ymd};
}

std::string from_days(chr::sys_days days) {
    const chr::year_month_day ymd{days};
    const int y = static_cast<int>(ymd.year());
    // The digit arithmetic below is right only for years of up to four digits. Adding days to a
    // date late in 9999 can pass that, and to_days would not read the longer text back.
    if (y < 0 || y > 9999)
        return fmt::format("{}-{:02}-{:02}", y, static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
    const unsigned m = static_cast<unsigned>(ymd.month()), d = static_cast<unsigned>(ymd.day());
    // Written by hand: the plan writes a finishing day for every job in every frame.
    std::string out = "0000-00-00";
    out[0] = static_cast<char>('0' + y / 1000);
    out[1] = static_cast<char>('0' + y / 100 % 10);
    out[2] = static_cast<char>('0' + y / 10 % 10);
    out[3] = static_cast<char>('0' + y % 10);
    out[5] = static_cast<char>('0' + m / 10);
    out[6] = static_cast<char>('0' + m % 10);
    out[8] = static_cast<char>('0' + d / 10);
    out[9] = static_cast<char>('0' + d % 10);
    return out;
}

// 0 for Monday ... 6 for Sunday.
unsigned weekday_from_monday(chr::sys_days days) {
    // The library counts Sunday as 0 and Monday as 1, so Monday gives (1 + 6) % 7 = 0 and Sunday
    // gives 6. Comparing the result with a number of days per week then selects that many days
    // starting from Monday.
    return (chr::weekday{days}.c_encoding() + 6) % 7;
}

}  // namespace

std::string_view to_text(JobState s) {
    return kStateTexts[static_cast<std::size_t>(s)];
}

std::optional<JobState> job_state_from_text(std::string_view text) {
    for (std::size_t i = 0; i < kStateTexts.size(); ++i)
        if (kStateTexts[i] == text) return static_cast<JobState>(i);
    return std::nullopt;
}

// ---- JSON -----------------------------------------------------------------------------------

namespace {

using jsonio::Json;
using jsonio::ObjectReader;
using jsonio::OJson;

// Only the id is required; other missing keys keep the start values of Macchina. The range checks
// run after all fields are read, so they cover those start values too.
Macchina read_macchina(const Json& j, const std::string& where) {
    const ObjectReader r(j, where);
    Macchina m;
    r.required("id", m.id);
    r.optional("nome", m.nome);
    r.optional("teste", m.teste);
    r.optional("punti_minuto", m.punti_minuto);
    r.optional("min_cambio", m.min_cambio);
    r.optional("min_incornicio", m.min_incornicio);
    r.optional("ore_giorno", m.ore_giorno);
    r.optional("giorni_settimana", m.giorni_settimana);
    // The plan compares weekdays 0 to 6 with this number: 0 means the machine never works, 7 that
    // it works every day.
    if (m.giorni_settimana > 7) r.fail("giorni_settimana", "attesi da 0 a 7");
    const std::pair<const char*, double> amounts[] = {{"punti_minuto", m.punti_minuto},
                                                      {"min_cambio", m.min_cambio},
                                                      {"min_incornicio", m.min_incornicio},
                                                      {"ore_giorno", m.ore_giorno}};
    // Written as a negated comparison so that NaN would fail as well as negative numbers. Zero
    // passes; a speed of zero is handled in minutes_per_position.
    for (const auto& [key, v] : amounts)
        if (!(v >= 0)) r.fail(key, "atteso un valore da 0 in su");
    if (m.ore_giorno > 24) r.fail("ore_giorno", "al massimo 24");
    return m;
}

Lavoro read_lavoro(const Json& j, const std::string& where) {
    const ObjectReader r(j, where);
    Lavoro l;
    r.required("numero", l.numero);
    r.optional("consegna", l.consegna);
    // Seeded with the text of the start state, so a missing key goes through the same lookup as a
    // stored one and yields that state.
    std::string stato(to_text(l.stato));
    r.optional("stato", stato);
    const auto state = job_state_from_text(stato);
    if (!state) r.fail("stato", "atteso \"Da fare\", \"In macchina\", \"Pronto\" o \"Consegnato\"");
    l.stato = *state;
    r.optional("macchina", l.macchina);
    r.optional("consegnato_il", l.consegnato_il);
    return l;
}

}  // namespace

// Builds an ordered tree, so the keys appear in the file in the order they are assigned here. A
// NaN or infinite machine value is not caught while building; dump refuses it and the whole write
// fails.
std::expected<std::string, std::string> produzione_to_json(const Produzione& p) {
    OJson j = OJson::object();
    OJson imp = OJson::object();
    imp["giorni_consegna"] = p.impostazioni.giorni_consegna;
    imp["giorni_in_lista"] = p.impostazioni.giorni_in_lista;
    j["impostazioni"] = imp;
    OJson machines = OJson::array();
    for (const Macchina& m : p.macchine) {
        OJson o = OJson::object();
        o["id"] = m.id;
        o["nome"] = m.nome;
        o["teste"] = m.teste;
        o["punti_minuto"] = m.punti_minuto;
        o["min_cambio"] = m.min_cambio;
        o["min_incornicio"] = m.min_incornicio;
        o["ore_giorno"] = m.ore_giorno;
        o["giorni_settimana"] = m.giorni_settimana;
        machines.push_back(std::move(o));
    }
    j["macchine"] = std::move(machines);
    OJson jobs = OJson::array();
    for (const Lavoro& l : p.lavori) {
        OJson o = OJson::object();
        o["numero"] = l.numero;
        o["consegna"] = l.consegna;
        o["stato"] = std::string(to_text(l.stato));
        o["macchina"] = l.macchina;
        o["consegnato_il"] = l.consegnato_il;
        jobs.push_back(std::move(o));
    }
    j["lavori"] = std::move(jobs);
    return jsonio::dump(j);
}

// The checks inside the lambda fail by throwing, and read_text turns that into the returned
// message, so a caller gets a complete record or an error, not a half-read one. Missing settings
// or lists keep the start values of Produzione.
std::expected<Produzione, std::string> produzione_from_json(std::string_view text) {
    return jsonio::read_text<Produzione>(text, [](const Json& j) {
        const ObjectReader r(j, "");
        Produzione p;
        if (const Json* imp = r.find("impostazioni")) {
            const ObjectReader ri(*imp, r.child("impostazioni"));
            ri.optional("giorni_consegna", p.impostazioni.giorni_consegna);
            ri.optional("giorni_in_lista", p.impostazioni.giorni_in_lista);
            if (p.impostazioni.giorni_consegna > kMostDays) ri.fail("giorni_consegna", "al massimo 365");
            if (p.impostazioni.giorni_in_lista > kMostDays) ri.fail("giorni_in_lista", "al massimo 365");
        }
        jsonio::read_list(r, "macchine", p.macchine, read_macchina);
        jsonio::read_list(r, "lavori", p.lavori, read_lavoro);
        return p;
    });
}

// ---- Machines and machine time --------------------------------------------------------------

Macchina default_machine(const Listino& l) {
    Macchina m;
    m.id = 0;
    m.nome = "Macchina";
    m.teste = 1;
    // Converts stitches per hour to stitches per minute: 20000 becomes about 333.3. A price list
    // without a positive speed gives 0, which minutes_per_position answers with no machine time.
    m.punti_minuto = l.punti_ora > 0 ? l.punti_ora / 60.0 : 0.0;
    m.min_cambio = l.min_cambio;
    m.min_incornicio = l.min_incornicio;
    return m;
}

// The result is not empty even when no machine is stored, so index 0, the fallback of
// machine_index, exists in it.
std::vector<Macchina> machines_in_use(const Produzione& p, const Listino& current) {
    if (!p.macchine.empty()) return p.macchine;
    return {default_machine(current)};
}

// An id that is not in the list, such as that of a removed machine, falls back to the first
// machine. Index 0 is also the answer for an empty list, so check for that before using it.
std::size_t machine_index(std::span<const Macchina> machines, std::uint64_t id) {
    for (std::size_t i = 0; i < machines.size(); ++i)
        if (machines[i].id == id) return i;
    return 0;
}

double minutes_per_position(const Riga& r, const Macchina& m) {
    // Avoids dividing by zero, and also drops the thread change and hooping minutes: without a
    // speed the whole time counts as 0.
    if (!(m.punti_minuto > 0)) return 0;
    // The first colour needs no change, so n colours make n - 1 changes. Zero is handled apart
    // because the unsigned subtraction would wrap to a huge number.
    const double changes = r.colori == 0 ? 0.0 : static_cast<double>(r.colori - 1);
    // The costing's own order of operations, so that one head agrees with "Tempo macchina".
    const double per_hour = m.punti_minuto * 60.0;
    // With 10000 stitches, 5 colours, 20000 stitches per hour, 0.5 minutes per change and 2 per
    // hooping, this is 4 * 0.5 + 30 + 2 = 34 minutes.
    return changes * m.min_cambio + static_cast<double>(r.punti) / per_hour * 60 + m.min_incornicio;
}

double job_machine_minutes(const Preventivo& q, const Macchina& m) {
    // A machine stored with zero heads counts as having one, which keeps the division below
    // defined.
    const std::uint64_t heads = std::max<std::uint32_t>(m.teste, 1);
    double minutes = 0;
    for (const Riga& r : q.righe) {
        // Rounds up, since a partly filled round takes as long as a full one: 30 garments on 4
        // heads need (30 + 3) / 4 = 8 rounds. The 64-bit type keeps the added heads from
        // overflowing.
        const std::uint64_t rounds = (static_cast<std::uint64_t>(r.quantita) + heads - 1) / heads;
        minutes += static_cast<double>(rounds) * minutes_per_position(r, m) * static_cast<double>(r.posizioni);
    }
    return minutes;
}

// Counts garments, not embroideries: positions do not multiply the sum. The 64-bit total has room
// for many lines of 32-bit quantities.
std::uint64_t job_pieces(const Preventivo& q) {
    std::uint64_t n = 0;
    for (const Riga& r : q.righe) n += r.quantita;
    return n;
}

// ---- Dates ----------------------------------------------------------------------------------

bool is_working_day(std::string_view iso, std::uint32_t days_per_week) {
    const auto d = to_days(iso);
    // With 5 days per week, Monday to Friday qualify. An unreadable date is not a working day.
    return d && weekday_from_monday(*d) < days_per_week;
}

std::string iso_plus_working_days(std::string_view iso, std::uint32_t n) {
    auto d = to_days(iso);
    if (!d) return {};
    // Ten years at most, whatever a caller asks.
    for (std::uint32_t left = std::min<std::uint32_t>(n, 2610); left > 0;) {
        *d += chr::days{1};
        // Only Monday to Friday use up the count, whatever days the machines work. Counting starts
        // on the day after the given one, so Friday plus 1 is Monday, while n = 0 returns the date
        // itself even at a weekend.
        if (weekday_from_monday(*d) < 5) --left;
    }
    return from_days(*d);
}

std::string short_day_text(std::string_view iso) {
    static constexpr std::array<std::string_view, 7> kNames = {"lun", "mar", "mer", "gio", "ven", "sab", "dom"};
    const auto d = to_days(iso);
    // Text that is not a date is shown unchanged. A readable one, such as Monday 10 March, becomes
    // "lun 10/03".
    if (!d) return std::string(iso);
    const chr::year_month_day ymd{*d};
    return fmt::format("{} {:02}/{:02}", kNames[weekday_from_monday(*d)], static_cast<unsigned>(ymd.day()),
                       static_cast<unsigned>(ymd.month()));
}

// ---- The plan -------------------------------------------------------------------------------

double PlanDay::free_minutes() const {
    double used = 0;
    for (const PlanSegment& s : segments) used += s.minutes;
    // Summing doubles can end a hair above the capacity; the floor at 0 keeps a full day from
    // showing negative free time.
    return std::max(0.0, capacity - used);
}

// Fills each machine's days in order of delivery, splitting a job over as many days as it needs.
// Entries of plan.jobs and plan.machines match the input by index. With 480 minutes a day, a job
// of 300 followed by one of 400 leaves 180 of the second on the first day and 220 on the next
// working day.
Plan plan_machines(std::span<const Macchina> machines, std::span<const PlanInput> jobs, const std::string& today,
                   int shown_days, int horizon_days) {
    Plan plan;
    plan.machines.resize(machines.size());
    plan.jobs.resize(jobs.size());
    const auto start = to_days(today);
    // Done before the check on today, so an unreadable date still returns every job with its
    // machine, only without days, order or finish.
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        plan.jobs[i].job = i;
        plan.jobs[i].machine = jobs[i].machine;
    }
    if (!start) return plan;
    std::vector<std::optional<chr::sys_days>> deliveries(jobs.size());
    for (std::size_t i = 0; i < jobs.size(); ++i) deliveries[i] = to_days(jobs[i].consegna);

    for (std::size_t m = 0; m < machines.size(); ++m) {
        const Macchina& mc = machines[m];
        MachinePlan& mp = plan.machines[m];
        // A job whose machine index is outside the list joins no order and keeps its start values.
        for (std::size_t i = 0; i < jobs.size(); ++i)
            if (jobs[i].machine == m) mp.order.push_back(i);
        // By delivery date; a job without a date goes last.
        std::stable_sort(mp.order.begin(), mp.order.end(), [&](std::size_t a, std::size_t b) {
            const auto& da = deliveries[a];
            const auto& db = deliveries[b];
            // When only one of the two has a date, that one goes first. Equal dates, or two
            // missing ones, are settled by quote number and then by input order, thanks to the
            // stable sort.
            if (da.has_value() != db.has_value()) return da.has_value();
            if (da && *da != *db) return *da < *db;
            return jobs[a].numero < jobs[b].numero;
        });
        const double day_minutes = std::clamp(mc.ore_giorno, 0.0, 24.0) * 60.0;
        const auto capacity_of = [&](chr::sys_days d) {
            return weekday_from_monday(d) < mc.giorni_settimana ? day_minutes : 0.0;
        };
        // These days are only the visible part. The work below is laid out up to horizon_days, so
        // finishing dates can lie beyond the last day shown.
        for (int k = 0; k < shown_days; ++k) {
            const chr::sys_days d = *start + chr::days{k};
            mp.days.push_back(PlanDay{from_days(d), capacity_of(d), {}});
        }

        // Both values carry over from one job to the next, so a job starts in whatever time the
        // previous one left on its last day.
        int day = 0;            // the day the next minute goes into
        double used_today = 0;  // minutes of that day already taken
        for (const std::size_t i : mp.order) {
            PlannedJob& pj = plan.jobs[i];
            const auto& delivery = deliveries[i];
            double left = std::max(0.0, jobs[i].minutes);
            std::optional<chr::sys_days> finish;
            while (day < horizon_days) {
                const chr::sys_days d = *start + chr::days{day};
                const double room = capacity_of(d) - used_today;
                if (left <= 0) {
                    // A job with no machine time is done where the work stands.
                    finish = d;
                    break;
                }
                // The small tolerance treats rounding leftovers as a full day; otherwise a job
                // could gain a meaningless sliver of work there. Days off have no room and are
                // skipped the same way.
                if (room > 1e-9) {
                    const double take = std::min(room, left);
                    if (day < shown_days) mp.days[static_cast<std::size_t>(day)].segments.push_back({i, take});
                    // Only the part sewn after the delivery day counts as late; work on the day
                    // itself is still in time.
                    if (delivery && d > *delivery) pj.minutes_late += take;
                    left -= take;
                    used_today += take;
                    if (left <= 1e-9) {
                        left = 0;
                        finish = d;
                        // A day filled exactly is closed here, so the next job starts on the
                        // following one.
                        if (capacity_of(d) - used_today <= 1e-9) {
                            ++day;
                            used_today = 0;
                        }
                        break;
                    }
                }
                ++day;
                used_today = 0;
            }
            if (finish) {
                pj.finish = from_days(*finish);
                if (delivery) {
                    // Calendar days, weekends included: due Friday and finished Monday is 3 days
                    // late. Finishing on the delivery day itself is marked at risk, not late.
                    pj.days_late = std::max<long long>(0, (*finish - *delivery).count());
                    pj.late = *finish > *delivery;
                    pj.at_risk = *finish == *delivery;
                }
            } else {
                // The horizon ran out before the job was done, so it is late even without a
                // delivery date. The minutes not placed are added to those already late, and the
                // days are counted to the end of the horizon, so both are lower bounds where a
                // real finish would come later. Later jobs on this machine end up here too,
                // because the day no longer moves back.
                pj.late = true;
                pj.minutes_late += left;
                if (delivery)
                    pj.days_late = std::max<long long>(0, (*start + chr::days{horizon_days} - *delivery).count());
            }
        }
    }
    return plan;
}

std::string hours_minutes_text(double minutes) {
    if (!std::isfinite(minutes)) return "n.d.";
    double total = std::floor(minutes);
    // Rounds before splitting, so 59.5 minutes read "1 h 00 min" and the minutes part cannot show
    // 60.
    if (minutes - total >= 0.5) total += 1;
    total = std::fabs(total);
    const double mins = std::fmod(total, 60);
    const double hours = (total - mins) / 60;
    return fmt::format("{:.0f} h {:02.0f} min", hours, mins);
}

}  // namespace tavolinex
