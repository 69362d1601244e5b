// Writing FatturaPA 1.2.4: element order, formats and character repertoire as the schema
// requires; only the root element is in the format's namespace.

#include "invoicing/invoice_xml.hpp"

#include <fmt/format.h>

#include "invoicing/latin.hpp"
#include "util/text.hpp"

namespace tavolinex::invoicing {

namespace {

// Builds the XML text line by line, two blanks of indent for each level. Names are written as
// given and open and close are not matched against each other, so the calls must come in pairs and
// in the schema's element order. latin and ascii convert and cut free text before it gets to leaf;
// leaf itself only escapes.
class XmlOut {
public:
    void open(std::string_view name) {
        indent();
        out_ += fmt::format("<{}>\n", name);
        ++depth_;
    }
    void close(std::string_view name) {
        --depth_;
        indent();
        out_ += fmt::format("</{}>\n", name);
    }
    // A text element; `value` is already in the repertoire of its type.
    void leaf(std::string_view name, std::string_view value) {
        indent();
        out_ += fmt::format("<{0}>{1}</{0}>\n", name, xml_escape(value));
    }
    // A Latin text cut to the type's length; nothing is written for an empty one.
    void latin(std::string_view name, std::string_view text, std::size_t max_chars) {
        // Cut before leaf escapes it, so the limit counts characters of the text: an ampersand
        // counts as one, and no entity can be split in half.
        const std::string v = cut_chars(to_latin(text), max_chars);
        if (!v.empty()) leaf(name, v);
    }
    void ascii(std::string_view name, std::string_view text, std::size_t max_chars) {
        const std::string v = cut_chars(to_ascii(text), max_chars);
        if (!v.empty()) leaf(name, v);
    }
    // Direct access for invoice_xml, which writes the declaration and the root tags outside the
    // indenting and at the end moves the text out.
    std::string& text() { return out_; }

private:
    void indent() { out_.append(static_cast<std::size_t>(depth_) * 2, ' '); }
    std::string out_;
    int depth_ = 1;  // inside the root element
};

void anagrafica(XmlOut& x, std::string_view denominazione, std::string_view nome, std::string_view cognome) {
    x.open("Anagrafica");
    // Tested after conversion: a name made only of characters that to_latin drops counts as
    // missing, and nome and cognome are used instead.
    if (!to_latin(denominazione).empty()) {
        x.latin("Denominazione", denominazione, 80);
    } else {
        x.latin("Nome", nome, 60);
        x.latin("Cognome", cognome, 60);
    }
    x.close("Anagrafica");
}

void sede(XmlOut& x, const Sede& s, bool abroad) {
    x.open("Sede");
    x.latin("Indirizzo", s.indirizzo, 60);
    x.ascii("NumeroCivico", s.numero_civico, 8);
    // An address abroad has no Italian CAP: the format takes 00000 there.
    const bool cap_ok = s.cap.size() == 5 && s.cap.find_first_not_of("0123456789") == std::string::npos;
    x.leaf("CAP", cap_ok ? s.cap : std::string("00000"));
    x.latin("Comune", s.comune, 60);
    // The province is written for Italian addresses only; abroad it is left out even when filled
    // in.
    if (!abroad && !s.provincia.empty()) x.leaf("Provincia", s.provincia);
    x.leaf("Nazione", s.nazione.empty() ? std::string("IT") : s.nazione);
    x.close("Sede");
}

// Drops blanks, dots and slashes: "+39 06 1234567" becomes "+39061234567", 12 characters and so
// just within the limit that header applies.
std::string digits_only_phone(std::string_view phone) {
    std::string out;
    for (char c : phone)
        if ((c >= '0' && c <= '9') || c == '+') out += c;
    return out;
}

bool contact_email(std::string_view e) {
    const std::size_t at = e.find('@');
    return e.size() >= 7 && e.size() <= 256 && at != std::string_view::npos && at > 0 &&
           e.find('.', at + 2) != std::string_view::npos && e.back() != '.' && to_ascii(e) == e &&
           e.find(' ') == std::string_view::npos;
}

// The type of customer decides first: a public office uses its office code, a customer abroad the
// fixed "XXXXXXX", and anything in codice_destinatario is then ignored. The others use their own
// code, or seven zeros when they have none.
std::string codice_destinatario(const Fattura& f) {
    const DatiCliente& c = f.cessionario;
    if (c.tipo == TipoCliente::PubblicaAmministrazione) return c.codice_ufficio;
    if (c.tipo == TipoCliente::Estero) return "XXXXXXX";
    return c.codice_destinatario.empty() ? std::string("0000000") : c.codice_destinatario;
}

void header(XmlOut& x, const Fattura& f) {
    const DatiNegozio& n = f.cedente;
    const DatiCliente& c = f.cessionario;
    x.open("FatturaElettronicaHeader");
    x.open("DatiTrasmissione");
    x.open("IdTrasmittente");
    x.leaf("IdPaese", "IT");
    // The shop is its own sender, so the same number appears here, under CedentePrestatore and in
    // xml_file_name.
    x.leaf("IdCodice", n.partita_iva);
    x.close("IdTrasmittente");
    x.leaf("ProgressivoInvio", f.progressivo_invio);
    x.leaf("FormatoTrasmissione", formato_trasmissione(f));
    const std::string dest = codice_destinatario(f);
    x.leaf("CodiceDestinatario", dest);
    // The PEC address goes only with the seven zeros; with a real code it is left out even when
    // the customer has one.
    if (dest == "0000000" && !c.pec.empty()) x.leaf("PECDestinatario", c.pec);
    x.close("DatiTrasmissione");

    x.open("CedentePrestatore");
    x.open("DatiAnagrafici");
    x.open("IdFiscaleIVA");
    x.leaf("IdPaese", "IT");
    x.leaf("IdCodice", n.partita_iva);
    x.close("IdFiscaleIVA");
    if (!n.codice_fiscale.empty()) x.leaf("CodiceFiscale", n.codice_fiscale);
    anagrafica(x, n.denominazione, n.nome, n.cognome);
    x.leaf("RegimeFiscale", n.regime_fiscale);
    x.close("DatiAnagrafici");
    sede(x, n.sede, false);
    // The number is tested in its ASCII form because x.ascii would leave out an empty NumeroREA
    // inside an already opened block.
    if (!n.rea_ufficio.empty() && !to_ascii(n.rea_numero).empty()) {
        x.open("IscrizioneREA");
        x.leaf("Ufficio", n.rea_ufficio);
        x.ascii("NumeroREA", n.rea_numero, 20);
        if (n.rea_socio_unico == "SU" || n.rea_socio_unico == "SM") x.leaf("SocioUnico", n.rea_socio_unico);
        x.leaf("StatoLiquidazione", n.rea_in_liquidazione ? "LS" : "LN");
        x.close("IscrizioneREA");
    }
    const std::string phone = digits_only_phone(n.telefono);
    const bool has_phone = phone.size() >= 5 && phone.size() <= 12;
    const bool has_mail = contact_email(n.email);
    // Decided before opening, so that Contatti is never written empty.
    if (has_phone || has_mail) {
        x.open("Contatti");
        if (has_phone) x.leaf("Telefono", phone);
        if (has_mail) x.leaf("Email", n.email);
        x.close("Contatti");
    }
    x.close("CedentePrestatore");

    const bool abroad = c.tipo == TipoCliente::Estero;
    x.open("CessionarioCommittente");
    x.open("DatiAnagrafici");
    // Written for a customer abroad even without a number, with the placeholder below; an Italian
    // customer without one is identified by CodiceFiscale alone.
    if (!c.partita_iva.empty() || abroad) {
        x.open("IdFiscaleIVA");
        x.leaf("IdPaese", abroad ? c.paese_iva : std::string("IT"));
        // A customer abroad without a VAT number is named by the format's placeholder.
        // A foreign VAT number is often typed with its country in front: the country has its own element.
        std::string code = to_ascii(c.partita_iva);
        // With paese_iva "DE", "DE123456789" becomes "123456789". This comes before the cut to 28,
        // so the prefix takes no room from the number.
        if (abroad && code.size() > 2 && code.substr(0, 2) == c.paese_iva) code.erase(0, 2);
        code = cut_chars(code, 28);
        x.leaf("IdCodice", code.empty() ? std::string("99999999999") : code);
        x.close("IdFiscaleIVA");
    }
    if (!abroad && !c.codice_fiscale.empty()) x.leaf("CodiceFiscale", c.codice_fiscale);
    // A private person is named by nome and cognome when both are given.
    if (c.tipo == TipoCliente::Privato && to_latin(c.denominazione).empty() && !to_latin(c.nome).empty() &&
        !to_latin(c.cognome).empty())
        anagrafica(x, {}, c.nome, c.cognome);
    else
        anagrafica(x, customer_name(f), {}, {});
    x.close("DatiAnagrafici");
    sede(x, c.sede, abroad);
    x.close("CessionarioCommittente");
    x.close("FatturaElettronicaHeader");
}

// Writes the document data, the lines, the VAT summary and the payment. Amounts of the whole
// document come from s, which invoice_xml gets from summary(f), and not from the stored
// f.riepilogo and f.totale.
void body(XmlOut& x, const Fattura& f, const Riepilogo& s) {
    x.open("FatturaElettronicaBody");
    x.open("DatiGenerali");
    x.open("DatiGeneraliDocumento");
    x.leaf("TipoDocumento", codice_td(f.tipo));
    x.leaf("Divisa", "EUR");
    x.leaf("Data", f.data);
    x.leaf("Numero", f.numero);
    if (f.bollo_virtuale) {
        x.open("DatiBollo");
        x.leaf("BolloVirtuale", "SI");
        x.leaf("ImportoBollo", xml_amount(kImportoBollo));
        x.close("DatiBollo");
    }
    x.leaf("ImportoTotaleDocumento", xml_amount(s.totale));
    // A long reason goes in pieces of 200 characters, as the format allows.
    std::string causale = to_latin(f.causale);
    // A text of 450 characters without blanks gives pieces of 200, 200 and 50. piece.size() is in
    // bytes, as substr needs, while cut_chars counts characters. Trimming the rest removes a blank
    // left at the cut; the rest then starts with a visible character, so each piece has at least
    // one and the loop ends.
    while (!causale.empty()) {
        const std::string piece = cut_chars(causale, 200);
        x.leaf("Causale", piece);
        causale = std::string(trim(std::string_view(causale).substr(piece.size())));
    }
    x.close("DatiGeneraliDocumento");
    if (f.tipo == TipoDocumento::NotaDiCredito) {
        x.open("DatiFattureCollegate");
        x.ascii("IdDocumento", f.collegata_numero, 20);
        x.leaf("Data", f.collegata_data);
        x.close("DatiFattureCollegate");
    }
    x.close("DatiGenerali");

    x.open("DatiBeniServizi");
    for (std::size_t i = 0; i < f.righe.size(); ++i) {
        const RigaFattura& r = f.righe[i];
        x.open("DettaglioLinee");
        // Lines are numbered from 1 in the XML, the index counts from 0.
        x.leaf("NumeroLinea", std::to_string(i + 1));
        x.latin("Descrizione", r.descrizione, 1000);
        // Quantities are whole, so the two decimals are fixed text: 3 is written as "3.00".
        x.leaf("Quantita", fmt::format("{}.00", r.quantita));
        x.leaf("PrezzoUnitario", xml_amount(r.prezzo_unitario));
        x.leaf("PrezzoTotale", xml_amount(totale_riga(r)));
        x.leaf("AliquotaIVA", rate_text(r.aliquota));
        if (r.aliquota == 0) x.leaf("Natura", r.natura);
        // A sale under a dichiarazione d'intento names it on the line, as the agency asks.
        if (r.aliquota == 0 && r.natura == "N3.5") {
            x.open("AltriDatiGestionali");
            x.leaf("TipoDato", "INTENTO");
            x.latin("RiferimentoTesto", f.cessionario.dichiarazione_numero, 60);
            x.leaf("RiferimentoData", f.cessionario.dichiarazione_data);
            x.close("AltriDatiGestionali");
        }
        x.close("DettaglioLinee");
    }
    // Zero and positive rates carry different elements: Natura and the legal reference only at
    // zero, EsigibilitaIVA only above it.
    for (const RiepilogoIva& g : s.righe) {
        x.open("DatiRiepilogo");
        x.leaf("AliquotaIVA", rate_text(g.aliquota));
        if (g.aliquota == 0) x.leaf("Natura", g.natura);
        x.leaf("ImponibileImporto", xml_amount(g.imponibile));
        x.leaf("Imposta", xml_amount(g.imposta));
        if (g.aliquota > 0) x.leaf("EsigibilitaIVA", std::string(1, g.esigibilita));
        if (g.aliquota == 0) x.latin("RiferimentoNormativo", g.riferimento_normativo, 100);
        x.close("DatiRiepilogo");
    }
    x.close("DatiBeniServizi");

    // A credit note gets no payment block. For an invoice the whole s.da_pagare is written as one
    // payment.
    if (f.tipo == TipoDocumento::Fattura) {
        const TerminiPagamento& t = f.pagamento;
        x.open("DatiPagamento");
        x.leaf("CondizioniPagamento", "TP02");
        x.open("DettaglioPagamento");
        x.leaf("ModalitaPagamento", codice_mp(t.modo));
        // With zero days the reference date and the count are left out, but the due date is always
        // written. fine_mese has no element of its own: it goes to scadenza inside t.
        if (t.giorni > 0) {
            x.leaf("DataRiferimentoTerminiPagamento", f.data);
            x.leaf("GiorniTerminiPagamento", std::to_string(t.giorni));
        }
        x.leaf("DataScadenzaPagamento", scadenza(t, f.data));
        x.leaf("ImportoPagamento", xml_amount(s.da_pagare));
        if ((t.modo == ModoPagamento::Bonifico || t.modo == ModoPagamento::RiBa) && !f.cedente.iban.empty())
            x.leaf("IBAN", f.cedente.iban);
        x.close("DettaglioPagamento");
        x.close("DatiPagamento");
    }
    x.close("FatturaElettronicaBody");
}

}  // namespace

std::string problem_text(const std::vector<Problema>& problems) {
    // front() on an empty vector is undefined, so this test must stay first.
    if (problems.empty()) return {};
    return fmt::format("{}: {}", problems.front().campo, problems.front().messaggio);
}

// The draft and the checks come before any text is built: header and body have no way to report an
// error, so whatever must stop the invoice has to be found here.
std::expected<std::string, std::string> invoice_xml(const Fattura& f) {
    if (!is_issued(f)) return std::unexpected("La fattura non è ancora emessa: il file XML si scrive dopo «Emetti».");
    const std::vector<Problema> problems = check_invoice(f);
    if (!problems.empty()) return std::unexpected(problem_text(problems));
    const Riepilogo s = summary(f);
    XmlOut x;
    x.text() = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    // versione takes the same formato_trasmissione value that header writes as
    // FormatoTrasmissione, so the two agree.
    x.text() += fmt::format(
        "<p:FatturaElettronica xmlns:p=\"http://ivaservizi.agenziaentrate.gov.it/docs/xsd/fatture/v1.2\" "
        "xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\" "
        "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" versione=\"{}\">\n",
        formato_trasmissione(f));
    header(x, f);
    body(x, f, s);
    x.text() += "</p:FatturaElettronica>\n";
    // text() returns a reference, so a plain return would copy the whole document; x is not used
    // again.
    return std::move(x.text());
}

std::string xml_file_name(const Fattura& f) {
    return fmt::format("IT{}_{}.xml", f.cedente.partita_iva, f.progressivo_invio);
}

}  // namespace tavolinex::invoicing
