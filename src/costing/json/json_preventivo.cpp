// JSON forms of quotes, quote lines and the customer book.

#include <array>

#include <fmt/format.h>

#include "costing/json/json_read.hpp"
#include "costing/preventivo.hpp"

namespace tavolinex {

namespace jsonio {

namespace {

// Keep these three arrays equal to kModes, kCharges and kStates in the quick reader, where a
// name's position is cast to the enumerator. If they differed, the two readers could disagree on
// the same text.
const std::array<std::string_view, 4> MODE_NAMES{to_text(DigitizingMode::Nessuna), to_text(DigitizingMode::Forfait),
                                                 to_text(DigitizingMode::APunti), to_text(DigitizingMode::Manuale)};
const std::array<std::string_view, 2> CHARGE_NAMES{to_text(DigitizingCharge::VoceUnica),
                                                   to_text(DigitizingCharge::Ripartita)};
const std::array<std::string_view, 4> STATE_NAMES{to_text(QuoteState::Bozza), to_text(QuoteState::Inviato),
                                                  to_text(QuoteState::Accettato), to_text(QuoteState::Rifiutato)};

// Makes an owning std::string first, so the JSON value does not depend on the storage behind the
// view.
OJson text(std::string_view s) {
    return OJson(std::string(s));
}

// A new member needs its key here, in read_riga and in kLineFields. Left out of the last one, it
// would be ignored whenever the quick reader takes the file.
OJson riga_to_ojson(const Riga& r) {
    OJson j = OJson::object();
    j["nome"] = r.nome;
    j["file"] = r.file;
    j["punti"] = r.punti;
    j["colori"] = r.colori;
    j["larghezza_mm"] = r.larghezza_mm;
    j["altezza_mm"] = r.altezza_mm;
    j["quantita"] = r.quantita;
    j["posizioni"] = r.posizioni;
    // Set to an array before the loop, so a line without supplements still writes [] under its
    // key.
    j["supplementi"] = OJson::array();
    for (const auto& s : r.supplementi) j["supplementi"].push_back(s);
    // Enumerations are stored by name, not by number; changing what to_text returns therefore
    // changes the file format and leaves older files with names that no longer match.
    j["punt_modo"] = text(to_text(r.punt_modo));
    j["punt_forfait"] = r.punt_forfait;
    j["punt_manuale"] = r.punt_manuale;
    j["n_modifiche"] = r.n_modifiche;
    j["punt_addebito"] = text(to_text(r.punt_addebito));
    j["punt_terzi"] = r.punt_terzi;
    j["capi_forniti"] = r.capi_forniti;
    j["descr_capo"] = r.descr_capo;
    j["prezzo_capo"] = r.prezzo_capo;
    j["costo_capo"] = r.costo_capo;
    j["note_colori"] = r.note_colori;
    j["fili"] = OJson::array();
    for (const auto& f : r.fili) j["fili"].push_back(filo_to_ojson(f));
    j["fili_da_scheda"] = r.fili_da_scheda;
    return j;
}

Riga read_riga(const Json& j, const std::string& where) {
    const ObjectReader r(j, where);
    Riga l;
    r.optional("nome", l.nome);
    r.optional("file", l.file);
    r.optional("punti", l.punti);
    r.optional("colori", l.colori);
    r.optional("larghezza_mm", l.larghezza_mm);
    r.optional("altezza_mm", l.altezza_mm);
    r.optional("quantita", l.quantita);
    r.optional("posizioni", l.posizioni);
    r.optional("supplementi", l.supplementi);
    read_enum(r, "punt_modo", l.punt_modo, MODE_NAMES);
    r.optional("punt_forfait", l.punt_forfait);
    r.optional("punt_manuale", l.punt_manuale);
    r.optional("n_modifiche", l.n_modifiche);
    read_enum(r, "punt_addebito", l.punt_addebito, CHARGE_NAMES);
    r.optional("punt_terzi", l.punt_terzi);
    r.optional("capi_forniti", l.capi_forniti);
    r.optional("descr_capo", l.descr_capo);
    r.optional("prezzo_capo", l.prezzo_capo);
    r.optional("costo_capo", l.costo_capo);
    r.optional("note_colori", l.note_colori);
    // The thread list is optional, yet every thread in it must have nome, rgb and marca, because
    // read_filo requires them.
    read_list(r, "fili", l.fili, read_filo);
    r.optional("fili_da_scheda", l.fili_da_scheda);
    return l;
}

OJson cliente_to_ojson(const Cliente& c) {
    OJson j = OJson::object();
    j["id"] = c.id;
    j["nome"] = c.nome;
    j["indirizzo"] = c.indirizzo;
    j["piva_cf"] = c.piva_cf;
    j["telefono"] = c.telefono;
    j["email"] = c.email;
    j["note"] = c.note;
    return j;
}

Cliente read_cliente(const Json& j, const std::string& where) {
    const ObjectReader r(j, where);
    Cliente c;
    r.optional("id", c.id);
    r.optional("nome", c.nome);
    r.optional("indirizzo", c.indirizzo);
    r.optional("piva_cf", c.piva_cf);
    r.optional("telefono", c.telefono);
    r.optional("email", c.email);
    r.optional("note", c.note);
    return c;
}

// The line order of q.righe is the order in the file, and the total is written as stored, not
// worked out again from the lines.
OJson preventivo_to_ojson(const Preventivo& q) {
    OJson j = OJson::object();
    j["numero"] = q.numero;
    j["data"] = q.data;
    j["cliente"] = cliente_to_ojson(q.cliente);
    j["oggetto"] = q.oggetto;
    j["righe"] = OJson::array();
    for (const auto& r : q.righe) j["righe"].push_back(riga_to_ojson(r));
    j["avvio_ordine"] = q.avvio_ordine;
    j["consegna"] = q.consegna;
    j["note"] = q.note;
    j["firma"] = q.firma;
    j["stato"] = text(to_text(q.stato));
    // The quote carries a full copy of its own prices, so it can be read back without consulting
    // the settings.
    j["listino"] = listino_to_ojson(q.listino);
    j["pdf"] = q.pdf;
    j["totale"] = q.totale;
    return j;
}

Preventivo read_preventivo(const Json& j, const std::string& today_iso) {
    const ObjectReader r(j, "");
    Preventivo q;
    // Must come before the lookup of "data": a date in the text overwrites today's, and a text
    // without one keeps it. quick_preventivo sets the same start value.
    q.data = today_iso;
    r.optional("numero", q.numero);
    r.optional("data", q.data);
    // With the path "cliente", a bad name is reported as "campo 'nome': atteso un testo (in
    // cliente)".
    if (const Json* v = r.find("cliente")) q.cliente = read_cliente(*v, r.child("cliente"));
    r.optional("oggetto", q.oggetto);
    read_list(r, "righe", q.righe, read_riga);
    r.optional("avvio_ordine", q.avvio_ordine);
    r.optional("consegna", q.consegna);
    r.optional("note", q.note);
    r.optional("firma", q.firma);
    read_enum(r, "stato", q.stato, STATE_NAMES);
    // A quote without its own prices gets the starting list, not the current settings'.
    if (const Json* v = r.find("listino")) q.listino = read_listino(*v, r.child("listino"));
    r.optional("pdf", q.pdf);
    r.optional("totale", q.totale);
    return q;
}

std::vector<Cliente> read_clienti(const Json& j) {
    // The root here is a list, so ObjectReader's own check cannot cover it; the error is thrown as
    // ReadError like those of the other readers.
    if (!j.is_array()) throw ReadError{"il testo JSON non contiene una lista di clienti"};
    std::vector<Cliente> book;
    book.reserve(j.size());
    // Positions count from zero, so a fault in the third customer is reported with "(in [2])". One
    // bad entry throws and abandons the whole book.
    for (std::size_t i = 0; i < j.size(); ++i) book.push_back(read_cliente(j[i], fmt::format("[{}]", i)));
    return book;
}

}  // namespace

}  // namespace jsonio

std::expected<std::string, std::string> preventivo_to_json(const Preventivo& q) {
    return jsonio::dump(jsonio::preventivo_to_ojson(q));
}

std::expected<std::string, std::string> clienti_to_json(const std::vector<Cliente>& book) {
    // An empty book is written as [], which read_clienti accepts and turns back into an empty
    // vector.
    jsonio::OJson j = jsonio::OJson::array();
    for (const auto& c : book) j.push_back(jsonio::cliente_to_ojson(c));
    return jsonio::dump(j);
}

// Goes through the JSON tree and words the errors. The lambda only serves to pass today_iso along,
// since read_text hands its reader nothing but the parsed value.
std::expected<Preventivo, std::string> jsonio::complete_preventivo(std::string_view text, const std::string& today_iso) {
    return jsonio::read_text<Preventivo>(text,
                                         [&](const jsonio::Json& j) { return jsonio::read_preventivo(j, today_iso); });
}

std::expected<Preventivo, std::string> preventivo_from_json(std::string_view text, const std::string& today_iso) {
    // An empty result means the quick reader did not take the text, not that the text is wrong.
    // The second reading decides that, from the same text and the same date, so a failure costs
    // two passes.
    if (auto quick = jsonio::quick_preventivo(text, today_iso)) return std::move(*quick);
    return jsonio::complete_preventivo(text, today_iso);
}

std::expected<Cliente, std::string> cliente_from_json(std::string_view text) {
    // A customer alone is a root object, hence the empty path; within a quote or a book the same
    // reader gets a real one.
    return jsonio::read_text<Cliente>(text, [](const jsonio::Json& j) { return jsonio::read_cliente(j, ""); });
}

std::expected<std::vector<Cliente>, std::string> clienti_from_json(std::string_view text) {
    return jsonio::read_text<std::vector<Cliente>>(text, jsonio::read_clienti);
}

}  // namespace tavolinex
