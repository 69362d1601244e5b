// The production file's JSON: machines, jobs and the production's own settings.

#include "production/produzione.hpp"

#include "costing/json/json_read.hpp"

namespace tavolinex {

namespace {

// The settings screen offers 0 to 365 days; a file asking for more is refused, not obeyed.
constexpr std::uint32_t kMostDays = 365;

}  // namespace

namespace {

using jsonio::Json;
using jsonio::ObjectReader;
using jsonio::OJson;

// Reads one entry of the "macchine" list. Only "id" is required; a key left out keeps the default
// that Macchina gives the field. The limits are checked after the reading, so a bad value stops
// the whole entry with a message naming its key.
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
    // 0 passes: such a machine has no working day, and plan_machines gives it no capacity on any
    // date.
    if (m.giorni_settimana > 7) r.fail("giorni_settimana", "attesi da 0 a 7");
    // Each amount is paired with its key so that one loop can check all four and still name the
    // right one in the message.
    const std::pair<const char*, double> amounts[] = {{"punti_minuto", m.punti_minuto},
                                                      {"min_cambio", m.min_cambio},
                                                      {"min_incornicio", m.min_incornicio},
                                                      {"ore_giorno", m.ore_giorno}};
    for (const auto& [key, v] : amounts)
        if (!(v >= 0)) r.fail(key, "atteso un valore da 0 in su");
    // More than 24 is refused here, while plan_machines clamps the same field again for machines
    // that come to it by another way.
    if (m.ore_giorno > 24) r.fail("ore_giorno", "al massimo 24");
    return m;
}

// Reads one entry of the "lavori" list. The machine's id and the two dates are taken as they
// stand: an id that matches no machine is resolved by machine_index to position 0, and a delivery
// that to_days cannot read counts as no date in the plan.
Lavoro read_lavoro(const Json& j, const std::string& where) {
    const ObjectReader r(j, where);
    Lavoro l;
    r.required("numero", l.numero);
    r.optional("consegna", l.consegna);
    // Starts from the text of the default state, so an entry without "stato" goes through the same
    // lookup as the others and comes out with that default.
    std::string stato(to_text(l.stato));
    r.optional("stato", stato);
    const auto state = job_state_from_text(stato);
    // fail must not return here, because the next line dereferences the empty optional otherwise.
    if (!state) r.fail("stato", "atteso \"Da fare\", \"In macchina\", \"Pronto\" o \"Consegnato\"");
    l.stato = *state;
    r.optional("macchina", l.macchina);
    r.optional("consegnato_il", l.consegnato_il);
    return l;
}

}  // namespace

// Writes the keys that read_macchina, read_lavoro and produzione_from_json look up; a key renamed
// on one side only would be lost or refused at the next reading.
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
        // The state is stored as its text and not as its number, so job_state_from_text must know
        // every text written here.
        o["stato"] = std::string(to_text(l.stato));
        o["macchina"] = l.macchina;
        o["consegnato_il"] = l.consegnato_il;
        jobs.push_back(std::move(o));
    }
    j["lavori"] = std::move(jobs);
    return jsonio::dump(j);
}

std::expected<Produzione, std::string> produzione_from_json(std::string_view text) {
    return jsonio::read_text<Produzione>(text, [](const Json& j) {
        const ObjectReader r(j, "");
        Produzione p;
        // Without this object both settings keep their defaults.
        if (const Json* imp = r.find("impostazioni")) {
            const ObjectReader ri(*imp, r.child("impostazioni"));
            ri.optional("giorni_consegna", p.impostazioni.giorni_consegna);
            ri.optional("giorni_in_lista", p.impostazioni.giorni_in_lista);
            // 365 itself is accepted, 366 is refused.
            if (p.impostazioni.giorni_consegna > kMostDays) ri.fail("giorni_consegna", "al massimo 365");
            if (p.impostazioni.giorni_in_lista > kMostDays) ri.fail("giorni_in_lista", "al massimo 365");
        }
        jsonio::read_list(r, "macchine", p.macchine, read_macchina);
        jsonio::read_list(r, "lavori", p.lavori, read_lavoro);
        return p;
    });
}

}  // namespace tavolinex
