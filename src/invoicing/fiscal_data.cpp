// Code lists, payment terms and the named checks of the fiscal data.

#include "invoicing/fiscal_data.hpp"

#include <array>
#include <cctype>

#include <fmt/format.h>

#include "util/text.hpp"

namespace tavolinex::invoicing {

namespace {

namespace chr = std::chrono;

// The lookup is by exact code, and check_negozio refuses a regime with no description here, so
// RF03, which has no row, is refused. Keep the array size equal to the number of rows: a larger
// size would leave entries with an empty code and description.
constexpr std::array<Codice, 20> kRegimi{{
    {"RF01", "Ordinario"},
    {"RF02", "Contribuenti minimi (art. 1, c. 96-117, L. 244/2007)"},
    {"RF04", "Agricoltura e attività connesse e pesca"},
    {"RF05", "Vendita sali e tabacchi"},
    {"RF06", "Commercio dei fiammiferi"},
    {"RF07", "Editoria"},
    {"RF08", "Gestione di servizi di telefonia pubblica"},
    {"RF09", "Rivendita di documenti di trasporto pubblico e di sosta"},
    {"RF10", "Intrattenimenti, giochi e altre attività"},
    {"RF11", "Agenzie di viaggi e turismo"},
    {"RF12", "Agriturismo"},
    {"RF13", "Vendite a domicilio"},
    {"RF14", "Rivendita di beni usati, di oggetti d'arte, d'antiquariato o da collezione"},
    {"RF15", "Agenzie di vendite all'asta di oggetti d'arte, antiquariato o da collezione"},
    {"RF16", "IVA per cassa P.A."},
    {"RF17", "IVA per cassa"},
    {"RF18", "Altro"},
    {"RF19", "Forfettario"},
    {"RF20", "Regime transfrontaliero di franchigia IVA"},
    {"RF21", "Forfettario degli enti del Terzo settore"},
}};

// Codes are listed only in their subdivided form where one exists: a bare "N2", "N3" or "N6" finds
// nothing, and check_invoice then reports the line's Natura as not existing.
constexpr std::array<Codice, 20> kNature{{
    {"N1", "Escluse"},
    {"N2.1", "Non soggette - servizi fuori del territorio"},
    {"N2.2", "Non soggette - altri casi (anche regime forfettario)"},
    {"N3.1", "Non imponibili - esportazioni"},
    {"N3.2", "Non imponibili - cessioni intracomunitarie"},
    {"N3.3", "Non imponibili - cessioni verso San Marino"},
    {"N3.4", "Non imponibili - operazioni assimilate alle esportazioni"},
    {"N3.5", "Non imponibili - a seguito di dichiarazione d'intento"},
    {"N3.6", "Non imponibili - altre operazioni"},
    {"N4", "Esenti"},
    {"N5", "Regime del margine / IVA non esposta"},
    {"N6.1", "Inversione contabile - rottami"},
    {"N6.2", "Inversione contabile - oro e argento"},
    {"N6.3", "Inversione contabile - subappalto edile"},
    {"N6.4", "Inversione contabile - fabbricati"},
    {"N6.5", "Inversione contabile - telefoni cellulari"},
    {"N6.6", "Inversione contabile - prodotti elettronici"},
    {"N6.7", "Inversione contabile - comparto edile"},
    {"N6.8", "Inversione contabile - settore energetico"},
    {"N6.9", "Inversione contabile - altri casi"},
}};
// N7 is for telecommunication services sold in another EU state: never an embroidery shop's.

std::string_view find_description(std::span<const Codice> list, std::string_view code) {
    // The whole code must match, capitals and dot included; nothing is trimmed or folded first.
    for (const Codice& c : list)
        if (c.codice == code) return c.descrizione;
    return {};
}

bool all_digits(std::string_view s) {
    // The loop below would accept an empty string, as it has no character to reject, so emptiness
    // is ruled out first.
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}
bool is_upper_letter(char c) {
    return c >= 'A' && c <= 'Z';
}
bool is_upper_alnum(char c) {
    return is_upper_letter(c) || (c >= '0' && c <= '9');
}

}  // namespace

// The span looks at a constant array of static lifetime, so callers may keep it, and the views
// inside it, for the whole run.
std::span<const Codice> regimi_fiscali() {
    return kRegimi;
}
std::span<const Codice> nature_iva() {
    return kNature;
}
// Doubles as the validity test of a code: since each listed regime has a description, an empty
// answer means an unknown code.
std::string_view descrizione_regime(std::string_view codice) {
    return find_description(kRegimi, codice);
}
std::string_view descrizione_natura(std::string_view codice) {
    return find_description(kNature, codice);
}

// These words are also the keys that modo_pagamento_from_text compares with, so changing one
// changes which texts can be read back.
std::string_view to_text(ModoPagamento m) {
    switch (m) {
        case ModoPagamento::Bonifico: return "Bonifico";
        case ModoPagamento::Contanti: return "Contanti";
        case ModoPagamento::Carta: return "Carta";
        case ModoPagamento::RiBa: return "RiBa";
    }
    // Reached only with a value outside the enumerators; codice_mp and descrizione_modo fall back
    // to the bank transfer too, so the three stay consistent.
    return "Bonifico";
}
std::optional<ModoPagamento> modo_pagamento_from_text(std::string_view text) {
    // Reading back goes through to_text, so the two directions cannot drift apart; a new payment
    // mode must be added to this list as well as to the switches.
    for (ModoPagamento m : {ModoPagamento::Bonifico, ModoPagamento::Contanti, ModoPagamento::Carta, ModoPagamento::RiBa})
        if (to_text(m) == text) return m;
    return std::nullopt;
}
std::string_view codice_mp(ModoPagamento m) {
    switch (m) {
        case ModoPagamento::Bonifico: return "MP05";
        case ModoPagamento::Contanti: return "MP01";
        case ModoPagamento::Carta: return "MP08";
        case ModoPagamento::RiBa: return "MP12";
    }
    return "MP05";
}
std::string_view descrizione_modo(ModoPagamento m) {
    switch (m) {
        case ModoPagamento::Bonifico: return "Bonifico bancario";
        case ModoPagamento::Contanti: return "Contanti";
        case ModoPagamento::Carta: return "Carta di pagamento";
        case ModoPagamento::RiBa: return "Ricevuta bancaria (RiBa)";
    }
    return "Bonifico bancario";
}

// Zero days has two wordings, depending on fine_mese: "Contanti a vista" without it, "Contanti a
// fine mese" with it. Otherwise the days are written and the month end is appended, as in
// "Bonifico bancario a 30 giorni fine mese".
std::string descrizione_termini(const TerminiPagamento& t) {
    if (t.giorni == 0 && !t.fine_mese) return fmt::format("{} a vista", descrizione_modo(t.modo));
    if (t.giorni == 0) return fmt::format("{} a fine mese", descrizione_modo(t.modo));
    return fmt::format("{} a {} giorni{}", descrizione_modo(t.modo), t.giorni, t.fine_mese ? " fine mese" : "");
}

std::optional<chr::year_month_day> parse_iso_date(std::string_view s) {
    // The length is tested first, so that the fixed positions and the substrings below are within
    // the text.
    if (s.size() != 10 || s[4] != '-' || s[7] != '-') return std::nullopt;
    // std::stoi throws when it finds no number and accepts signs and leading spaces, so each part
    // must be plain digits before it is converted.
    if (!all_digits(s.substr(0, 4)) || !all_digits(s.substr(5, 2)) || !all_digits(s.substr(8, 2))) return std::nullopt;
    const int y = std::stoi(std::string(s.substr(0, 4)));
    const unsigned m = static_cast<unsigned>(std::stoi(std::string(s.substr(5, 2))));
    const unsigned d = static_cast<unsigned>(std::stoi(std::string(s.substr(8, 2))));
    const chr::year_month_day ymd{chr::year{y}, chr::month{m}, chr::day{d}};
    // The constructor takes impossible days without complaint; ok() is what turns 2026-02-30 into
    // no date.
    if (!ymd.ok()) return std::nullopt;
    return ymd;
}

// The zero padding gives years of four digits a fixed width, so that comparing two such texts as
// strings also compares them by time; register_rows relies on this to find overdue invoices.
std::string iso_text(chr::year_month_day d) {
    return fmt::format("{:04}-{:02}-{:02}", static_cast<int>(d.year()), static_cast<unsigned>(d.month()),
                       static_cast<unsigned>(d.day()));
}

std::string scadenza(const TerminiPagamento& t, std::string_view data_iso) {
    const auto date = parse_iso_date(data_iso);
    if (!date) return {};
    // The days are counted on the calendar, not as months, which is why the date passes through
    // sys_days: 2025-01-31 plus 30 days is 2025-03-02.
    chr::year_month_day due{chr::sys_days{*date} + chr::days{t.giorni}};
    // The month end is taken after the days are added, so it is the end of the month the due date
    // falls in: 2025-03-02 becomes 2025-03-31. year_month_day_last takes care of short months and
    // leap years.
    if (t.fine_mese) due = chr::year_month_day{chr::year_month_day_last{due.year(), chr::month_day_last{due.month()}}};
    return iso_text(due);
}

std::string_view to_text(TipoCliente t) {
    switch (t) {
        case TipoCliente::Azienda: return "Azienda";
        case TipoCliente::Privato: return "Privato";
        case TipoCliente::PubblicaAmministrazione: return "PubblicaAmministrazione";
        case TipoCliente::Estero: return "Estero";
    }
    return "Azienda";
}
std::optional<TipoCliente> tipo_cliente_from_text(std::string_view text) {
    // A new customer type must be listed here too, or its own to_text word would not be read back.
    for (TipoCliente t : {TipoCliente::Azienda, TipoCliente::Privato, TipoCliente::PubblicaAmministrazione,
                          TipoCliente::Estero})
        if (to_text(t) == text) return t;
    return std::nullopt;
}
std::string_view etichetta(TipoCliente t) {
    // Only the public body needs a label for the screen that differs from its stored word.
    return t == TipoCliente::PubblicaAmministrazione ? "Pubblica amministrazione" : to_text(t);
}

// The eleventh digit is a Luhn check digit over the first ten. For 1234567890 the digits at even
// indexes give 25, the doubled ones 4 + 8 + 3 + 7 + 0 = 22, together 47, so the last digit must be
// 3: 12345678903 passes.
std::optional<std::string> check_partita_iva(std::string_view p) {
    if (p.size() != 11 || !all_digits(p)) return "La partita IVA deve avere 11 cifre.";
    // Eleven zeros satisfy the formula below, with sum 0 and check digit 0, so they need a refusal
    // of their own.
    if (p == "00000000000") return "La partita IVA non può essere fatta di soli zeri.";
    int sum = 0;
    for (int i = 0; i < 10; ++i) {
        int d = p[static_cast<std::size_t>(i)] - '0';
        if (i % 2 == 1) {
            d *= 2;
            // Taking 9 away equals adding the two digits of the doubled value: 8 doubled is 16,
            // which counts as 7.
            if (d > 9) d -= 9;
        }
        sum += d;
    }
    // The outer remainder matters when the sum is a multiple of ten: 10 - 0 would give 10, which
    // no single digit can match, where 0 is meant.
    if ((10 - sum % 10) % 10 != p[10] - '0')
        return "La partita IVA non è valida: l'ultima cifra (di controllo) non torna. Controlla di averla scritta giusta.";
    return std::nullopt;
}

std::optional<std::string> check_codice_fiscale(std::string_view cf) {
    // A company's codice fiscale is its 11 digits, checked as a VAT number.
    if (cf.size() == 11 && all_digits(cf)) {
        // The inner sentence speaks of the partita IVA, so only its presence is used and the
        // message is worded again for this field.
        if (check_partita_iva(cf)) return "Il codice fiscale di 11 cifre non è valido: l'ultima cifra non torna.";
        return std::nullopt;
    }
    if (cf.size() != 16) return "Il codice fiscale deve avere 16 caratteri (o 11 cifre per una società).";
    // Letters where a name, a month or a check stand; digits elsewhere, or the letters that
    // stand for digits in a code changed to avoid a double (omocodia).
    constexpr std::string_view kDigitLetters = "LMNPQRSTUV";
    constexpr std::string_view kMonths = "ABCDEHLMPRST";
    for (std::size_t i = 0; i < 16; ++i) {
        const char c = cf[i];
        // Indexes count from 0: the six letters of the names, the month at 8, the first character
        // of the place code at 11 and the check letter at 15.
        const bool letter_place = i < 6 || i == 8 || i == 11 || i == 15;
        if (letter_place ? !is_upper_letter(c)
                         : !(std::isdigit(static_cast<unsigned char>(c)) || kDigitLetters.find(c) != std::string_view::npos))
            return "Il codice fiscale non ha la forma giusta (6 lettere, 2 cifre, 1 lettera, 2 cifre, 1 lettera, 3 cifre, "
                   "1 lettera, in maiuscolo).";
    }
    // The loop above accepts any capital at index 8; only these twelve letters name a month.
    if (kMonths.find(cf[8]) == std::string_view::npos)
        return "Il codice fiscale non è valido: la lettera del mese non esiste.";
    // Values for the characters at even indexes, the odd places when counting from 1. A digit and
    // the letter of the same rank share an entry: '0' and 'A' both give 1, '1' and 'B' both give
    // 0.
    static constexpr std::array<int, 26> kOdd{1, 0, 5, 7, 9, 13, 15, 17, 19, 21, 2, 4, 18,
                                              20, 11, 3, 6, 8, 12, 14, 16, 10, 22, 25, 24, 23};
    int sum = 0;
    for (std::size_t i = 0; i < 15; ++i) {
        const char c = cf[i];
        const int v = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : c - 'A';
        // Characters at even indexes go through the table, the others count by rank. In
        // AAAAAA00A00A000 the eight at even indexes give 1 each and the rest 0, so the sum is 8
        // and the check letter is 'I'. Letters standing for digits are summed as the letters they
        // are.
        sum += i % 2 == 0 ? kOdd[static_cast<std::size_t>(v)] : v;
    }
    if (cf[15] != static_cast<char>('A' + sum % 26))
        return "Il codice fiscale non è valido: l'ultima lettera (di controllo) non torna. Controlla di averlo scritto "
               "giusto.";
    return std::nullopt;
}

// The CAP is kept and checked as text, so that its leading zeros survive.
std::optional<std::string> check_cap(std::string_view cap) {
    if (cap.size() != 5 || !all_digits(cap)) return "Il CAP deve avere 5 cifre.";
    return std::nullopt;
}

std::optional<std::string> check_provincia(std::string_view p) {
    if (p.size() != 2 || !is_upper_letter(p[0]) || !is_upper_letter(p[1]))
        return "La provincia va scritta con la sigla di 2 lettere maiuscole (es. MI).";
    return std::nullopt;
}

// Expects the compact form in capitals. The shape is tested before the remainder is computed,
// because the arithmetic below gives a meaning only to digits and to A-Z.
std::optional<std::string> check_iban(std::string_view iban) {
    if (iban.size() < 15 || iban.size() > 34) return "L'IBAN deve avere da 15 a 34 caratteri, senza spazi.";
    if (!is_upper_letter(iban[0]) || !is_upper_letter(iban[1]) || !std::isdigit(static_cast<unsigned char>(iban[2])) ||
        !std::isdigit(static_cast<unsigned char>(iban[3])))
        return "L'IBAN deve iniziare con la sigla del paese e due cifre (es. IT60...).";
    for (char c : iban)
        if (!is_upper_alnum(c)) return "L'IBAN può avere solo lettere maiuscole e cifre, senza spazi.";
    // Only Italy's length is known here; other countries are held to the general 15 to 34
    // characters and to the check digits.
    if (iban.substr(0, 2) == "IT" && iban.size() != 27) return "Un IBAN italiano ha 27 caratteri.";
    // ISO 7064 mod 97: the first four characters moved to the end, letters as 10..35.
    const std::string moved = std::string(iban.substr(4)) + std::string(iban.substr(0, 4));
    int rest = 0;
    for (char c : moved) {
        const int v = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : c - 'A' + 10;
        // The number is far too long for an integer, so the remainder is carried along: a letter
        // adds two decimal digits, a digit one. With rest 5 and 'T' (29) the step is 529 % 97 =
        // 44. The largest intermediate value is 9635.
        rest = v >= 10 ? (rest * 100 + v) % 97 : (rest * 10 + v) % 97;
    }
    if (rest != 1) return "L'IBAN non è valido: le cifre di controllo non tornano. Controlla di averlo scritto giusto.";
    return std::nullopt;
}

std::optional<std::string> check_pec(std::string_view pec) {
    const std::size_t at = pec.find('@');
    // The order of the tests matters: once an '@' has been found the text cannot be empty, so
    // back() is allowed.
    if (at == std::string_view::npos || at == 0 || pec.find('.', at) == std::string_view::npos || pec.back() == '.' ||
        pec.find(' ') != std::string_view::npos)
        return "L'indirizzo PEC non sembra un indirizzo e-mail (es. nome@pec.it).";
    return std::nullopt;
}

// The rules depend on the customer type, and the first that fails gives the sentence. For
// companies and private persons the code and the PEC exclude each other, except that the code
// 0000000 announces a PEC.
std::optional<std::string> check_codice_destinatario(std::string_view codice, std::string_view pec, TipoCliente tipo) {
    if (tipo == TipoCliente::PubblicaAmministrazione) return check_codice_ufficio(codice);
    if (tipo == TipoCliente::Estero) {
        if (codice != "XXXXXXX") return "Per un cliente estero il codice destinatario è XXXXXXX.";
        return std::nullopt;
    }
    // A consumer without either finds the invoice in the agency's reserved area.
    if (codice.empty() && tipo == TipoCliente::Privato && pec.empty()) return std::nullopt;
    // A private person with a PEC but no code ends up here too: the PEC needs 0000000 beside it.
    if (codice.size() != 7) return "Il codice destinatario ha 7 caratteri (0000000 se il cliente ha solo la PEC).";
    for (char c : codice)
        if (!is_upper_alnum(c)) return "Il codice destinatario può avere solo lettere maiuscole e cifre.";
    // All X passes the character test above, so the code reserved to foreign customers is refused
    // by name.
    if (codice == "XXXXXXX") return "Il codice destinatario XXXXXXX è solo per i clienti esteri.";
    if (codice == "0000000" && !pec.empty()) return check_pec(pec);
    // A private person may have 0000000 and no PEC; a company may not.
    if (codice == "0000000" && tipo == TipoCliente::Azienda && pec.empty())
        return "Con il codice destinatario 0000000 serve la PEC del cliente.";
    if (codice != "0000000" && !pec.empty())
        return "C'è già il codice destinatario: la PEC si indica solo con il codice 0000000.";
    return std::nullopt;
}

std::optional<std::string> check_codice_ufficio(std::string_view codice) {
    if (codice.size() != 6) return "Il codice univoco ufficio di un ente pubblico ha 6 caratteri.";
    for (char c : codice)
        if (!is_upper_alnum(c)) return "Il codice univoco ufficio può avere solo lettere maiuscole e cifre.";
    return std::nullopt;
}

std::optional<std::string> check_formato_numero(std::string_view f) {
    if (f.find("{numero}") == std::string_view::npos)
        return "Il formato del numero deve contenere {numero} (es. {numero}/{anno}).";
    // The length is measured on a filled-in sample with a five-digit number and a four-digit year:
    // "{numero}/{anno}" becomes "99999/2099", 10 characters. progressivo_for stops at 46,655, so a
    // number within its limit never needs more digits.
    std::string probe(f);
    replace_all(probe, "{numero}", "99999");
    replace_all(probe, "{anno}", "2099");
    if (probe.size() > 20) return "Il numero della fattura non può superare 20 caratteri.";
    // The character is read as unsigned so that the bytes of an accented letter count as above
    // 0x7e and not as negative values.
    for (unsigned char c : probe)
        if (c < 0x20 || c > 0x7e) return "Il formato del numero può avere solo lettere senza accenti, cifre e segni semplici.";
    return std::nullopt;
}

namespace {

// Turns a check's answer into a problem of the named field; a check that found nothing adds
// nothing.
void add(std::vector<Problema>& out, std::string campo, const std::optional<std::string>& m) {
    if (m) out.push_back({std::move(campo), *m});
}

// The country code is tested in either case, while the five-digit CAP and the province apply only
// to Italian addresses; abroad the CAP must merely not be empty.
void check_sede(std::vector<Problema>& out, const Sede& s, bool italian) {
    if (trim(s.indirizzo).empty()) out.push_back({"Indirizzo", "Manca l'indirizzo della sede."});
    if (trim(s.comune).empty()) out.push_back({"Comune", "Manca il comune della sede."});
    if (s.nazione.size() != 2 || !is_upper_letter(s.nazione[0]) || !is_upper_letter(s.nazione[1]))
        out.push_back({"Nazione", "La nazione va scritta con la sigla di 2 lettere (IT, FR, DE...)."});
    if (italian) {
        add(out, "CAP", check_cap(s.cap));
        add(out, "Provincia", check_provincia(s.provincia));
    } else if (s.cap.empty()) {
        out.push_back({"CAP", "Manca il CAP (per un indirizzo estero si scrive 00000)."});
    }
}

}  // namespace

std::vector<Problema> check_negozio(const DatiNegozio& d) {
    std::vector<Problema> out;
    // Either the company name or both parts of the owner's name are enough; text made only of
    // spaces counts as missing.
    if (trim(d.denominazione).empty() && (trim(d.nome).empty() || trim(d.cognome).empty()))
        out.push_back({"Denominazione", "Manca la denominazione (o il nome e il cognome del titolare)."});
    add(out, "P.IVA", check_partita_iva(d.partita_iva));
    if (!d.codice_fiscale.empty()) add(out, "Codice fiscale", check_codice_fiscale(d.codice_fiscale));
    if (descrizione_regime(d.regime_fiscale).empty())
        out.push_back({"Regime fiscale", "Il regime fiscale non è tra quelli della fattura elettronica."});
    check_sede(out, d.sede, true);
    // The REA entry is optional as a whole, but filling in either half makes both halves required.
    if (!d.rea_ufficio.empty() || !d.rea_numero.empty()) {
        add(out, "Ufficio REA", check_provincia(d.rea_ufficio));
        if (trim(d.rea_numero).empty()) out.push_back({"Numero REA", "Manca il numero REA."});
    }
    if (!d.iban.empty()) add(out, "IBAN", check_iban(d.iban));
    if (d.pagamento.giorni > 999) out.push_back({"Giorni", "I giorni di pagamento vanno da 0 a 999."});
    add(out, "Formato del numero", check_formato_numero(d.formato_numero));
    return out;
}

// Collects all the problems instead of stopping at the first, so the screen can show them
// together. Which tax codes are required depends on the type: the codice fiscale for a private
// person, the partita IVA for a company, either of them for a public body, and a foreign country
// code for a customer abroad, whose number is not checked.
std::vector<Problema> check_cliente(const DatiCliente& d) {
    std::vector<Problema> out;
    const bool abroad = d.tipo == TipoCliente::Estero;
    if (d.tipo == TipoCliente::Privato) {
        if (d.codice_fiscale.empty())
            out.push_back({"Codice fiscale", "Per un privato serve il codice fiscale."});
        else
            add(out, "Codice fiscale", check_codice_fiscale(d.codice_fiscale));
        if (!d.partita_iva.empty()) add(out, "P.IVA", check_partita_iva(d.partita_iva));
    } else if (abroad) {
        if (d.paese_iva == "IT" || d.paese_iva.size() != 2)
            out.push_back({"Paese", "Per un cliente estero indica la sigla del suo paese (FR, DE, CH...)."});
    } else {
        if (d.partita_iva.empty() && d.tipo == TipoCliente::Azienda)
            out.push_back({"P.IVA", "Per un'azienda serve la partita IVA."});
        if (!d.partita_iva.empty()) add(out, "P.IVA", check_partita_iva(d.partita_iva));
        // A company with neither code gets this problem as well as the one about the partita IVA.
        if (d.partita_iva.empty() && d.codice_fiscale.empty())
            out.push_back({"Codice fiscale", "Serve la partita IVA o il codice fiscale."});
        if (!d.codice_fiscale.empty()) add(out, "Codice fiscale", check_codice_fiscale(d.codice_fiscale));
    }
    if (d.tipo == TipoCliente::PubblicaAmministrazione)
        add(out, "Codice ufficio", check_codice_ufficio(d.codice_ufficio));
    else
        add(out, "Codice destinatario", check_codice_destinatario(d.codice_destinatario, d.pec, d.tipo));
    check_sede(out, d.sede, !abroad);
    // Sales under a dichiarazione d'intento quote its number and date on the lines, through
    // default_riferimento, so both are required here.
    if (d.esportatore_abituale) {
        if (trim(d.dichiarazione_numero).empty())
            out.push_back({"Dichiarazione d'intento", "Manca il numero di protocollo della dichiarazione d'intento."});
        if (!parse_iso_date(d.dichiarazione_data))
            out.push_back({"Data della dichiarazione", "Manca la data della dichiarazione d'intento."});
    }
    if (d.split_payment && d.tipo != TipoCliente::PubblicaAmministrazione)
        out.push_back({"Split payment", "La scissione dei pagamenti vale solo per un ente pubblico."});
    return out;
}

}  // namespace tavolinex::invoicing
