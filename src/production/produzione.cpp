// Production records: the jobs' states as text, the shop's machines and a job's machine time.

#include "production/produzione.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace tavolinex {

namespace {

// The position of each text is the numeric value of its JobState, and both conversions below rely
// on that order. The texts are also what the production file stores.
constexpr std::array<std::string_view, 4> kStateTexts = {"Da fare", "In macchina", "Pronto", "Consegnato"};

}  // namespace

std::string_view to_text(JobState s) {
    // The index is not checked, so `s` must be one of the four states.
    return kStateTexts[static_cast<std::size_t>(s)];
}

// The match is exact, capitals and spaces included; read_lavoro refuses a text that gives nothing.
std::optional<JobState> job_state_from_text(std::string_view text) {
    for (std::size_t i = 0; i < kStateTexts.size(); ++i)
        if (kStateTexts[i] == text) return static_cast<JobState>(i);
    return std::nullopt;
}

// ---- Machines and machine time --------------------------------------------------------------

Macchina default_machine(const Listino& l) {
    Macchina m;
    m.id = 0;
    m.nome = "Macchina";
    m.teste = 1;
    // From stitches an hour to stitches a minute: 60000 becomes 1000.
    m.punti_minuto = l.punti_ora > 0 ? l.punti_ora / 60.0 : 0.0;
    m.min_cambio = l.min_cambio;
    m.min_incornicio = l.min_incornicio;
    return m;
}

// The list returned is never empty, which makes position 0, the fallback of machine_index, a valid
// one.
std::vector<Macchina> machines_in_use(const Produzione& p, const Listino& current) {
    if (!p.macchine.empty()) return p.macchine;
    return {default_machine(current)};
}

std::size_t machine_index(std::span<const Macchina> machines, std::uint64_t id) {
    for (std::size_t i = 0; i < machines.size(); ++i)
        if (machines[i].id == id) return i;
    return 0;
}

// At 1000 stitches a minute, 3 colours with changes of 0.5 minutes, 5000 stitches and 1 minute of
// hooping give 1 + 5 + 1 = 7. A machine without a speed gives 0 for everything, changes and
// hooping included.
double minutes_per_position(const Riga& r, const Macchina& m) {
    if (!(m.punti_minuto > 0)) return 0;
    const double changes = r.colori == 0 ? 0.0 : static_cast<double>(r.colori - 1);
    // The costing's own order of operations, so that one head agrees with "Tempo macchina".
    const double per_hour = m.punti_minuto * 60.0;
    return changes * m.min_cambio + static_cast<double>(r.punti) / per_hour * 60 + m.min_incornicio;
}

double job_machine_minutes(const Preventivo& q, const Macchina& m) {
    // Zero heads count as one, which keeps the division below valid.
    const std::uint64_t heads = std::max<std::uint32_t>(m.teste, 1);
    double minutes = 0;
    for (const Riga& r : q.righe) {
        // Rounds up, since a part-filled round takes as long as a full one: 10 pieces on 4 heads
        // are (10 + 3) / 4 = 3 rounds.
        const std::uint64_t rounds = (static_cast<std::uint64_t>(r.quantita) + heads - 1) / heads;
        minutes += static_cast<double>(rounds) * minutes_per_position(r, m) * static_cast<double>(r.posizioni);
    }
    return minutes;
}

std::uint64_t job_pieces(const Preventivo& q) {
    std::uint64_t n = 0;
    // A piece counts once, however many positions it has.
    for (const Riga& r : q.righe) n += r.quantita;
    return n;
}

}  // namespace tavolinex
