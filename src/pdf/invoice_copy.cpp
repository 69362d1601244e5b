// Laying out the invoice's courtesy copy.

#include "pdf/invoice_copy.hpp"

#include <fmt/format.h>

#include "pdf/house_style.hpp"
#include "pdf/pdf.hpp"
#include "pdf/sheet_parts.hpp"
#include "util/dates.hpp"
#include "util/text.hpp"

namespace tavolinex {

namespace {

using namespace house;
using namespace invoicing;

constexpr float kDescX = 56.0f, kDescWidth = 230.0f;
constexpr float kQtyEnd = 330.0f, kUnitEnd = 410.0f, kRateEnd = 465.0f, kAmountEnd = 539.0f;

std::string shop_name(const DatiNegozio& n) {
    if (!trim(n.denominazione).empty()) return std::string(trim(n.denominazione));
    return std::string(trim(fmt::format("{} {}", trim(n.nome), trim(n.cognome))));
}

std::string address_line(const Sede& s) {
    std::string line = std::string(trim(s.indirizzo));
    if (!trim(s.numero_civico).empty()) line += fmt::format(" {}", trim(s.numero_civico));
    std::string place = fmt::format("{} {}", trim(s.cap), trim(s.comune));
    if (!s.provincia.empty()) place += fmt::format(" ({})", s.provincia);
    if (!s.nazione.empty() && s.nazione != "IT") place += fmt::format(" - {}", s.nazione);
    return fmt::format("{}, {}", line, std::string(trim(place)));
}

// The shop's header lines: address, fiscal codes, regime, register and contacts.
Ditta shop_header(const DatiNegozio& n) {
    Ditta d;
    d.nome = shop_name(n);
    std::vector<std::string> lines{address_line(n.sede)};
    std::string codes = fmt::format("P.IVA {}", n.partita_iva);
    if (!n.codice_fiscale.empty() && n.codice_fiscale != n.partita_iva) codes += fmt::format(" - C.F. {}", n.codice_fiscale);
    if (!n.rea_ufficio.empty() && !n.rea_numero.empty())
        codes += fmt::format(" - REA {}-{}", n.rea_ufficio, trim(n.rea_numero));
    lines.push_back(codes);
    lines.push_back(fmt::format("Regime fiscale: {} ({})", descrizione_regime(n.regime_fiscale), n.regime_fiscale));
    std::vector<std::string> contacts;
    if (!trim(n.telefono).empty()) contacts.push_back(fmt::format("tel. {}", trim(n.telefono)));
    if (!trim(n.email).empty()) contacts.push_back(std::string(trim(n.email)));
    if (!contacts.empty()) lines.push_back(join(contacts, " - "));
    d.righe = join(lines, "\n");
    d.piede = fmt::format("{} - P.IVA {}", d.nome, n.partita_iva);
    return d;
}

struct Layout {
    PdfDocument& doc;
    Ditta ditta;
    std::string document;  // the footer's name of the document
    float y = kTop;

