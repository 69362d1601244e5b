#pragma once
// Production: the shop's machines, the jobs that accepted quotes become and the machine time of
// a job. Pure functions on plain records; the working-day calendar is production/working_days,
// the plan of the machines' days production/plan, and the file that keeps them
// storage/produzione_store.hpp.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "costing/listino.hpp"
#include "costing/preventivo.hpp"
#include "util/dates.hpp"

namespace tavolinex {

struct Macchina {
    std::uint64_t id = 0;  // stable across renames; 0 only for the machine made from the price list
    std::string nome = "Macchina";
    std::uint32_t teste = 1;
    double punti_minuto = 800;  // per head
    double min_cambio = 0.5;
    double min_incornicio = 2.0;
    double ore_giorno = 8;
    std::uint32_t giorni_settimana = 5;  // Monday to Friday; 6 adds Saturday, 7 Sunday
    bool operator==(const Macchina&) const = default;
};

enum class JobState { DaFare, InMacchina, Pronto, Consegnato };
std::string_view to_text(JobState s);  // "Da fare", "In macchina", "Pronto", "Consegnato"
std::optional<JobState> job_state_from_text(std::string_view text);

struct Lavoro {
    std::string numero;    // the accepted quote's number
    std::string consegna;  // delivery date, "%Y-%m-%d"
    JobState stato = JobState::DaFare;
    std::uint64_t macchina = 0;  // a machine's id; 0 or an unknown id plans it on the first machine
    std::string consegnato_il;   // the day it became "Consegnato"
    bool operator==(const Lavoro&) const = default;
};

struct ImpostazioniProduzione {
    std::uint32_t giorni_consegna = 10;  // working days from today to the proposed delivery
    std::uint32_t giorni_in_lista = 7;   // days a delivered job stays in the list
    bool operator==(const ImpostazioniProduzione&) const = default;
};

struct Produzione {
    ImpostazioniProduzione impostazioni;
    std::vector<Macchina> macchine;
    std::vector<Lavoro> lavori;
    bool operator==(const Produzione&) const = default;
};

// JSON form of the production file; reading fails with an Italian message.
[[nodiscard]] std::expected<std::string, std::string> produzione_to_json(const Produzione& p);
[[nodiscard]] std::expected<Produzione, std::string> produzione_from_json(std::string_view text);

// The one machine of a shop that entered none, made from the price list's machine-time
// figures, so that its times agree with the quote's "Tempo macchina".
Macchina default_machine(const Listino& l);
// The machines jobs are planned on: the entered ones, or the default one.
std::vector<Macchina> machines_in_use(const Produzione& p, const Listino& current);
// The machine a job is planned on: its own, else the first one (index into `machines`).
std::size_t machine_index(std::span<const Macchina> machines, std::uint64_t id);

// Machine minutes of one position of a design on one piece: colour changes, stitching at
// the machine's speed and hooping; 0 without a speed (as the costing does).
double minutes_per_position(const Riga& r, const Macchina& m);
// Machine minutes of the whole job: per design, its minutes for one piece times the rounds
// the heads need for the pieces (pieces / heads rounded up).
double job_machine_minutes(const Preventivo& q, const Macchina& m);
// Garments of the job (the quantities of its lines added up).
std::uint64_t job_pieces(const Preventivo& q);

}  // namespace tavolinex
