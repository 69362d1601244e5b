// Writing and strictly reading the invoicing files.

#include "invoicing/invoice_json.hpp"

#include <limits>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "util/strict_json.hpp"

namespace tavolinex::invoicing {

namespace {

using Json = nlohmann::json;
using OJson = nlohmann::ordered_json;

// A read stops at the first bad value; caught at each public reader.
struct Bad {
    // Complete text for the caller: read_text returns it unchanged, so the path and key must
    // already be in it when it is thrown.
    std::string message;
};

// A checked view of one JSON object. The get overloads are picked by the type of the target field,
// test the JSON kind and only then assign, so an absent key leaves the target as the caller set
// it. It keeps a reference to the node and must not outlive the parsed tree, which read_text holds
// for the whole run of the reader. where_ is the path from the root, empty for the root itself,
// and serves only the messages.
class Obj {
public:
    Obj(const Json& j, std::string where) : j_(j), where_(std::move(where)) {
        // By now where_ is set, so the message can name the place, as in "cedente: atteso un
        // oggetto". Every later lookup relies on j_ being an object.
        if (!j_.is_object()) fail("atteso un oggetto");
    }
    // Null means the key is absent. A key written with the JSON value null is still found, and the
    // get overloads then refuse it as the wrong kind.
    const Json* find(const char* key) const {
        auto it = j_.find(key);
        return it == j_.end() ? nullptr : &*it;
    }
    void get(const char* key, std::string& out) const {
        if (const Json* v = find(key)) {
            if (!v->is_string()) fail(key, "atteso un testo");
            out = v->get<std::string>();
        }
    }
    void get(const char* key, bool& out) const {
        if (const Json* v = find(key)) {
            if (!v->is_boolean()) fail(key, "atteso true o false");
            out = v->get<bool>();
        }
    }
    void get(const char* key, std::int64_t& out) const {
        if (const Json* v = find(key)) out = whole(*v, key, std::numeric_limits<std::int64_t>::min(),
                                                   std::numeric_limits<std::int64_t>::max());
    }
    // The bounds handed to whole are those of the 32-bit type, so the cast cannot lose bits:
    // 4294967296 is refused rather than stored as 0.
    void get(const char* key, std::uint32_t& out) const {
        if (const Json* v = find(key)) out = static_cast<std::uint32_t>(whole(*v, key, 0, 4294967295LL));
    }
    // Does not go through whole, whose int64 result would refuse the upper half of the range. A
    // signed node is accepted too when its value is not negative; a fraction, even 3.0, is
    // refused.
    void get(const char* key, std::uint64_t& out) const {
        if (const Json* v = find(key)) {
            if (!v->is_number_unsigned() && !(v->is_number_integer() && v->get<std::int64_t>() >= 0))
                fail(key, "atteso un numero intero non negativo");
            out = v->get<std::uint64_t>();
        }
    }
    // Gives the integer in v if it lies within lo and hi, both included. The JSON library keeps
    // unsigned and signed integers apart, so each is compared in its own type. hi must not be
    // negative, as it is cast to unsigned, and the unsigned branch does not look at lo, which
    // suits callers whose lo is zero or less.
    std::int64_t whole(const Json& v, const char* key, std::int64_t lo, std::int64_t hi) const {
        if (v.is_number_unsigned()) {
            const auto u = v.get<std::uint64_t>();
            // Compared before the cast: 9223372036854775808, one above the int64 maximum, would
            // otherwise turn into a negative number.
            if (u > static_cast<std::uint64_t>(hi)) fail(key, "numero fuori misura");
            return static_cast<std::int64_t>(u);
        }
        if (!v.is_number_integer()) fail(key, "atteso un numero intero");
        const auto i = v.get<std::int64_t>();
        if (i < lo || i > hi) fail(key, "numero fuori misura");
        return i;
    }
    // Path of a key below this object: "sede" inside "cedente" gives "cedente.sede", and at the
    // root the key stands alone. Readers pass it on as the where of the nested object, so the path
    // grows with each level.
    std::string child(const char* key) const { return where_.empty() ? key : where_ + "." + key; }
    // Both fail overloads leave by exception and never return, which is why readers dereference an
    // optional straight after testing it with fail.
    [[noreturn]] void fail(std::string_view what) const {
        throw Bad{fmt::format("{}: {}", where_.empty() ? "file" : where_, what)};
    }
    [[noreturn]] void fail(const char* key, std::string_view what) const {
        throw Bad{fmt::format("campo '{}': {}", child(key), what)};
    }

private:
    const Json& j_;
    std::string where_;
};

// Frame shared by the public readers: parses the text, hands the tree to reader and turns each way
// of failing into the error text. The value reaches the caller only if reader returns, so a
// half-filled T is never seen. Bad does not derive from std::exception and needs its own catch.
template <class T, class F>
std::expected<T, std::string> read_text(std::string_view text, F&& reader) {
    try {
        auto parsed = parse_strict_json<Json>(text);
        if (!parsed) return std::unexpected(parsed.error().message());
        return reader(*parsed);
    } catch (const Bad& e) {
        return std::unexpected(e.message);
    } catch (const std::exception& e) {
        return std::unexpected(std::string("lettura JSON non riuscita: ") + e.what());
    }
}

// Shared by the writers, which build ordered_json so that keys come out in the order they were
// assigned.
std::string dump(const OJson& j) {
    // Indents by two blanks and leaves letters such as è as UTF-8. With the replace handler a
    // broken UTF-8 sequence is written as the replacement character; the default handler would
    // throw out of the writer.
    return j.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Rates as "22.00"; anything else is no rate.
Aliquota read_rate(const Obj& o, const char* key) {
    std::string t;
    o.get(key, t);
    // The tests ask for one to three digits, one dot and exactly two digits. "22.00" has its dot
    // at 2 and size 5, so it passes, while "22", "22.5" and "22,00" do not. An absent key leaves t
    // empty and fails too, so callers look for the key first. After these tests std::stoi gets at
    // most three digits and cannot throw.
    const std::size_t dot = t.find('.');
    if (t.empty() || dot == std::string::npos || dot == 0 || dot > 3 || t.size() != dot + 3 ||
        t.find_first_not_of("0123456789.") != std::string::npos || t.find('.', dot + 1) != std::string::npos)
        o.fail(key, "attesa un'aliquota come 22.00");
    const int whole = std::stoi(t.substr(0, dot)), part = std::stoi(t.substr(dot + 1));
    // The rate is held in hundredths of a percent: "22.00" becomes 22 * 100 + 0 = 2200. "100.00"
    // gives 10000 and is the highest accepted.
    if (whole * 100 + part > 10000) o.fail(key, "aliquota oltre il 100 %");
    return whole * 100 + part;
}

OJson sede_json(const Sede& s) {
    OJson j = OJson::object();
    j["indirizzo"] = s.indirizzo;
    j["numero_civico"] = s.numero_civico;
    j["cap"] = s.cap;
    j["comune"] = s.comune;
    j["provincia"] = s.provincia;
    j["nazione"] = s.nazione;
    return j;
}
// The keys must match those of sede_json letter by letter. Unknown keys are not looked at, so a
// name changed on one side only would silently leave the field at its start value.
Sede read_sede(const Json& j, const std::string& where) {
    const Obj o(j, where);
    Sede s;
    o.get("indirizzo", s.indirizzo);
    o.get("numero_civico", s.numero_civico);
    o.get("cap", s.cap);
    o.get("comune", s.comune);
    o.get("provincia", s.provincia);
    o.get("nazione", s.nazione);
    return s;
}

OJson termini_json(const TerminiPagamento& t) {
    OJson j = OJson::object();
    j["modo"] = std::string(to_text(t.modo));
    j["giorni"] = t.giorni;
    j["fine_mese"] = t.fine_mese;
    return j;
}
TerminiPagamento read_termini(const Json& j, const std::string& where) {
    const Obj o(j, where);
    TerminiPagamento t;
    // Seeded with the text of the start value, so an absent key passes through the same conversion
    // as a written one and gives that value back.
    std::string modo(to_text(t.modo));
    o.get("modo", modo);
    const auto m = modo_pagamento_from_text(modo);
    if (!m) o.fail("modo", "atteso Bonifico, Contanti, Carta o RiBa");
    t.modo = *m;
    o.get("giorni", t.giorni);
    if (t.giorni > 999) o.fail("giorni", "da 0 a 999");
    o.get("fine_mese", t.fine_mese);
    return t;
}

OJson negozio_json(const DatiNegozio& d) {
    OJson j = OJson::object();
    j["denominazione"] = d.denominazione;
    j["nome"] = d.nome;
    j["cognome"] = d.cognome;
    j["partita_iva"] = d.partita_iva;
    j["codice_fiscale"] = d.codice_fiscale;
    j["regime_fiscale"] = d.regime_fiscale;
    j["sede"] = sede_json(d.sede);
    j["rea_ufficio"] = d.rea_ufficio;
    j["rea_numero"] = d.rea_numero;
    j["rea_socio_unico"] = d.rea_socio_unico;
    j["rea_in_liquidazione"] = d.rea_in_liquidazione;
    j["telefono"] = d.telefono;
    j["email"] = d.email;
    j["iban"] = d.iban;
    j["pagamento"] = termini_json(d.pagamento);
    j["bollo_a_carico_cliente"] = d.bollo_a_carico_cliente;
    j["formato_numero"] = d.formato_numero;
    j["cartella"] = d.cartella;
    return j;
}
// Used for the shop in fatturazione.json and for the cedente copied into each invoice, so a change
// of key here touches both kinds of file.
DatiNegozio read_negozio(const Json& j, const std::string& where) {
    const Obj o(j, where);
    DatiNegozio d;
    o.get("denominazione", d.denominazione);
    o.get("nome", d.nome);
    o.get("cognome", d.cognome);
    o.get("partita_iva", d.partita_iva);
    o.get("codice_fiscale", d.codice_fiscale);
    o.get("regime_fiscale", d.regime_fiscale);
    if (const Json* v = o.find("sede")) d.sede = read_sede(*v, o.child("sede"));
    o.get("rea_ufficio", d.rea_ufficio);
    o.get("rea_numero", d.rea_numero);
    o.get("rea_socio_unico", d.rea_socio_unico);
    o.get("rea_in_liquidazione", d.rea_in_liquidazione);
    o.get("telefono", d.telefono);
    o.get("email", d.email);
    o.get("iban", d.iban);
    if (const Json* v = o.find("pagamento")) d.pagamento = read_termini(*v, o.child("pagamento"));
    o.get("bollo_a_carico_cliente", d.bollo_a_carico_cliente);
    o.get("formato_numero", d.formato_numero);
    o.get("cartella", d.cartella);
    return d;
}

OJson cliente_json(const DatiCliente& d) {
    OJson j = OJson::object();
    j["id"] = d.id;
    j["tipo"] = std::string(to_text(d.tipo));
    j["denominazione"] = d.denominazione;
    j["nome"] = d.nome;
    j["cognome"] = d.cognome;
    j["paese_iva"] = d.paese_iva;
    j["partita_iva"] = d.partita_iva;
    j["codice_fiscale"] = d.codice_fiscale;
    j["codice_destinatario"] = d.codice_destinatario;
    j["pec"] = d.pec;
    j["codice_ufficio"] = d.codice_ufficio;
    j["sede"] = sede_json(d.sede);
    j["esportatore_abituale"] = d.esportatore_abituale;
    j["dichiarazione_numero"] = d.dichiarazione_numero;
    j["dichiarazione_data"] = d.dichiarazione_data;
    j["split_payment"] = d.split_payment;
    return j;
}
DatiCliente read_cliente(const Json& j, const std::string& where) {
    const Obj o(j, where);
    DatiCliente d;
    o.get("id", d.id);
    std::string tipo(to_text(d.tipo));
    o.get("tipo", tipo);
    const auto t = tipo_cliente_from_text(tipo);
    if (!t) o.fail("tipo", "atteso Azienda, Privato, PubblicaAmministrazione o Estero");
    d.tipo = *t;
    o.get("denominazione", d.denominazione);
    o.get("nome", d.nome);
    o.get("cognome", d.cognome);
    o.get("paese_iva", d.paese_iva);
    o.get("partita_iva", d.partita_iva);
    o.get("codice_fiscale", d.codice_fiscale);
    o.get("codice_destinatario", d.codice_destinatario);
    o.get("pec", d.pec);
    o.get("codice_ufficio", d.codice_ufficio);
    if (const Json* v = o.find("sede")) d.sede = read_sede(*v, o.child("sede"));
    o.get("esportatore_abituale", d.esportatore_abituale);
    o.get("dichiarazione_numero", d.dichiarazione_numero);
    o.get("dichiarazione_data", d.dichiarazione_data);
    o.get("split_payment", d.split_payment);
    return d;
}

OJson riga_json(const RigaFattura& r) {
    OJson j = OJson::object();
    j["descrizione"] = r.descrizione;
    j["quantita"] = r.quantita;
    j["prezzo_unitario_centesimi"] = r.prezzo_unitario;
    // Written as text such as "22.00", the only form read_rate takes back; a JSON number here
    // would make the file unreadable.
    j["aliquota"] = rate_text(r.aliquota);
    j["natura"] = r.natura;
    j["riferimento_normativo"] = r.riferimento_normativo;
    j["rimborso_bollo"] = r.rimborso_bollo;
    j["preventivo"] = r.preventivo;
    return j;
}
RigaFattura read_riga(const Json& j, const std::string& where) {
    const Obj o(j, where);
    RigaFattura r;
    o.get("descrizione", r.descrizione);
    o.get("quantita", r.quantita);
    o.get("prezzo_unitario_centesimi", r.prezzo_unitario);
    // Looked up first because read_rate refuses a missing key; a line without a rate keeps the
    // start value of the field.
    if (o.find("aliquota")) r.aliquota = read_rate(o, "aliquota");
    o.get("natura", r.natura);
    o.get("riferimento_normativo", r.riferimento_normativo);
    o.get("rimborso_bollo", r.rimborso_bollo);
    o.get("preventivo", r.preventivo);
    return r;
}

OJson riepilogo_json(const RiepilogoIva& g) {
    OJson j = OJson::object();
    j["aliquota"] = rate_text(g.aliquota);
    j["natura"] = g.natura;
    j["riferimento_normativo"] = g.riferimento_normativo;
    j["imponibile_centesimi"] = g.imponibile;
    j["imposta_centesimi"] = g.imposta;
    // The field is a single char, written as a text of one letter.
    j["esigibilita"] = std::string(1, g.esigibilita);
    return j;
}
RiepilogoIva read_riepilogo(const Json& j, const std::string& where) {
    const Obj o(j, where);
    RiepilogoIva g;
    if (o.find("aliquota")) g.aliquota = read_rate(o, "aliquota");
    o.get("natura", g.natura);
    o.get("riferimento_normativo", g.riferimento_normativo);
    o.get("imponibile_centesimi", g.imponibile);
    o.get("imposta_centesimi", g.imposta);
    // An absent key counts as "I". The test below lets only three texts of one letter through, so
    // e[0] exists and is the whole value.
    std::string e = "I";
    o.get("esigibilita", e);
    if (e != "I" && e != "S" && e != "D") o.fail("esigibilita", "atteso I, S o D");
    g.esigibilita = e[0];
    return g;
}

// Reads a list through reader, which gets each element and its path. The index counts from zero: a
// bad quantity in the third line is reported as "campo 'righe[2].quantita'". An absent key gives
// an empty list, but a key that holds something else, null included, is refused.
template <class T, class F>
std::vector<T> read_array(const Obj& o, const char* key, F&& reader) {
    std::vector<T> out;
    const Json* v = o.find(key);
    if (!v) return out;
    if (!v->is_array()) o.fail(key, "attesa una lista");
    for (std::size_t i = 0; i < v->size(); ++i)
        out.push_back(reader((*v)[i], fmt::format("{}[{}]", o.child(key), i)));
    return out;
}

}  // namespace

std::string invoice_to_json(const Fattura& f) {
    OJson j = OJson::object();
    j["tipo"] = std::string(codice_td(f.tipo));
    j["numero"] = f.numero;
    j["data"] = f.data;
    j["anno"] = f.anno;
    j["sequenza"] = f.sequenza;
    j["progressivo_invio"] = f.progressivo_invio;
    j["cedente"] = negozio_json(f.cedente);
    j["cessionario"] = cliente_json(f.cessionario);
    j["nome_cliente"] = f.nome_cliente;
    j["preventivi"] = f.preventivi;
    // Started as an array so that an invoice without lines writes an empty list. A default JSON
    // value would be written as null, which read_array refuses.
    OJson righe = OJson::array();
    for (const RigaFattura& r : f.righe) righe.push_back(riga_json(r));
    j["righe"] = std::move(righe);
    j["pagamento"] = termini_json(f.pagamento);
    j["bollo_virtuale"] = f.bollo_virtuale;
    j["collegata_numero"] = f.collegata_numero;
    j["collegata_data"] = f.collegata_data;
    j["causale"] = f.causale;
    OJson riepilogo = OJson::array();
    for (const RiepilogoIva& g : f.riepilogo) riepilogo.push_back(riepilogo_json(g));
    // Summary and total are stored next to the lines, and invoice_from_json takes them as they
    // stand, with no sum of righe to compare them against.
    j["riepilogo"] = std::move(riepilogo);
    j["totale_centesimi"] = f.totale;
    return dump(j);
}

std::expected<Fattura, std::string> invoice_from_json(std::string_view text) {
    return read_text<Fattura>(text, [](const Json& j) {
        const Obj o(j, "");
        Fattura f;
        // Same seeding as in read_termini: without the key the document type stays at the start
        // value of Fattura.
        std::string tipo(codice_td(f.tipo));
        o.get("tipo", tipo);
        const auto t = tipo_documento_from_code(tipo);
        if (!t) o.fail("tipo", "atteso TD01 o TD04");
        f.tipo = *t;
        o.get("numero", f.numero);
        o.get("data", f.data);
        o.get("anno", f.anno);
        o.get("sequenza", f.sequenza);
        o.get("progressivo_invio", f.progressivo_invio);
        if (const Json* v = o.find("cedente")) f.cedente = read_negozio(*v, "cedente");
        if (const Json* v = o.find("cessionario")) f.cessionario = read_cliente(*v, "cessionario");
        o.get("nome_cliente", f.nome_cliente);
        f.preventivi = read_array<std::string>(o, "preventivi", [](const Json& v, const std::string& where) {
            if (!v.is_string()) throw Bad{fmt::format("campo '{}': atteso un testo", where)};
            return v.get<std::string>();
        });
        f.righe = read_array<RigaFattura>(o, "righe", read_riga);
        if (const Json* v = o.find("pagamento")) f.pagamento = read_termini(*v, "pagamento");
        o.get("bollo_virtuale", f.bollo_virtuale);
        o.get("collegata_numero", f.collegata_numero);
        o.get("collegata_data", f.collegata_data);
        o.get("causale", f.causale);
        f.riepilogo = read_array<RiepilogoIva>(o, "riepilogo", read_riepilogo);
        o.get("totale_centesimi", f.totale);
        return f;
    });
}

std::string fatturazione_to_json(const FileFatturazione& f) {
    OJson j = OJson::object();
    j["negozio"] = negozio_json(f.negozio);
    OJson n = OJson::object();
    // JSON keys are text, so the year is converted; the map is sorted by year, and so is the
    // written object.
    for (const auto& [year, last] : f.numerazione) n[std::to_string(year)] = last;
    j["numerazione"] = std::move(n);
    return dump(j);
}

std::expected<FileFatturazione, std::string> fatturazione_from_json(std::string_view text) {
    return read_text<FileFatturazione>(text, [](const Json& j) {
        const Obj o(j, "");
        FileFatturazione f;
        if (const Json* v = o.find("negozio")) f.negozio = read_negozio(*v, "negozio");
        if (const Json* v = o.find("numerazione")) {
            const Obj n(*v, "numerazione");
            for (const auto& [key, value] : v->items()) {
                // A year as the file writes it: four digits, none of them a leading zero.
                const bool year_ok = key.size() == 4 && key[0] != '0' &&
                                     key.find_first_not_of("0123456789") == std::string::npos;
                if (!year_ok) n.fail(key.c_str(), "atteso un anno di 4 cifre");
                // Fresh for each year, so the number of one year cannot carry over into the next.
                std::uint32_t last = 0;
                n.get(key.c_str(), last);
                f.numerazione[static_cast<std::uint32_t>(std::stoul(key))] = last;
            }
        }
        return f;
    });
}

std::string clienti_fiscali_to_json(const ClientiFiscali& c) {
    OJson j = OJson::array();
    for (const auto& [id, d] : c) {
        // Works on a copy because the map key is the authority for the id: whatever d.id holds,
        // the file gets the key, and the reader builds its map from that.
        DatiCliente one = d;
        one.id = id;
        j.push_back(cliente_json(one));
    }
    return dump(j);
}

// Turns the list back into a map keyed by the id inside each record. Two records that both lack an
// id take the same start value, so the second is refused as repeated.
std::expected<ClientiFiscali, std::string> clienti_fiscali_from_json(std::string_view text) {
    return read_text<ClientiFiscali>(text, [](const Json& j) {
        if (!j.is_array()) throw Bad{"file: attesa una lista di clienti"};
        ClientiFiscali out;
        for (std::size_t i = 0; i < j.size(); ++i) {
            DatiCliente d = read_cliente(j[i], fmt::format("[{}]", i));
            // Refused rather than overwritten: assigning to an existing key would silently lose
            // the earlier customer's data.
            if (out.contains(d.id)) throw Bad{fmt::format("[{}]: il cliente {} è ripetuto", i, d.id)};
            out[d.id] = std::move(d);
        }
        return out;
    });
}

std::string incassi_to_json(const Incassi& i) {
    // An explicit object, so that no payments at all are written as an empty object; the reader
    // refuses null.
    OJson j = OJson::object();
    for (const auto& [id, day] : i) j[id] = day;
    return dump(j);
}

std::expected<Incassi, std::string> incassi_from_json(std::string_view text) {
    return read_text<Incassi>(text, [](const Json& j) {
        if (!j.is_object()) throw Bad{"file: atteso un oggetto"};
        Incassi out;
        for (const auto& [id, day] : j.items()) {
            // The kind is tested first, since get on a value that is not text would throw the
            // library's own exception and lose the name of the key. The date is parsed only to
            // check it; the text itself is stored.
            if (!day.is_string() || !parse_iso_date(day.get<std::string>()))
                throw Bad{fmt::format("campo '{}': attesa una data AAAA-MM-GG", id)};
            out[id] = day.get<std::string>();
        }
        return out;
    });
}

}  // namespace tavolinex::invoicing