    void table_header() {
        doc.fill_rect(kBlue, kLeft, y - 6, kBodyWidth, 20);
        doc.draw_text("Descrizione", true, kWhite, kDescX, y, 9.5f);
        doc.draw_text_to("Q.tà", true, kWhite, kQtyEnd, y, 9.5f);
        doc.draw_text_to("Prezzo unit.", true, kWhite, kUnitEnd, y, 9.5f);
        doc.draw_text_to("IVA", true, kWhite, kRateEnd, y, 9.5f);
        doc.draw_text_to("Importo", true, kWhite, kAmountEnd, y, 9.5f);
        y -= 26;
    }
    // A new page when `needed` points do not fit; with the table header when in the table.
    void room(float needed, bool in_table) {
        if (y - needed >= kBottom) return;
        sheet::page_footer(doc, ditta, document);
        doc.add_page();
        y = kTop;
        if (in_table) table_header();
    }
};

std::string rate_cell(const RigaFattura& r) {
    return r.aliquota == 0 ? r.natura : rate_display(r.aliquota);
}

// The document block at the right, the customer at the left; leaves `l.y` under both.
void draw_parties(Layout& l, const Fattura& f, float top) {
    PdfDocument& doc = l.doc;
    // The document block at the right, the customer at the left.
    doc.draw_text_to(invoice_pdf_title(f), true, kDark, kPdfRightMargin, top, 13.0f);
    float right = top - 16;
    if (f.tipo == TipoDocumento::NotaDiCredito) {
        doc.draw_text_to(fmt::format("a storno della fattura n. {} del {}", f.collegata_numero,
                                     iso_to_display(f.collegata_data)),
                         false, kDark, kPdfRightMargin, right, 10.0f);
        right -= 13;
    }
    doc.draw_text_to("Copia di cortesia della fattura elettronica", false, kGrey, kPdfRightMargin, right, 9.0f);

    float y = top;
    doc.draw_text("Spett.le", false, kGrey, kLeft, y, 9.0f);
    y -= 14;
    const std::string name = customer_name(f);
    doc.draw_text(name.empty() ? std::string("Cliente") : name, true, kDark, kLeft, y, 11.5f);
    y -= 13;
    const DatiCliente& c = f.cessionario;
    std::vector<std::string> lines{address_line(c.sede)};
    if (!c.partita_iva.empty())
        lines.push_back(fmt::format("P.IVA {}{}", c.tipo == TipoCliente::Estero ? "" : "IT", c.partita_iva));
    if (!c.codice_fiscale.empty() && c.codice_fiscale != c.partita_iva)
        lines.push_back(fmt::format("C.F. {}", c.codice_fiscale));
    if (c.tipo == TipoCliente::PubblicaAmministrazione)
        lines.push_back(fmt::format("Codice univoco ufficio {}", c.codice_ufficio));
    else if (!c.pec.empty())
        lines.push_back(fmt::format("PEC {}", c.pec));
    else if (!c.codice_destinatario.empty() && c.codice_destinatario != "0000000" && c.tipo != TipoCliente::Estero)
        lines.push_back(fmt::format("Codice destinatario {}", c.codice_destinatario));
    for (const std::string& line : lines) {
        doc.draw_text(line, false, kDark, kLeft, y, 10.0f);
        y -= 12;
    }
    l.y = std::min(y, top - 44) - 14;
    if (!trim(f.causale).empty()) {
        l.y = sheet::wrapped_text(doc, fmt::format("Causale: {}", trim(f.causale)), false, kDark, kLeft, l.y, 10.0f,
                                  kBodyWidth, 13.0f) - 6;
    }

}

void draw_lines(Layout& l, const Fattura& f) {
    PdfDocument& doc = l.doc;
    l.table_header();
    for (const RigaFattura& r : f.righe) {
        const auto text = wrap_text(r.descrizione, false, 10.0f, kDescWidth);
        l.room(13.0f * static_cast<float>(text.size()) + 8, true);
        const float row = l.y;
        for (const auto& line : text) {
            doc.draw_text(line, false, kDark, kDescX, l.y, 10.0f);
            l.y -= 13;
        }
        doc.draw_text_to(std::to_string(r.quantita), false, kDark, kQtyEnd, row, 10.0f);
        doc.draw_text_to("€ " + euro_text(r.prezzo_unitario), false, kDark, kUnitEnd, row, 10.0f);
        doc.draw_text_to(rate_cell(r), false, kDark, kRateEnd, row, 10.0f);
        doc.draw_text_to("€ " + euro_text(totale_riga(r)), true, kDark, kAmountEnd, row, 10.0f);
        l.y -= 2;
        doc.draw_line(kPale, kLeft, l.y + 4, l.y + 4, 0.4f);
        l.y -= 6;
    }

}

void draw_summary(Layout& l, const Riepilogo& s) {
    PdfDocument& doc = l.doc;
    // The VAT summary, one row per rate, then the totals.
    l.room(40.0f + 15.0f * static_cast<float>(s.righe.size()) + 80, false);
    l.y -= 6;
    doc.draw_text("Riepilogo IVA", true, kDark, kLeft, l.y, 10.0f);
    doc.draw_text_to("Imponibile", true, kGrey, 270, l.y, 9.0f);
    doc.draw_text_to("Imposta", true, kGrey, 345, l.y, 9.0f);
    l.y -= 14;
    for (const RiepilogoIva& g : s.righe) {
        const std::string label = g.aliquota == 0
                                      ? fmt::format("{} - {}", g.natura, descrizione_natura(g.natura))
                                      : fmt::format("IVA {}{}", rate_display(g.aliquota),
                                                    g.esigibilita == 'S' ? " (scissione dei pagamenti)" : "");
        doc.draw_text(sheet::fitted(label, false, 9.0f, 150), false, kDark, kLeft, l.y, 9.0f);
        doc.draw_text_to("€ " + euro_text(g.imponibile), false, kDark, 270, l.y, 9.0f);
        doc.draw_text_to("€ " + euro_text(g.imposta), false, kDark, 345, l.y, 9.0f);
        l.y -= 13;
    }
    // The totals at the right, level with the summary's heading.
    float ty = l.y + 13 * static_cast<float>(s.righe.size()) + 14;
    doc.draw_text("Imponibile", false, kDark, 400, ty, 10.5f);
    doc.draw_text_to("€ " + euro_text(s.imponibile), false, kDark, kAmountEnd, ty, 10.5f);
    ty -= 15;
    doc.draw_text("IVA", false, kDark, 400, ty, 10.5f);
    doc.draw_text_to("€ " + euro_text(s.imposta), false, kDark, kAmountEnd, ty, 10.5f);
    doc.fill_rect(kPale, 392, ty - 26, 153, 22);
    doc.draw_text("TOTALE", true, kBlue, 400, ty - 20, 12.0f);
    doc.draw_text_to("€ " + euro_text(s.totale), true, kBlue, kAmountEnd, ty - 20, 12.0f);
    ty -= 20;
    if (s.da_pagare != s.totale) {
        ty -= 16;
        doc.draw_text("Netto a pagare", true, kDark, 400, ty, 10.0f);
        doc.draw_text_to("€ " + euro_text(s.da_pagare), true, kDark, kAmountEnd, ty, 10.0f);
    }
    l.y = std::min(l.y, ty) - 28;

}

void draw_notes(Layout& l, const Fattura& f, const Riepilogo& s) {
    PdfDocument& doc = l.doc;
    // Notes: stamp duty, split payment, the rules of the lines without VAT, payment.
    std::vector<std::pair<std::string, bool>> notes;  // text, bold
    if (f.bollo_virtuale)
        notes.emplace_back(fmt::format("Imposta di bollo di € {} assolta in modo virtuale.", euro_text(kImportoBollo)),
                           false);
    if (s.da_pagare != s.totale)
        notes.emplace_back("Scissione dei pagamenti: l'IVA è versata direttamente dall'ente all'erario.", false);
    for (const RiepilogoIva& g : s.righe)
        if (g.aliquota == 0 && !trim(g.riferimento_normativo).empty())
            notes.emplace_back(fmt::format("{}: {}", g.natura, trim(g.riferimento_normativo)), false);
    if (f.tipo == TipoDocumento::Fattura) {
        notes.emplace_back(fmt::format("Pagamento: {} - scadenza {} - € {}", descrizione_termini(f.pagamento),
                                       iso_to_display(scadenza(f.pagamento, f.data)), euro_text(s.da_pagare)),
                           true);
        if ((f.pagamento.modo == ModoPagamento::Bonifico || f.pagamento.modo == ModoPagamento::RiBa) &&
            !f.cedente.iban.empty())
            notes.emplace_back(fmt::format("IBAN {} intestato a {}", f.cedente.iban, shop_name(f.cedente)), true);
    }
    notes.emplace_back("Copia di cortesia della fattura elettronica: l'originale valido ai fini fiscali è il file XML "
                       "trasmesso al Sistema di Interscambio e disponibile nella sua area riservata dell'Agenzia delle "
                       "Entrate.",
                       false);
    for (const auto& [text, bold] : notes) {
        for (const auto& line : wrap_text(text, bold, 9.5f, kBodyWidth)) {
            l.room(14, false);
            doc.draw_text(line, bold, bold ? kDark : kGrey, kLeft, l.y, 9.5f);
            l.y -= 12.5f;
        }
        l.y -= 4;
    }
}

}  // namespace

std::string invoice_pdf_title(const Fattura& f) {
    return fmt::format("{} n. {} del {}", etichetta(f.tipo), f.numero, iso_to_display(f.data));
}

std::string build_invoice_pdf(const Fattura& f, const DocumentLogo& logo) {
    PdfDocument doc(invoice_pdf_title(f));
    Layout l{doc, shop_header(f.cedente), fmt::format("{} {}", etichetta(f.tipo), f.numero)};
    const float top = draw_company_header(doc, l.ditta, kTop, logo);

    draw_parties(l, f, top);
    draw_lines(l, f);
    const Riepilogo s = summary(f);
    draw_summary(l, s);
    draw_notes(l, f, s);
    sheet::page_footer(doc, l.ditta, l.document);
    return doc.to_bytes();
}

std::string invoice_pdf_file_name(const Fattura& f) {
    const auto plain = [](std::string_view text, std::size_t most) {
        std::string out;
        for (char c : text) {
            if (out.size() >= most) break;
            const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
            if (keep)
                out += c;
            else if (!out.empty() && out.back() != '_')
                out += '_';
        }
        while (!out.empty() && out.back() == '_') out.pop_back();
        return out;
    };
    const std::string number = plain(f.numero, 20);
    const std::string customer = plain(customer_name(f), 30);
    const std::string kind = f.tipo == TipoDocumento::NotaDiCredito ? "Nota_di_credito" : "Fattura";
    return customer.empty() ? fmt::format("{}_{}.pdf", kind, number) : fmt::format("{}_{}_{}.pdf", kind, number, customer);
}

}  // namespace tavolinex
