// Machine time of a job over the heads, the plan of the machines' days, and the production
// file's JSON form.

#include "production/plan.hpp"
#include "production/produzione.hpp"
#include "production/working_days.hpp"

#include <gtest/gtest.h>

#include "costing/calcolo.hpp"
#include "costing/presentazione.hpp"

namespace tavolinex {
namespace {

Riga design_line(std::uint32_t stitches, std::uint32_t colours, std::uint32_t pieces, std::uint32_t positions) {
    Riga r;
    r.punti = stitches;
    r.colori = colours;
    r.quantita = pieces;
    r.posizioni = positions;
    return r;
}

Macchina machine(std::uint32_t heads) {
    Macchina m;
    m.id = 1;
    m.teste = heads;
    m.punti_minuto = 1000;
    m.min_cambio = 1;
    m.min_incornicio = 2;
    return m;
}

TEST(MachineTime, RoundsOfTheHeadsAgainstHandWorkedFigures) {
    // A: 10,000 stitches in 4 colours: 3 changes + 10 min of stitching + 2 of hooping = 15 min.
    // B: 5,000 stitches in 1 colour on 2 positions: (0 + 5 + 2) x 2 = 14 min per piece.
    struct Case {
        std::uint32_t heads, pieces;
        double minutes;  // worked out by hand
    };
    const Case cases[] = {
        {1, 25, 25 * 15 + 25 * 14},  // 725
        {2, 25, 13 * 15 + 13 * 14},  // 13 rounds: 377
        {6, 25, 5 * 15 + 5 * 14},    // 5 rounds: 145
        {12, 25, 3 * 15 + 3 * 14},   // 3 rounds: 87
        {12, 24, 2 * 15 + 2 * 14},   // exactly 2 rounds: 58
        {12, 1, 15 + 14},            // one piece still takes a round: 29
        {6, 0, 0},                   // no pieces, no time
        {0, 3, 3 * 15 + 3 * 14},     // a machine saved with 0 heads sews on one
    };
    for (const Case& c : cases) {
        Preventivo q;
        q.righe = {design_line(10000, 4, c.pieces, 1), design_line(5000, 1, c.pieces, 2)};
        EXPECT_NEAR(job_machine_minutes(q, machine(c.heads)), c.minutes, 1e-9) << c.heads << " heads, " << c.pieces;
    }
    Preventivo q;
    q.righe = {design_line(10000, 4, 25, 1)};
    Macchina stopped = machine(1);
    stopped.punti_minuto = 0;
    EXPECT_EQ(job_machine_minutes(q, stopped), 0.0);
    Preventivo two;
    two.righe = {design_line(1, 1, 25, 3), design_line(1, 1, 5, 1)};
    EXPECT_EQ(job_pieces(two), 30u);
}

TEST(MachineTime, TheDefaultMachineAgreesWithTheQuotesMachineTime) {
    Listino l = starting_listino();
    // The costing's own example: 20 h 00 min.
    Preventivo q;
    q.listino = l;
    q.righe = {design_line(12000, 5, 30, 1)};
    EXPECT_EQ(hours_minutes_text(job_machine_minutes(q, default_machine(l))), "20 h 00 min");

    // Odd figures, several designs and positions.
    l.punti_ora = 17300;
    l.min_cambio = 0.7;
    l.min_incornicio = 1.3;
    q.listino = l;
    q.righe = {design_line(12345, 7, 33, 2), design_line(801, 1, 5, 1), design_line(64000, 12, 17, 3)};
    const QuoteCost cost = compute_quote(q.righe, l, 0);
    const double ours = job_machine_minutes(q, default_machine(l));
    EXPECT_NEAR(ours, cost.machine_minutes, 1e-9 * cost.machine_minutes);
    EXPECT_EQ("Tempo macchina: " + hours_minutes_text(ours), machine_time_text(cost.machine_minutes));

    l.punti_ora = 0;
    EXPECT_EQ(job_machine_minutes(q, default_machine(l)), compute_quote(q.righe, l, 0).machine_minutes);
}

TEST(WorkingDays, ProposedDeliverySkipsWeekends) {
    // 2027-01-01 is a Friday.
    EXPECT_EQ(iso_plus_working_days("2027-01-01", 1), "2027-01-04");
    EXPECT_EQ(iso_plus_working_days("2027-01-01", 10), "2027-01-15");
    EXPECT_EQ(iso_plus_working_days("2027-01-02", 0), "2027-01-02");
    EXPECT_EQ(iso_plus_working_days("nessuna", 3), "");
    EXPECT_EQ(iso_plus_working_days("2027-01-01", 4000000000u), iso_plus_working_days("2027-01-01", 2610));
    EXPECT_TRUE(is_working_day("2027-01-01", 5));
    EXPECT_FALSE(is_working_day("2027-01-02", 5));
    EXPECT_TRUE(is_working_day("2027-01-02", 6));
    EXPECT_EQ(days_between("2026-12-31", "2027-01-04"), 4);
    EXPECT_EQ(short_day_text("2027-01-04"), "lun 04/01");
}

TEST(Plan, FinishingDaysOverWorkingHoursAndWeekends) {
    // Today is Friday 2027-01-01.
    Macchina a = machine(1);  // 8 h a day, Monday to Friday
    a.nome = "A";
    Macchina b = machine(1);  // 4 h a day, Monday to Saturday
    b.id = 2;
    b.ore_giorno = 4;
    b.giorni_settimana = 6;
    Macchina c = machine(1);  // no hours at all
    c.id = 3;
    c.ore_giorno = 0;
    const std::vector<Macchina> machines{a, b, c};
    const std::vector<PlanInput> jobs{
        {0, 500, "2027-01-05", "P003"},  // after P002 (same day, later number)
        {0, 600, "2027-01-04", "P001"},  // Fri 480 + Mon 120: done Monday, its delivery day
        {0, 400, "2027-01-05", "P002"},  // Mon 360 + Tue 40: done Tuesday, its delivery day
        {1, 480, "2027-01-02", "P004"},  // after P005: Fri 180 + Sat 240, Sunday off, Mon 60
        {1, 60, "2026-12-31", "P005"},   // due yesterday: first, done today, a day late
        {2, 90, "2027-01-08", "P006"},   // never
        {0, 0, "2027-01-20", "P007"},    // no machine time: done where the work stands
    };
    const Plan p = plan_machines(machines, jobs, "2027-01-01");
    struct Expected {
        std::string finish;
        bool late, at_risk;
        double minutes_late;
        long long days_late;
    };
    const Expected expected[] = {
        {"2027-01-06", true, false, 60, 1},  // P003: Tue 40..480 = 440, Wed 60
        {"2027-01-04", false, true, 0, 0},  {"2027-01-05", false, true, 0, 0}, {"2027-01-04", true, false, 60, 2},
        {"2027-01-01", true, false, 60, 1}, {"", true, false, 90, 0},          {"2027-01-06", false, false, 0, 0},
    };
    ASSERT_EQ(p.jobs.size(), std::size(expected));
    for (std::size_t i = 0; i < p.jobs.size(); ++i) {
        SCOPED_TRACE(jobs[i].numero);
        EXPECT_EQ(p.jobs[i].finish, expected[i].finish);
        EXPECT_EQ(p.jobs[i].late, expected[i].late);
        EXPECT_EQ(p.jobs[i].at_risk, expected[i].at_risk);
        EXPECT_NEAR(p.jobs[i].minutes_late, expected[i].minutes_late, 1e-9);
        if (!expected[i].finish.empty()) {
            EXPECT_EQ(p.jobs[i].days_late, expected[i].days_late);
        }
    }
    // Machine A's week: full Friday, weekend off, Monday and Tuesday full, Wednesday 420 free.
    const MachinePlan& ma = p.machines[0];
    ASSERT_EQ(ma.days.size(), 7u);
    EXPECT_EQ(ma.order, (std::vector<std::size_t>{1, 2, 0, 6}));
    const double free_a[] = {0, 0, 0, 0, 0, 420, 480};
    const double capacity_a[] = {480, 0, 0, 480, 480, 480, 480};
    for (std::size_t d = 0; d < 7; ++d) {
        EXPECT_NEAR(ma.days[d].free_minutes(), free_a[d], 1e-9) << ma.days[d].date;
        EXPECT_EQ(ma.days[d].capacity, capacity_a[d]) << ma.days[d].date;
    }
    ASSERT_EQ(ma.days[3].segments.size(), 2u);  // Monday: the end of P001 and the start of P002
    EXPECT_EQ(ma.days[3].segments[0].job, 1u);
    EXPECT_NEAR(ma.days[3].segments[0].minutes, 120, 1e-9);
    EXPECT_NEAR(ma.days[3].segments[1].minutes, 360, 1e-9);
    // Machine B works Saturday, not Sunday; C never has room.
    EXPECT_EQ(p.machines[1].days[1].capacity, 240);
    EXPECT_EQ(p.machines[1].days[2].capacity, 0);
    EXPECT_NEAR(p.machines[1].days[3].free_minutes(), 180, 1e-9);
    for (const PlanDay& d : p.machines[2].days) EXPECT_EQ(d.capacity, 0);
}

TEST(ProductionJson, RoundTripAndDamagedFiles) {
    Produzione p;
    p.impostazioni.giorni_consegna = 7;
    p.impostazioni.giorni_in_lista = 3;
    Macchina m = machine(6);
    m.nome = "Tajima 6 teste «sala»";
    p.macchine = {m};
    p.lavori = {Lavoro{"P001", "2027-01-04", JobState::InMacchina, 1, ""},
                Lavoro{"P002", "2027-01-05", JobState::Consegnato, 0, "2027-01-02"}};
    const auto text = produzione_to_json(p);
    ASSERT_TRUE(text) << text.error();
    EXPECT_NE(text->find("\"stato\": \"In macchina\""), std::string::npos);
    EXPECT_NE(text->back(), '\n');
    const auto back = produzione_from_json(*text);
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(*back, p);

    // Missing keys take their start values; unknown keys are ignored.
    const auto sparse = produzione_from_json(R"({"lavori": [{"numero": "P9"}], "altro": 1})");
    ASSERT_TRUE(sparse) << sparse.error();
    EXPECT_EQ(sparse->lavori.at(0).stato, JobState::DaFare);
    EXPECT_EQ(sparse->impostazioni, ImpostazioniProduzione{});

    for (const char* bad :
         {"", "[]", "{\"lavori\": [{\"numero\": \"P1\", \"stato\": \"Finito\"}]}",
          "{\"lavori\": [{\"stato\": \"Pronto\"}]}", "{\"lavori\": {}}",
          "{\"macchine\": [{\"id\": 1, \"giorni_settimana\": 9}]}", "{\"macchine\": [{\"id\": 1, \"ore_giorno\": -1}]}",
          "{\"impostazioni\": {\"giorni_consegna\": 1, \"giorni_consegna\": 2}}",
          "{\"lavori\": [{\"numero\": \"P1\", \"macchina\": -3}]}",
          "{\"impostazioni\": {\"giorni_consegna\": 4000000000}}", "{\"impostazioni\": {\"giorni_in_lista\": 366}}"})
        EXPECT_FALSE(produzione_from_json(bad)) << bad;
    p.macchine[0].ore_giorno = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(produzione_to_json(p));
}

}  // namespace
}  // namespace tavolinex
