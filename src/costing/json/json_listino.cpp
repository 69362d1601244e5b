// JSON forms of the price list and the settings.

#include "costing/json/json_read.hpp"
#include "costing/listino.hpp"

namespace tavolinex {

namespace jsonio {

namespace {

// The key strings are the contract with read_fascia, which demands both of them: renaming one here
// alone makes every saved price list that has a discount band unreadable.
OJson fascia_to_ojson(const Fascia& f) {
    OJson j = OJson::object();
    j["da_pezzi"] = f.da_pezzi;
    j["sconto"] = f.sconto;
    return j;
}

OJson voce_to_ojson(const Voce& v) {
    OJson j = OJson::object();
    j["nome"] = v.nome;
    j["prezzo"] = v.prezzo;
    return j;
}

// Takes the element writer as a parameter so that bands and priced items share one loop; the order
// of the vector is kept in the array.
template <class T, class F>
OJson list_to_ojson(const std::vector<T>& items, F&& to_ojson) {
    // Starting from an explicit array makes an empty vector come out as [], where a
    // default-constructed JSON value would come out as null.
    OJson j = OJson::array();
    for (const auto& item : items) j.push_back(to_ojson(item));
    return j;
}

// Bands, items and threads are only ever written whole, so every key is required.
Fascia read_fascia(const Json& j, const std::string& where) {
    // The constructor throws when j is not an object, so the lookups below can rely on having one.
    // The path in where serves only the wording of errors.
    const ObjectReader r(j, where);
    Fascia f;
    r.required("da_pezzi", f.da_pezzi);
    r.required("sconto", f.sconto);
    return f;
}

Voce read_voce(const Json& j, const std::string& where) {
    const ObjectReader r(j, where);
    Voce v;
    r.required("nome", v.nome);
    r.required("prezzo", v.prezzo);
    return v;
}

OJson ditta_to_ojson(const Ditta& d) {
    OJson j = OJson::object();
    j["nome"] = d.nome;
    j["righe"] = d.righe;
    j["piede"] = d.piede;
    return j;
}

// Unlike bands and items, these keys may be absent: each member then stays as Ditta's own
// initialisation left it.
Ditta read_ditta(const Json& j, const std::string& where) {
    const ObjectReader r(j, where);
    Ditta d;
    r.optional("nome", d.nome);
    r.optional("righe", d.righe);
    r.optional("piede", d.piede);
    return d;
}

OJson impostazioni_to_ojson(const Impostazioni& s) {
    OJson j = OJson::object();
    j["listino"] = listino_to_ojson(s.listino);
    j["ditta"] = ditta_to_ojson(s.ditta);
    j["prefisso"] = s.prefisso;
    j["cartella_pdf"] = s.cartella_pdf;
    j["cartella_scambio"] = s.cartella_scambio;
    j["usa_scambio"] = s.usa_scambio;
    j["intestazione"] = s.intestazione;
    j["validita_giorni"] = s.validita_giorni;
    j["mostra_margine"] = s.mostra_margine;
    j["note_fisse"] = s.note_fisse;
    return j;
}

Impostazioni read_impostazioni(const Json& j) {
    // The root has an empty path, so an error in a direct field names the key alone, without an
    // "(in ...)" part.
    const ObjectReader r(j, "");
    Impostazioni s;
    // Nested records are read only when their key is present, otherwise the member built by
    // Impostazioni stays. The child path makes an error on iva inside the list read "campo 'iva':
    // ... (in listino)".
    if (const Json* v = r.find("listino")) s.listino = read_listino(*v, r.child("listino"));
    if (const Json* v = r.find("ditta")) s.ditta = read_ditta(*v, r.child("ditta"));
    r.optional("prefisso", s.prefisso);
    r.optional("cartella_pdf", s.cartella_pdf);
    r.optional("cartella_scambio", s.cartella_scambio);
    r.optional("usa_scambio", s.usa_scambio);
    r.optional("intestazione", s.intestazione);
    r.optional("validita_giorni", s.validita_giorni);
    r.optional("mostra_margine", s.mostra_margine);
    r.optional("note_fisse", s.note_fisse);
    return s;
}

}  // namespace

// This pair and the price list pair stand outside the unnamed namespace because the quote code in
// json_preventivo.cpp calls them too.
OJson filo_to_ojson(const Filo& f) {
    OJson j = OJson::object();
    j["nome"] = f.nome;
    j["rgb"] = OJson::array({f.rgb[0], f.rgb[1], f.rgb[2]});
    j["marca"] = f.marca;
    return j;
}

Filo read_filo(const Json& j, const std::string& where) {
    const ObjectReader r(j, where);
    Filo f;
    r.required("nome", f.nome);
    // The array overload of read accepts exactly three integers from 0 to 255, which is the shape
    // filo_to_ojson writes.
    r.required("rgb", f.rgb);
    r.required("marca", f.marca);
    return f;
}

// Every key here has to appear in read_listino and in the quick reader's kPriceListFields as well.
// A key known only to the writer would be skipped as unknown on reading, and the member would
// silently keep its start value.
OJson listino_to_ojson(const Listino& l) {
    OJson j = OJson::object();
    j["tariffa_1000"] = l.tariffa_1000;
    j["minimo_posizione"] = l.minimo_posizione;
    j["avvio_incornicio"] = l.avvio_incornicio;
    j["costo_cambio"] = l.costo_cambio;
    j["minimo_ordine"] = l.minimo_ordine;
    j["sconti"] = list_to_ojson(l.sconti, fascia_to_ojson);
    j["supplementi"] = list_to_ojson(l.supplementi, voce_to_ojson);
    j["forfait"] = list_to_ojson(l.forfait, voce_to_ojson);
    j["punt_tariffa_1000"] = l.punt_tariffa_1000;
    j["punt_minimo"] = l.punt_minimo;
    j["prezzo_modifica"] = l.prezzo_modifica;
    j["punt_gratis_da"] = l.punt_gratis_da;
    j["punti_ora"] = l.punti_ora;
    j["costo_orario"] = l.costo_orario;
    j["filo_1000"] = l.filo_1000;
    j["stabilizzatore"] = l.stabilizzatore;
    j["min_cambio"] = l.min_cambio;
    j["min_incornicio"] = l.min_incornicio;
    j["iva"] = l.iva;
    return j;
}

// Used for a list standing alone, with an empty path, and for one nested in settings or in a
// quote, with the path "listino".
Listino read_listino(const Json& j, const std::string& where) {
    const ObjectReader r(j, where);
    Listino l;
    r.optional("tariffa_1000", l.tariffa_1000);
    r.optional("minimo_posizione", l.minimo_posizione);
    r.optional("avvio_incornicio", l.avvio_incornicio);
    r.optional("costo_cambio", l.costo_cambio);
    r.optional("minimo_ordine", l.minimo_ordine);
    // The list itself may be missing, but each band present must be complete, since read_fascia
    // requires both keys.
    read_list(r, "sconti", l.sconti, read_fascia);
    read_list(r, "supplementi", l.supplementi, read_voce);
    read_list(r, "forfait", l.forfait, read_voce);
    r.optional("punt_tariffa_1000", l.punt_tariffa_1000);
    r.optional("punt_minimo", l.punt_minimo);
    r.optional("prezzo_modifica", l.prezzo_modifica);
    r.optional("punt_gratis_da", l.punt_gratis_da);
    r.optional("punti_ora", l.punti_ora);
    r.optional("costo_orario", l.costo_orario);
    r.optional("filo_1000", l.filo_1000);
    r.optional("stabilizzatore", l.stabilizzatore);
    r.optional("min_cambio", l.min_cambio);
    r.optional("min_incornicio", l.min_incornicio);
    r.optional("iva", l.iva);
    return l;
}

}  // namespace jsonio

// Fails only on what dump refuses: an infinite sconto in the second band gives the error "numero
// non valido in sconti[1].sconto".
std::expected<std::string, std::string> listino_to_json(const Listino& l) {
    return jsonio::dump(jsonio::listino_to_ojson(l));
}

std::expected<std::string, std::string> impostazioni_to_json(const Impostazioni& s) {
    return jsonio::dump(jsonio::impostazioni_to_ojson(s));
}

std::expected<Listino, std::string> listino_from_json(std::string_view text) {
    return jsonio::read_text<Listino>(text, [](const jsonio::Json& j) { return jsonio::read_listino(j, ""); });
}

// read_impostazioni fits as it is because it takes no path, while read_listino needs the lambda
// above to supply the empty one.
std::expected<Impostazioni, std::string> impostazioni_from_json(std::string_view text) {
    return jsonio::read_text<Impostazioni>(text, jsonio::read_impostazioni);
}

}  // namespace tavolinex
