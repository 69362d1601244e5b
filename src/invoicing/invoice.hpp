#pragma once
// The invoice (and credit note) record in whole cents, and the pure work on it: a draft
// from accepted quotes priced exactly as the quotes were, the stamp duty, the VAT summary,
// the checks the exchange system makes, the register with due dates and payments, what is
// still to be invoiced, and the register as CSV for the accountant.

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "costing/preventivo.hpp"
#include "invoicing/fiscal_data.hpp"

namespace tavolinex::invoicing {

using Cents = std::int64_t;
// A VAT rate in hundredths of a percent: 2200 is 22 %.
using Aliquota = std::int32_t;

// The stamp duty on an invoice without VAT, due above this amount.
inline constexpr Cents kSogliaBollo = 7747;
inline constexpr Cents kImportoBollo = 200;

enum class TipoDocumento { Fattura, NotaDiCredito };
std::string_view codice_td(TipoDocumento t);  // "TD01", "TD04"
std::optional<TipoDocumento> tipo_documento_from_code(std::string_view code);
std::string_view etichetta(TipoDocumento t);  // "Fattura", "Nota di credito"

struct RigaFattura {
    std::string descrizione;
    std::int64_t quantita = 1;  // whole pieces
    Cents prezzo_unitario = 0;
    Aliquota aliquota = 2200;
    std::string natura;                 // 0 % lines only: N2.2, N3.5, N4 ...
    std::string riferimento_normativo;  // the rule that makes a 0 % line so
    bool rimborso_bollo = false;        // the stamp duty charged on to the customer
    std::string preventivo;             // the quote the line came from; empty for one typed
    bool operator==(const RigaFattura&) const = default;
};
Cents totale_riga(const RigaFattura& r);

// One line of the VAT summary: one rate (with its Natura at 0 %).
struct RiepilogoIva {
    Aliquota aliquota = 0;
    std::string natura;
    std::string riferimento_normativo;
    Cents imponibile = 0;
    Cents imposta = 0;
    char esigibilita = 'I';  // 'S': split payment, the public body pays the VAT
    bool operator==(const RiepilogoIva&) const = default;
};

struct Fattura {
    TipoDocumento tipo = TipoDocumento::Fattura;
    std::string numero;  // empty while a draft
    std::string data;    // "%Y-%m-%d"; empty while a draft
    std::uint32_t anno = 0;
    std::uint32_t sequenza = 0;      // place in the year's series, from 1
    std::string progressivo_invio;   // 5 letters or digits of the XML file name
    DatiNegozio cedente;             // the shop as it was when the invoice was issued
    DatiCliente cessionario;
    std::string nome_cliente;        // the customer book's name
    std::vector<std::string> preventivi;
    std::vector<RigaFattura> righe;
    TerminiPagamento pagamento;
    bool bollo_virtuale = false;
    std::string collegata_numero;  // a credit note: the invoice it corrects
    std::string collegata_data;
    std::string causale;
    // Frozen at issue, so that a changed file is noticed: the summary and the total.
    std::vector<RiepilogoIva> riepilogo;
    Cents totale = 0;
    bool operator==(const Fattura&) const = default;
};

bool is_issued(const Fattura& f);
// "2026/00012": the key of an issued invoice in the payments file.
std::string invoice_id(const Fattura& f);
// The customer as the invoice names it: denominazione, else nome and cognome, else the book's.
std::string customer_name(const Fattura& f);
// "FPA12" for a public body, "FPR12" for everyone else.
std::string_view formato_trasmissione(const Fattura& f);

// The VAT of a rate's taxable amount, rounded as the quote is (so an invoice of one quote
// has the quote's VAT to the cent).
Cents imposta_per(Cents imponibile, Aliquota aliquota);

struct Riepilogo {
    std::vector<RiepilogoIva> righe;  // by rate, in the order the lines first use it
    Cents imponibile = 0;
    Cents imposta = 0;
    Cents totale = 0;           // ImportoTotaleDocumento
    Cents soggetto_bollo = 0;   // lines without VAT on which the stamp duty counts
    bool bollo_dovuto = false;  // above kSogliaBollo
    Cents importo_bollo = 0;    // kImportoBollo when the invoice carries it
    Cents da_pagare = 0;        // what the customer pays (without the VAT of a split payment)
};
Riepilogo summary(const Fattura& f);

// The Natura and legal reference a 0 % line takes for this shop and customer (forfettario,
// esportatore abituale); nothing when the lines keep the quotes' VAT.
struct NaturaRiga {
    std::string natura;
    std::string riferimento;
};
std::optional<NaturaRiga> default_natura(const DatiNegozio& shop, const DatiCliente& customer);
// The reference of a Natura chosen by hand, as a starting text.
std::string default_riferimento(std::string_view natura, const DatiCliente& customer);

// A draft invoice from accepted quotes of one customer: one line per embroidery line
// (quantity and price per piece), digitizing, garments, the order fee and the minimum
// top-up, exactly as compute_quote priced them; the quotes' VAT rate unless the shop or the
// customer makes the lines 0 %. Refused (Italian message) for no quote, a quote that is not
// accepted, quotes of different customers, or a VAT rate the invoice cannot carry.
[[nodiscard]] std::expected<Fattura, std::string> draft_from_quotes(std::span<const Preventivo> quotes,
                                                                    const DatiNegozio& shop,
                                                                    const DatiCliente& customer);

// A line the shop adds by hand: one piece at the rate (and Natura) of the invoice's first
// line, or the shop's and customer's 0 % rule, or 22 %.
RigaFattura new_line(const Fattura& f);

// Sets the stamp duty as the lines ask and adds or removes the line that charges it to the
// customer (when the shop wants that). Call after every change of lines or rates.
void apply_stamp_duty(Fattura& f);

// A credit note (TD04) for the whole of an issued invoice, to be issued like an invoice;
// its lines may be edited down to the part being corrected.
[[nodiscard]] std::expected<Fattura, std::string> credit_note(const Fattura& issued);

// Numbering: "{numero}/{anno}" filled in; the progressive of the XML file name.
std::string format_number(std::string_view formato, std::uint32_t sequenza, std::uint32_t anno);
std::expected<std::string, std::string> progressivo_for(std::uint32_t anno, std::uint32_t sequenza);
// Gives the draft its number and date and freezes its summary; the store calls it under its lock.
void stamp_issue(Fattura& f, std::uint32_t sequenza, std::string_view data_iso);

// What the exchange system would refuse, and what this program refuses besides; empty
// when the invoice may be written. Each names its field in Italian.
std::vector<Problema> check_invoice(const Fattura& f);

// The register: one row per issued document.
struct RigaRegistro {
    const Fattura* fattura = nullptr;
    std::string id;
    Cents imponibile = 0;  // negative for a credit note
    Cents imposta = 0;
    Cents totale = 0;
    std::string scadenza;
    std::string incassata_il;  // empty: not paid
    bool scaduta = false;      // past its due date and not paid
};
struct FiltroRegistro {
    std::optional<std::uint32_t> anno;
    std::optional<std::uint64_t> cliente;
    bool solo_da_incassare = false;
};
using Incassi = std::map<std::string, std::string>;  // invoice id -> day paid
std::vector<RigaRegistro> register_rows(std::span<const Fattura> invoices, const Incassi& paid, std::string_view today,
                                        const FiltroRegistro& filter = {});
struct TotaliPeriodo {
    std::uint32_t anno = 0;
    std::uint32_t mese = 0;  // 0: the whole year
    Cents imponibile = 0;
    Cents imposta = 0;
    Cents totale = 0;
    std::size_t documenti = 0;
};
// Totals per month, then one row per year (mese 0), oldest first.
std::vector<TotaliPeriodo> register_totals(std::span<const RigaRegistro> rows);

// Every accepted quote that no invoice carries, oldest first, with its total and whether
// production delivered it.
struct DaFatturare {
    const Preventivo* preventivo = nullptr;
    Cents totale = 0;
    bool consegnato = false;
};
std::vector<DaFatturare> to_be_invoiced(std::span<const Preventivo> quotes, std::span<const std::string> delivered,
                                        std::span<const Fattura> invoices);

// The register for the accountant: one row per document and VAT rate, semicolons, decimal
// comma, texts quoted where they need it, UTF-8 with a byte-order mark and CRLF line ends.
std::string register_csv(std::span<const Fattura> invoices, const Incassi& paid);

// "1.234,56" for display, "1234.56" for the XML, "1234,56" for the CSV.
std::string euro_text(Cents c);
std::string xml_amount(Cents c);
std::string csv_amount(Cents c);
std::string rate_text(Aliquota a);  // "22.00"
std::string rate_display(Aliquota a);  // "22%", "4,5%"

}  // namespace tavolinex::invoicing
