// The shop's and the customers' fiscal data as the screens edit them: filled from what the
// shop typed elsewhere, normalised, checked field by field and saved into the invoicing files.

#include "ui/screens/fiscal_data.hpp"

#include <algorithm>
#include <cctype>
#include <optional>
#include <utility>

#include <fmt/format.h>

#include "costing/listino.hpp"
#include "invoicing/invoice.hpp"
#include "storage/invoicing/invoice_store.hpp"
#include "ui/state/status.hpp"
#include "util/dates.hpp"
#include "util/text.hpp"

namespace tavolinex {

using invoicing::DatiCliente;
using invoicing::DatiNegozio;
using invoicing::Problema;
using invoicing::Sede;
using invoicing::TipoCliente;

namespace {

// Compares plain character ranges, so any char value is allowed, including the negative bytes of
// UTF-8 text that std::isdigit must not be given without a cast.
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
// An empty text is not "all digits", so a missing code fails here without a separate check by the
// callers.
bool all_digits(std::string_view t) {
    return !t.empty() && std::all_of(t.begin(), t.end(), is_digit);
}

// A code as the checks take it: capitals, no blanks anywhere.
std::string code(std::string_view typed) {
    std::string out;
    for (char c : to_upper(typed))
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') out += c;
    return out;
}
// An Italian VAT number: also without the "IT" some write before it.
std::string italian_vat(std::string_view typed) {
    std::string c = code(typed);
    // The prefix goes only when exactly 11 digits follow it: "it 0123 4567 890" becomes
    // "IT01234567890" (13 characters) and then "01234567890". Any other code that happens to begin
    // with IT stays whole, which lets fiscal_from_card pass a codice fiscale through here too.
    if (c.size() == 13 && c.starts_with("IT") && all_digits(std::string_view(c).substr(2))) c.erase(0, 2);
    return c;
}
std::string trimmed(std::string_view t) {
    return std::string(trim(t));
}

// The pieces of an address text: its lines, each cut at commas and at " - ".
std::vector<std::string> address_pieces(std::string_view text) {
    std::string t(text);
    // The blanks around the dash are part of the separator, so a number range such as "12-14" is
    // not cut in two.
    replace_all(t, " - ", "\n");
    replace_all(t, ",", "\n");
    std::vector<std::string> pieces;
    std::size_t begin = 0;
    // Runs one step past the last character, so the final piece is closed although no line break
    // follows it. Empty pieces, as from ",," or a blank line, are dropped.
    for (std::size_t i = 0; i <= t.size(); ++i) {
        if (i < t.size() && t[i] != '\n') continue;
        const std::string piece = trimmed(std::string_view(t).substr(begin, i - begin));
        if (!piece.empty()) pieces.push_back(piece);
        begin = i + 1;
    }
    return pieces;
}

// "38122 Trento (TN)" or "38122 Trento TN": the CAP, the town and its province.
bool read_town(std::string_view piece, Sede& out) {
    // The length test comes first because piece[5] and substr(6) rely on it. The shortest text
    // accepted is five digits, a blank and one character.
    if (piece.size() < 7 || !all_digits(piece.substr(0, 5)) || piece[5] != ' ') return false;
    std::string town = trimmed(piece.substr(6));
    std::string provincia;
    // For "Trento (TN)", 11 characters, the bracket is expected at index 7, the province is the
    // two characters at index 8, and the town is what stands before index 7.
    if (town.size() >= 4 && town.back() == ')' && town[town.size() - 4] == '(') {
        provincia = town.substr(town.size() - 3, 2);
        town = trimmed(std::string_view(town).substr(0, town.size() - 4));
    } else if (town.size() >= 4 && town[town.size() - 3] == ' ' && std::isupper(static_cast<unsigned char>(town.back())) &&
               std::isupper(static_cast<unsigned char>(town[town.size() - 2]))) {
        provincia = town.substr(town.size() - 2);
        town = trimmed(std::string_view(town).substr(0, town.size() - 3));
    }
    // The Sede is written only below this line, so a piece that is refused leaves it as it was and
    // the caller can still try the piece as a street.
    if (town.empty()) return false;
    out.cap = std::string(piece.substr(0, 5));
    out.comune = town;
    out.provincia = code(provincia);
    return true;
}

// Not a street: a telephone, a web or mail address.
bool is_contact(std::string_view piece) {
    // The digit test works on the text without its blanks, so "0461 123456" counts as a telephone.
    // It needs at least six digits, which keeps a bare house number or a five-digit CAP out of it.
    const std::string lower = to_lower(piece);
    return piece.find('@') != std::string_view::npos || lower.starts_with("tel") || lower.starts_with("www") ||
           lower.starts_with("cell") || lower.starts_with("fax") || lower.starts_with("p.iva") ||
           lower.starts_with("p. iva") || lower.starts_with("c.f") || (all_digits(code(piece)) && code(piece).size() >= 6);
}

// A house number: digits first, then at most a few letters or "/..." ("12", "12/A", "7b").
bool is_house_number(std::string_view t) {
    // Only the first character has to be a digit; the limit of 8 characters and the ban on blanks
    // keep longer texts from passing as a number.
    return !t.empty() && is_digit(t[0]) && t.size() <= 8 && t.find(' ') == std::string_view::npos;
}

// "Via Roma 12": the street and its number.
void read_street(std::string_view piece, Sede& out) {
    // Only the last word can be the number: "Via Roma 12" splits into "Via Roma" and "12", while
    // "Via 4 Novembre" stays whole because its last word does not begin with a digit.
    const std::size_t last = piece.rfind(' ');
    if (last != std::string_view::npos && is_house_number(piece.substr(last + 1))) {
        out.indirizzo = trimmed(piece.substr(0, last));
        out.numero_civico = std::string(piece.substr(last + 1));
    } else {
        out.indirizzo = std::string(piece);
    }
}

// The shop's fiscal data filled from the company header where they are empty.
void prefill_from_header(DatiNegozio& d, const Ditta& ditta) {
    if (is_starting_ditta(ditta)) return;
    // The company name is used only when all three name fields are blank, so a shop entered under
    // a person's name does not get a denominazione as well.
    if (trim(d.denominazione).empty() && trim(d.nome).empty() && trim(d.cognome).empty())
        d.denominazione = trimmed(ditta.nome);
    // The footer is searched before the header lines; the lines count only when the footer gives
    // no number.
    if (d.partita_iva.empty()) {
        d.partita_iva = partita_iva_in(ditta.piede);
        if (d.partita_iva.empty()) d.partita_iva = partita_iva_in(ditta.righe);
    }
    // The address is taken as a whole or not at all: one part that differs from the default keeps
    // the header's address out, so two addresses are not mixed.
    if (d.sede == Sede{}) d.sede = sede_from_address(ditta.righe);
}

// Shown only once a save was tried: the message of a field the user has not filled in yet.
template <typename ValueOf>
std::vector<Problema> shown_notes(std::vector<Problema> all, bool tried, ValueOf value_of) {
    // After a refused save everything is shown. Before that, a note is dropped only if value_of
    // knows its field and the field is blank; for a field it does not know it returns nullopt and
    // the note stays.
    if (tried) return all;
    std::erase_if(all, [&](const Problema& p) {
        const std::optional<std::string> v = value_of(p.campo);
        return v && trim(*v).empty();
    });
    return all;
}

std::string refusal_text(std::string_view what, const std::vector<Problema>& problems) {
    // The list must not be empty, since front() is read at once. Both callers get here only after
    // testing that.
    const Problema& first = problems.front();
    if (problems.size() == 1) return fmt::format("{} {}: {}", what, first.campo, first.messaggio);
    return fmt::format("{} {} campi da correggere, segnati in rosso. {}: {}", what, problems.size(), first.campo,
                       first.messaggio);
}

// What the card tells of the customer's fiscal data: the address in parts, the P.IVA or the
// codice fiscale (a private person's).
DatiCliente fiscal_from_card(const Cliente& card) {
    DatiCliente d;
    d.sede = sede_from_address(card.indirizzo);
    // The card has one field for both codes, so the length decides: 11 digits are a P.IVA, 16
    // characters a codice fiscale, which also makes the customer a private person. Anything else
    // fills neither.
    const std::string id = italian_vat(card.piva_cf);
    if (id.size() == 11 && all_digits(id)) d.partita_iva = id;
    if (id.size() == 16) {
        d.codice_fiscale = id;
        d.tipo = TipoCliente::Privato;
    }
    return d;
}

// The parts of the form the user did not touch take the card's.
void follow_card(FiscalForms& f, const DatiCliente& from_card) {
    // customer_shown is the baseline: a part equal to it has not been touched by the user. Both
    // sides take the new value together, so the part goes on following the card and
    // save_card_fiscal does not take it for a change.
    const auto follow = [](auto& typed, auto& shown, const auto& value) {
        if (typed == shown) typed = shown = value;
    };
    follow(f.customer.sede, f.customer_shown.sede, from_card.sede);
    follow(f.customer.partita_iva, f.customer_shown.partita_iva, from_card.partita_iva);
    follow(f.customer.codice_fiscale, f.customer_shown.codice_fiscale, from_card.codice_fiscale);
    // The kind goes through set_customer_kind on both copies because it changes other fields too;
    // setting it on one alone would make those fields look edited.
    if (f.customer.tipo == f.customer_shown.tipo && f.customer.tipo != from_card.tipo) {
        set_customer_kind(f.customer, from_card.tipo);
        set_customer_kind(f.customer_shown, from_card.tipo);
    }
}

}  // namespace

// ---- What the shop typed elsewhere ---------------------------------------------------------

Sede sede_from_address(std::string_view text) {
    Sede out;
    bool street = false;
    for (const std::string& piece : address_pieces(text)) {
        // The town is tried first, as "38122 Trento" would otherwise be taken for the street. Once
        // a CAP is found, the pieces after it are skipped, so the street has to come before the
        // town. "Via Roma 12, 38122 Trento (TN)" gives the street and number from the first piece
        // and the rest from the second.
        if (out.cap.empty() && read_town(piece, out)) continue;
        if (!out.cap.empty() || is_contact(piece)) continue;
        if (!street) {
            read_street(piece, out);
            street = true;
        } else if (out.numero_civico.empty() && is_house_number(piece)) {
            out.numero_civico = piece;  // "Via Roma, 12"
        }
    }
    return out;
}

std::string partita_iva_in(std::string_view text) {
    const std::string upper = to_upper(text);
    // The marks are tried in this order, not in the order of the text, and only the first place
    // where each one occurs is looked at.
    for (const std::string_view mark : {"P.IVA", "P. IVA", "PARTITA IVA"}) {
        const std::size_t at = upper.find(mark);
        if (at == std::string::npos) continue;
        std::string digits;
        std::size_t i = at + mark.size();
        while (i < upper.size() && (upper[i] == ' ' || upper[i] == ':' || upper[i] == '.')) ++i;
        if (upper.compare(i, 2, "IT") == 0) i += 2;
        while (i < upper.size() && is_digit(upper[i]) && digits.size() < 12) digits += upper[i++];
        if (digits.size() == 11) return digits;
    }
    return {};
}

DatiNegozio normalised(DatiNegozio d) {
    // These texts lose only their outer blanks, since blanks inside a name, a street or a folder
    // path belong to them. formato_numero is in neither list and stays as typed.
    for (std::string* t : {&d.denominazione, &d.nome, &d.cognome, &d.sede.indirizzo, &d.sede.numero_civico,
                           &d.sede.comune, &d.rea_numero, &d.telefono, &d.email, &d.cartella})
        *t = trimmed(*t);
    d.partita_iva = italian_vat(d.partita_iva);
    for (std::string* c : {&d.codice_fiscale, &d.sede.cap, &d.sede.provincia, &d.sede.nazione, &d.rea_ufficio, &d.iban})
        *c = code(*c);
    return d;
}

DatiCliente normalised(DatiCliente d) {
    for (std::string* t : {&d.denominazione, &d.nome, &d.cognome, &d.pec, &d.sede.indirizzo, &d.sede.numero_civico,
                           &d.sede.comune, &d.dichiarazione_numero, &d.dichiarazione_data})
        *t = trimmed(*t);
    d.paese_iva = code(d.paese_iva);
    // A foreign number keeps its leading letters; only the other kinds lose an "IT" before 11
    // digits.
    d.partita_iva = d.tipo == TipoCliente::Estero ? code(d.partita_iva) : italian_vat(d.partita_iva);
    for (std::string* c : {&d.codice_fiscale, &d.codice_destinatario, &d.codice_ufficio, &d.sede.cap,
                           &d.sede.provincia, &d.sede.nazione})
        *c = code(*c);
    return d;
}

// The pointer points into the vector passed in, so the vector must outlive it: do not pass a
// temporary and keep the result. If a field has several notes, the first one is returned.
const std::string* note_for(const std::vector<Problema>& notes, std::string_view campo) {
    for (const Problema& p : notes)
        if (p.campo == campo) return &p.messaggio;
    return nullptr;
}

// ---- The shop's section --------------------------------------------------------------------

void begin_shop_fiscal_edit(AppState& s) {
    FiscalForms& f = s.invoicing.forms;
    f.shop = s.invoicing.store.negozio;
    // Never saved: the section starts from what the shop wrote in the company header.
    if (f.shop == DatiNegozio{}) prefill_from_header(f.shop, s.store.settings.ditta);
    // The baseline is taken after the prefill, so values from the header do not count as a change
    // by the user.
    f.shop_shown = f.shop;
    f.shop_started = true;
    f.shop_save_tried = false;
}

void ensure_shop_fiscal_edit(AppState& s) {
    if (!s.invoicing.forms.shop_started) begin_shop_fiscal_edit(s);
}

std::vector<Problema> shop_fiscal_notes(const AppState& s) {
    const FiscalForms& f = s.invoicing.forms;
    const DatiNegozio d = normalised(f.shop);
    return shown_notes(invoicing::check_negozio(d), f.shop_save_tried,
                       [&](std::string_view campo) -> std::optional<std::string> {
                           // The three names are joined because filling in one of them is enough
                           // for the field to count as filled.
                           if (campo == "Denominazione") return d.denominazione + d.nome + d.cognome;
                           if (campo == "P.IVA") return d.partita_iva;
                           if (campo == "Indirizzo") return d.sede.indirizzo;
                           if (campo == "Comune") return d.sede.comune;
                           if (campo == "CAP") return d.sede.cap;
                           if (campo == "Provincia") return d.sede.provincia;
                           return std::nullopt;
                       });
}

bool save_shop_fiscal_edit(AppState& s) {
    FiscalForms& f = s.invoicing.forms;
    ensure_shop_fiscal_edit(s);
    const DatiNegozio d = normalised(f.shop);
    if (const auto problems = invoicing::check_negozio(d); !problems.empty()) {
        // From now on shop_fiscal_notes also shows the messages of empty fields, so the fields
        // counted in the status text can be found in the form.
        f.shop_save_tried = true;
        set_error(s, refusal_text("Dati fiscali non salvati.", problems));
        return false;
    }
    if (auto saved = invoicing::save_shop_fiscal_data(s.invoicing.store, d); !saved) {
        set_error(s, fmt::format("Dati fiscali non salvati: {}", saved.error()));
        return false;
    }
    // The form takes the normalised values that were written, so it shows what is stored and no
    // longer counts as changed.
    f.shop = f.shop_shown = d;
    f.shop_save_tried = false;
    set_info(s, "Dati fiscali salvati. Valgono per le nuove fatture.");
    add_status_note(s, s.invoicing.store.nota);
    return true;
}

bool shop_fiscal_can_save(const AppState& s) {
    // The second test is needed for data filled in from the header: they equal the baseline, yet
    // nothing has been saved, and without it they could not be saved unedited.
    return shop_fiscal_changed(s.invoicing.forms) || s.invoicing.store.negozio == DatiNegozio{};
}

std::string fiscal_folder_hint(const AppState& s) {
    return utf8_repair((s.invoicing.store.data_folder / invoicing::kOutputFolder).native());
}

std::string numbering_example(const AppState& s, std::uint32_t anno) {
    // Reads the pattern from the form, not from the store, so the example follows the typing
    // before a save. The pattern is checked before format_number gets it.
    const std::string& formato = s.invoicing.forms.shop.formato_numero;
    if (const auto wrong = invoicing::check_formato_numero(formato)) return *wrong;
    return fmt::format("Esempio: {}", invoicing::format_number(formato, 1, anno));
}

// ---- The customer card's part --------------------------------------------------------------

void load_card_fiscal(AppState& s) {
    FiscalForms& f = s.invoicing.forms;
    const Cliente& card = s.customer_form;
    // Id 0 is a card the book has not stored yet, so there is nothing to look up for it.
    const DatiCliente* stored = card.id == 0 ? nullptr : invoicing::find_fiscal_customer(s.invoicing.store, card.id);
    f.customer_stored = stored != nullptr;
    f.customer = stored ? *stored : DatiCliente{};
    f.customer.id = card.id;
    // Has to come before follow_card: with both copies equal every part counts as untouched, so
    // the card's values go into all of them.
    f.customer_shown = f.customer;
    f.declaration_date_text = iso_to_display(f.customer.dichiarazione_data);
    f.customer_save_tried = false;
    f.customer_started = true;
    if (!stored) follow_card(f, fiscal_from_card(card));
}

void follow_customer_card(AppState& s) {
    FiscalForms& f = s.invoicing.forms;
    // A different id means that the card now shows another customer, so the part is loaded afresh
    // and unsaved typing for the previous one is dropped.
    if (!f.customer_started || f.customer.id != s.customer_form.id) {
        load_card_fiscal(s);
        return;
    }
    // Fiscal data already stored for the customer are left alone, even when the card's address or
    // P.IVA is edited.
    if (!f.customer_stored) follow_card(f, fiscal_from_card(s.customer_form));
}

void set_customer_kind(DatiCliente& d, TipoCliente tipo) {
    // Choosing the same kind again changes nothing, so a split_payment the user has set by hand
    // survives.
    if (d.tipo == tipo) return;
    if (d.tipo == TipoCliente::Estero) {
        // Only the fixed foreign code is cleared; one the user typed stays. Going from Privato to
        // Estero and back turns "ABC1234" into "XXXXXXX" and then into an empty code: the first
        // one is not restored.
        if (d.codice_destinatario == "XXXXXXX") d.codice_destinatario.clear();
        if (d.sede.nazione.empty()) d.sede.nazione = "IT";
        d.paese_iva = "IT";
    }
    if (tipo == TipoCliente::Estero) {
        d.codice_destinatario = "XXXXXXX";
        if (d.paese_iva == "IT") d.paese_iva.clear();
    }
    d.split_payment = tipo == TipoCliente::PubblicaAmministrazione;
    d.tipo = tipo;
}

void set_declaration_date(FiscalForms& f, std::string text) {
    const auto iso = parse_typed_date(text);
    // A text that is no date is stored as typed instead of being dropped, so the data still differ
    // from the baseline and the check gets to see it. The display text keeps exactly what the user
    // wrote, and is moved last because both lines above still read it.
    f.customer.dichiarazione_data = iso ? *iso : trimmed(text);
    f.declaration_date_text = std::move(text);
}

std::vector<Problema> customer_fiscal_notes(const AppState& s) {
    const FiscalForms& f = s.invoicing.forms;
    const DatiCliente d = normalised(f.customer);
    std::vector<Problema> notes = shown_notes(
        invoicing::check_cliente(d), f.customer_save_tried, [&](std::string_view campo) -> std::optional<std::string> {
            if (campo == "P.IVA") return d.partita_iva;
            if (campo == "Codice fiscale") return d.codice_fiscale;
            // Either the code or the PEC address counts as filled in, so a message on this field
            // appears as soon as one of them has text.
            if (campo == "Codice destinatario") return d.codice_destinatario + d.pec;
            if (campo == "Codice ufficio") return d.codice_ufficio;
            if (campo == "Indirizzo") return d.sede.indirizzo;
            if (campo == "Comune") return d.sede.comune;
            if (campo == "CAP") return d.sede.cap;
            if (campo == "Provincia") return d.sede.provincia;
            if (campo == "Dichiarazione d'intento") return d.dichiarazione_numero;
            // Looks at the text on display, which is what the user sees in the field, and not at
            // the converted date.
            if (campo == "Data della dichiarazione") return f.declaration_date_text;
            return std::nullopt;
        });
    // A date was typed, but is no date.
    for (Problema& p : notes)
        if (p.campo == "Data della dichiarazione" && !trim(f.declaration_date_text).empty())
            p.messaggio = "La data della dichiarazione va scritta come gg/mm/aaaa.";
    return notes;
}

CardFiscalSave save_card_fiscal(AppState& s, std::uint64_t old_id, std::uint64_t new_id) {
    FiscalForms& f = s.invoicing.forms;
    // The form must belong to the card just stored; a part loaded for another customer is not
    // written under this one's id.
    if (!f.customer_started || f.customer.id != old_id) return CardFiscalSave::Unchanged;
    // A new customer's part follows it to the id the book gave it, saved or not.
    f.customer.id = f.customer_shown.id = new_id;
    // Values that only followed the card are equal on both sides, so they are not written until
    // the user changes something in this part.
    if (f.customer == f.customer_shown) return CardFiscalSave::Unchanged;
    const DatiCliente d = normalised(f.customer);
    if (const auto problems = invoicing::check_cliente(d); !problems.empty()) {
        f.customer_save_tried = true;
        set_error(s, refusal_text("Cliente salvato, ma non i dati per la fattura.", problems));
        return CardFiscalSave::Refused;
    }
    if (auto saved = invoicing::save_customer_fiscal_data(s.invoicing.store, d); !saved) {
        set_error(s, fmt::format("Cliente salvato, ma non i dati per la fattura: {}", saved.error()));
        return CardFiscalSave::Refused;
    }
    f.customer = f.customer_shown = d;
    // From here on follow_customer_card no longer copies the card's address and codes over this
    // part.
    f.customer_stored = true;
    // The date is written back from its stored form, so the field shows one notation however it
    // was typed.
    f.declaration_date_text = iso_to_display(d.dichiarazione_data);
    f.customer_save_tried = false;
    return CardFiscalSave::Saved;
}

}  // namespace tavolinex
