#pragma once
// The fiscal data an electronic invoice needs: the shop's (cedente) and each customer's
// (cessionario), the code lists of the invoice format they use, and the named checks of
// what the shop types, each giving the Italian sentence that says what is wrong.

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tavolinex::invoicing {

// An address in the parts the invoice asks for.
struct Sede {
    std::string indirizzo;
    std::string numero_civico;
    std::string cap;
    std::string comune;
    std::string provincia;  // two letters; empty abroad
    std::string nazione = "IT";
    bool operator==(const Sede&) const = default;
};

// A code of a list of the format with its Italian description.
struct Codice {
    std::string_view codice;
    std::string_view descrizione;
};
// Every RegimeFiscale of the format, RF01 first.
std::span<const Codice> regimi_fiscali();
// Every Natura of a 0 % line that this program offers (the ones still valid).
std::span<const Codice> nature_iva();
// The description of a code of either list; empty for an unknown code.
std::string_view descrizione_regime(std::string_view codice);
std::string_view descrizione_natura(std::string_view codice);

inline constexpr std::string_view kRegimeOrdinario = "RF01";
inline constexpr std::string_view kRegimeForfettario = "RF19";

// How the customer pays, and when.
enum class ModoPagamento { Bonifico, Contanti, Carta, RiBa };
std::string_view to_text(ModoPagamento m);          // "Bonifico", "Contanti", "Carta", "RiBa"
std::optional<ModoPagamento> modo_pagamento_from_text(std::string_view text);
std::string_view codice_mp(ModoPagamento m);        // MP05, MP01, MP08, MP12
std::string_view descrizione_modo(ModoPagamento m); // "bonifico bancario", ...

struct TerminiPagamento {
    ModoPagamento modo = ModoPagamento::Bonifico;
    std::uint32_t giorni = 0;  // 0: at sight of the invoice
    bool fine_mese = false;    // the due date moves to the end of its month
    bool operator==(const TerminiPagamento&) const = default;
};
// "Bonifico bancario a 30 giorni fine mese", "Contanti a vista".
std::string descrizione_termini(const TerminiPagamento& t);
// The due date of an invoice dated `data_iso`; empty when the date is no date.
std::string scadenza(const TerminiPagamento& t, std::string_view data_iso);

// The shop's fiscal data, kept with the numbering state in fatturazione.json.
struct DatiNegozio {
    std::string denominazione;  // a company; else nome and cognome of the owner
    std::string nome;
    std::string cognome;
    std::string partita_iva;     // 11 digits
    std::string codice_fiscale;  // 16 characters, or the 11 digits of a company
    std::string regime_fiscale = std::string(kRegimeOrdinario);
    Sede sede;
    // Registro delle imprese (optional): province of the office and number.
    std::string rea_ufficio;
    std::string rea_numero;
    std::string rea_socio_unico;                // "", "SU" or "SM"
    bool rea_in_liquidazione = false;
    std::string telefono;
    std::string email;
    std::string iban;
    TerminiPagamento pagamento;
    // The stamp duty of an invoice without VAT is charged to the customer as a line.
    bool bollo_a_carico_cliente = true;
    std::string formato_numero = "{numero}/{anno}";
    std::string cartella;  // where the XML and PDF go; empty: "FATTURE" in the data folder
    bool operator==(const DatiNegozio&) const = default;
};

enum class TipoCliente { Azienda, Privato, PubblicaAmministrazione, Estero };
std::string_view to_text(TipoCliente t);  // "Azienda", "Privato", "PubblicaAmministrazione", "Estero"
std::optional<TipoCliente> tipo_cliente_from_text(std::string_view text);
std::string_view etichetta(TipoCliente t);  // "Azienda", "Privato", "Pubblica amministrazione", "Estero"

// One customer's fiscal data, kept by the customer book's id in clienti_fiscali.json.
struct DatiCliente {
    std::uint64_t id = 0;
    TipoCliente tipo = TipoCliente::Azienda;
    std::string denominazione;  // empty: the book's name is used
    std::string nome;           // a private person: nome and cognome
    std::string cognome;
    std::string paese_iva = "IT";  // the country of the VAT number (abroad: its own)
    std::string partita_iva;
    std::string codice_fiscale;
    std::string codice_destinatario;  // 7 characters; "0000000" with a PEC; "XXXXXXX" abroad
    std::string pec;
    std::string codice_ufficio;  // public body: codice univoco ufficio, 6 characters
    Sede sede;
    bool esportatore_abituale = false;
    std::string dichiarazione_numero;  // protocol of the dichiarazione d'intento
    std::string dichiarazione_data;    // "%Y-%m-%d"
    bool split_payment = false;
    bool operator==(const DatiCliente&) const = default;
};

// A stored date exactly as "YYYY-MM-DD" (the invoice's form); nothing for anything else.
std::optional<std::chrono::year_month_day> parse_iso_date(std::string_view iso);
std::string iso_text(std::chrono::year_month_day d);

// The named checks: nothing when the value is right, else the Italian sentence.
std::optional<std::string> check_partita_iva(std::string_view piva);
std::optional<std::string> check_codice_fiscale(std::string_view cf);
std::optional<std::string> check_cap(std::string_view cap);
std::optional<std::string> check_provincia(std::string_view provincia);
std::optional<std::string> check_iban(std::string_view iban);
std::optional<std::string> check_codice_destinatario(std::string_view codice, std::string_view pec, TipoCliente tipo);
std::optional<std::string> check_codice_ufficio(std::string_view codice);
std::optional<std::string> check_pec(std::string_view pec);
std::optional<std::string> check_formato_numero(std::string_view formato);

// One problem of a record, with the field it belongs to (the screens show it beside it).
struct Problema {
    std::string campo;  // "P.IVA", "CAP", ...
    std::string messaggio;
};
// Every problem of the shop's data and of a customer's, in the order of the fields.
std::vector<Problema> check_negozio(const DatiNegozio& d);
std::vector<Problema> check_cliente(const DatiCliente& d);

}  // namespace tavolinex::invoicing
