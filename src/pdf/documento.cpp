#include "pdf/documento.hpp"

#include <fcntl.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "costing/calcolo.hpp"
#include "costing/presentazione.hpp"
#include "pdf/house_style.hpp"
#include "pdf/pdf.hpp"
#include "util/alnum.hpp"
#include "util/dates.hpp"
#include "util/file_safety.hpp"
#include "util/files.hpp"
#include "util/text.hpp"

namespace tavolinex {

namespace {

using house::kBlue;
using house::kBodyWidth;
using house::kBottom;
using house::kDark;
using house::kGrey;
using house::kLeft;
using house::kPale;
using house::kTop;
using house::kWhite;

// Table columns: descriptions start at the first two, numbers end at the last three.
constexpr float kTitleX = 56.0f;
constexpr float kDetailX = 62.0f;
constexpr float kDescriptionWidth = 290.0f;
constexpr float kQuantityEnd = 390.0f;
constexpr float kUnitPriceEnd = 490.0f;
constexpr float kAmountEnd = 539.0f;
// The least room kept between the unit price of a row and its amount.
constexpr float kAmountGap = 4.0f;

// The largest size, in tenths of a point, at which a text of `width` at `size` fits `room`.
float fitting_size(float size, float width, float room) {
    return std::floor(size * room / width * 10.0f) / 10.0f;
}

// Lines of a text split at line feeds, a carriage return before a line feed dropped; a final
// line feed adds no empty line and an empty text has no lines.
std::vector<std::string_view> text_lines(std::string_view text) {
    std::vector<std::string_view> out;
    while (!text.empty()) {
        const std::size_t lf = text.find('\n');
        std::string_view line = text.substr(0, lf);
        if (lf == std::string_view::npos) {
            text = {};
        } else {
            text.remove_prefix(lf + 1);
            if (line.ends_with('\r')) line.remove_suffix(1);
        }
        out.push_back(line);
    }
    return out;
}

// Fixed decimals, ties to even, as every number on the page is written.
std::string fixed(double x, int decimals) {
    return fmt::format("{:.{}f}", x, decimals);
}

std::string euro(double amount) {
    return "€ " + format_euro(amount);
}

// The document writes the rate with a decimal comma and at most one decimal: "22", "4,5".
std::string vat_percent(double iva) {
    if (std::fabs(iva - std::round(iva)) < 1e-9) return fixed(iva, 0);
    std::string s = fixed(iva, 1);
    std::replace(s.begin(), s.end(), '.', ',');
    return s;
}

// Lays the document out from top to bottom; y is the document's cursor.
class QuoteLayout {
public:
    QuoteLayout(const Preventivo& q, const Ditta& ditta)
        : doc_(fmt::format("Preventivo {}", q.numero)), numero_(q.numero), piede_(ditta.piede) {
        doc_.cursor = kTop;
    }

    PdfDocument& doc() { return doc_; }
    float& y() { return doc_.cursor; }

    void text(std::string_view s, bool bold, PdfColour c, float x, float y, float size) {
        doc_.draw_text(s, bold, c, x, y, size);
    }
    // Right-aligned: the text ends at `end`.
    void text_to(std::string_view s, bool bold, PdfColour c, float end, float y, float size) {
        doc_.draw_text_to(s, bold, c, end, y, size);
    }

    void footer() {
        doc_.draw_line(kPale, kLeft, 45.0f, 45.0f, 0.5f);
        // No footer line of the shop's: the page says only what it is, without a leading dash.
        const std::string page = fmt::format("Preventivo {} - pag. {}", numero_, doc_.pages.size());
        text(trim(piede_).empty() ? page : fmt::format("{} - {}", piede_, page), false, kGrey, kLeft, 32.0f, 8.0f);
    }

    void page_break() {
        footer();
        doc_.add_page();
        y() = kTop;
        table_header();
    }

    void table_header() {
        doc_.fill_rect(kBlue, kLeft, y() - 6.0f, kBodyWidth, 20.0f);
        text("Descrizione", true, kWhite, kTitleX, y(), 9.5f);
        text_to("Q.tà", true, kWhite, kQuantityEnd, y(), 9.5f);
        text_to("Prezzo unit.", true, kWhite, kUnitPriceEnd, y(), 9.5f);
        text_to("Importo", true, kWhite, kAmountEnd, y(), 9.5f);
        y() -= 26.0f;
    }

    // One table row: a bold title, grey detail lines under it and the three figures on the
    // title's baseline. The whole row moves to the next page when it does not fit.
    void row(std::string_view title, const std::vector<std::string>& details, std::string_view quantity,
             std::string_view unit_price, std::string_view amount) {
        const std::vector<std::string> title_lines = wrap_text(title, true, 10.0f, kDescriptionWidth);
        std::vector<std::string> detail_lines;
        for (const auto& d : details) {
            if (d.empty()) continue;
            for (auto& l : wrap_text(d, false, 8.5f, kDescriptionWidth)) detail_lines.push_back(std::move(l));
        }
        const float height =
            11.0f * static_cast<float>(detail_lines.size()) + 13.0f * static_cast<float>(title_lines.size()) + 8.0f;
        if (y() - height < kBottom) page_break();

        if (!title_lines.empty()) text(title_lines.front(), true, kDark, kTitleX, y(), 10.0f);
        text_to(quantity, false, kDark, kQuantityEnd, y(), 10.0f);
        text_to(unit_price, false, kDark, kUnitPriceEnd, y(), 10.0f);
        text_to(amount, true, kDark, kAmountEnd, y(), amount_size(amount, unit_price));
        y() -= 13.0f;
        for (std::size_t i = 1; i < title_lines.size(); ++i) {
            text(title_lines[i], true, kDark, kTitleX, y(), 10.0f);
            y() -= 13.0f;
        }
        for (const auto& l : detail_lines) {
            text(l, false, kGrey, kDetailX, y(), 8.5f);
            y() -= 11.0f;
        }
        y() -= 2.0f;
        doc_.draw_line(kPale, kLeft, y() + 4.0f, y() + 4.0f, 0.4f);
        y() -= 6.0f;
    }

private:
    // Only 49 points separate the unit price's end from the amount's: from € 1.000 on, a
    // bold amount at size 10 would touch or run into the unit price of its row. Such an
    // amount keeps its column end and is set just small enough to leave a gap of 4 points.
    static float amount_size(std::string_view amount, std::string_view unit_price) {
        constexpr float size = 10.0f;
        if (unit_price.empty()) return size;
        const float width = text_width(amount, true, size);
        if (kAmountEnd - width - kUnitPriceEnd >= kAmountGap) return size;
        return fitting_size(size, width, kAmountEnd - kUnitPriceEnd - kAmountGap);
    }

    PdfDocument doc_;
    const std::string& numero_;
    const std::string& piede_;
};

// Company name, its lines and a blue rule; returns the top of the quote and customer blocks.
float company_header(QuoteLayout& L, const Ditta& ditta, const DocumentLogo& logo) {
    L.y() = draw_company_header(L.doc(), ditta, L.y(), logo);
    return L.y();
}

// Returns where the block's widest line starts.
float quote_block(QuoteLayout& L, const Preventivo& q, std::uint32_t validita_giorni, float top) {
    float left = kPdfRightMargin;
    const auto line = [&](const std::string& s, bool bold, PdfColour c, float y, float size) {
        L.text_to(s, bold, c, kPdfRightMargin, y, size);
        left = std::min(left, kPdfRightMargin - text_width(s, bold, size));
    };
    line(fmt::format("PREVENTIVO N. {}", q.numero), true, kDark, top, 13.0f);
    line(fmt::format("Data: {}", iso_to_display(q.data)), false, kDark, top - 16.0f, 10.0f);
    if (validita_giorni != 0) {
        // A date that cannot be read leaves the validity line with an empty date.
        line(fmt::format("Valido fino al {}", iso_to_display(iso_plus_days(q.data, validita_giorni))), false, kGrey,
             top - 29.0f, 10.0f);
    }
    return left;
}

// The customer's name in bold 11.5, 13 points per line. A name that would come within 10
// points of the quote block (an association's full name, say) is set smaller, but not below
// the size of the address under it; below that it wraps onto further lines at that size.
void customer_name(QuoteLayout& L, std::string_view name, float quote_block_left) {
    constexpr float size = 11.5f;
    constexpr float least_size = 10.0f;
    const float room = quote_block_left - 10.0f - kLeft;
    const float width = text_width(name, true, size);
    std::vector<std::string> lines{std::string(name)};
    float drawn_size = size;
    // A quote number so long that no room is left changes nothing.
    if (width > room && room > 0) {
        drawn_size = fitting_size(size, width, room);
        if (drawn_size < least_size) {
            lines = wrap_text(name, true, least_size, room);
            float widest = 0;
            for (const auto& l : lines) widest = std::max(widest, text_width(l, true, least_size));
            // Only a single word wider than the room needs less.
            drawn_size = widest > room ? std::max(1.0f, fitting_size(least_size, widest, room)) : least_size;
        }
    }
    for (const auto& l : lines) {
        L.text(l, true, kDark, kLeft, L.y(), drawn_size);
        L.y() -= 13.0f;
    }
}

void customer_block(QuoteLayout& L, const Cliente& c, float quote_block_left) {
    L.text("Spett.le", false, kGrey, kLeft, L.y(), 9.0f);
    L.y() -= 14.0f;
    const std::string_view name = trim(c.nome);
    customer_name(L, name.empty() ? std::string_view("Cliente") : name, quote_block_left);
    for (const auto line : text_lines(c.indirizzo)) {
        const std::string_view t = trim(line);
        if (t.empty()) continue;
        L.text(t, false, kDark, kLeft, L.y(), 10.0f);
        L.y() -= 12.0f;
    }
    const std::string_view piva = trim(c.piva_cf);
    if (!piva.empty()) {
        L.text(fmt::format("P.IVA / C.F. {}", piva), false, kDark, kLeft, L.y(), 10.0f);
        L.y() -= 12.0f;
    }
}

void subject(QuoteLayout& L, std::string_view oggetto) {
    const std::string_view t = trim(oggetto);
    if (t.empty()) return;
    const auto lines = wrap_text(fmt::format("Oggetto: {}", t), true, 10.5f, kBodyWidth);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        L.text(lines[i], i == 0, kDark, kLeft, L.y(), 10.5f);
        L.y() -= 14.0f;
    }
    L.y() -= 8.0f;
}

void embroidery_row(QuoteLayout& L, const Riga& r, const LineCost& c) {
    const std::string_view name = trim(r.nome);
    const std::string title = name.empty() ? std::string("Ricamo") : fmt::format("Ricamo: {}", name);

    std::vector<std::string> details;
    std::string first = fmt::format("{} punti, {} {}", group_thousands(fmt::format("{}", r.punti)), r.colori,
                                    r.colori == 1 ? "colore" : "colori");
    if (r.larghezza_mm > 0 && r.altezza_mm > 0)
        first += fmt::format(", {} x {} mm", fixed(r.larghezza_mm, 0), fixed(r.altezza_mm, 0));
    first += fmt::format(", {} {} per capo", r.posizioni, r.posizioni == 1 ? "posizione" : "posizioni");
    details.push_back(std::move(first));
    if (r.fili_da_scheda && !r.fili.empty()) {
        std::vector<std::string> threads;
        threads.reserve(r.fili.size());
        // A needle the shop left without a thread has nothing to say here.
        for (const auto& f : r.fili)
            if (!f.nome.empty() || !f.marca.empty())
                threads.push_back(f.marca.empty() ? f.nome : fmt::format("{} ({})", f.nome, f.marca));
        if (!threads.empty()) details.push_back("Fili: " + join(threads, ", "));
    }
    if (!r.supplementi.empty()) details.push_back("Comprende: " + to_lower(join(r.supplementi, ", ")));
    if (auto discount = discount_applied_note(c)) details.push_back(std::move(*discount));

    L.row(title, details, fmt::format("{}", r.quantita), euro(c.price_per_piece), euro(c.embroidery_total));
}

void digitizing_row(QuoteLayout& L, const Riga& r, const LineCost& c, const Listino& listino) {
    static constexpr std::string_view title = "Puntatura (preparazione del disegno per la macchina)";
    if (r.punt_modo == DigitizingMode::Nessuna) {
        L.row(title, {"File già disponibile: nessun costo"}, "", "", euro(0));
        return;
    }
    if (c.digitizing_free) {
        L.row(title, {fmt::format("Omaggio per ordini da {} pezzi", listino.punt_gratis_da)}, "1", "", euro(0));
        return;
    }
    std::vector<std::string> details;
    if (r.n_modifiche > 0)
        details.push_back(
            fmt::format("Comprende {} {}", r.n_modifiche, r.n_modifiche == 1 ? "prova/modifica" : "prove/modifiche"));
    if (auto per_piece = digitizing_per_piece(r, c)) details.push_back(std::move(*per_piece));
    details.emplace_back("Si paga una volta sola: nei riordini con lo stesso disegno non si ripete");
    L.row(title, details, "1", euro(c.digitizing), euro(c.digitizing));
}

void garments_row(QuoteLayout& L, const Riga& r, const LineCost& c) {
    if (!r.capi_forniti) return;
    const std::string_view descr = trim(r.descr_capo);
    L.row(descr.empty() ? std::string_view("Capi forniti da noi") : descr, {}, fmt::format("{}", r.quantita),
          euro(r.prezzo_capo), euro(c.garments_price));
}

void totals(QuoteLayout& L, const QuoteCost& cost, double iva) {
    if (L.y() - 80.0f < kBottom) L.page_break();
    L.y() -= 6.0f;
    L.text("Imponibile", false, kDark, 380.0f, L.y(), 10.5f);
    L.text_to(euro(cost.taxable), false, kDark, kAmountEnd, L.y(), 10.5f);
    L.y() -= 15.0f;
    L.text(fmt::format("IVA {}%", vat_percent(iva)), false, kDark, 380.0f, L.y(), 10.5f);
    L.text_to(euro(cost.vat), false, kDark, kAmountEnd, L.y(), 10.5f);
    const float vat_y = L.y();
    L.doc().fill_rect(kPale, 372.0f, vat_y - 26.0f, 173.0f, 22.0f);
    L.text("TOTALE", true, kBlue, 380.0f, vat_y - 20.0f, 12.0f);
    L.text_to(euro(cost.total), true, kBlue, kAmountEnd, vat_y - 20.0f, 12.0f);
    L.y() = vat_y - 20.0f - 34.0f;
}

void notes(QuoteLayout& L, const Preventivo& q, const Impostazioni& s) {
    struct Paragraph {
        std::string text;
        bool bold;
        PdfColour colour;
    };
    std::vector<Paragraph> paragraphs;
    if (const auto t = trim(q.consegna); !t.empty())
        paragraphs.push_back({fmt::format("Consegna: {}", t), true, kDark});
    if (const auto t = trim(q.note); !t.empty()) paragraphs.push_back({std::string(t), false, kGrey});
    if (const auto t = trim(s.note_fisse); !t.empty()) paragraphs.push_back({std::string(t), false, kGrey});
    for (const auto& p : paragraphs) {
        for (const auto& line : wrap_text(p.text, p.bold, 9.5f, kBodyWidth)) {
            if (L.y() - 14.0f < kBottom) L.page_break();
            L.text(line, p.bold, p.colour, kLeft, L.y(), 9.5f);
            L.y() -= 12.5f;
        }
        L.y() -= 4.0f;
    }
}

void signature(QuoteLayout& L) {
    if (L.y() - 70.0f < kBottom) L.page_break();
    L.y() -= 26.0f;
    L.text("Data ______________", false, kDark, kLeft, L.y(), 10.0f);
    L.text("Firma per accettazione", false, kGrey, 330.0f, L.y() + 18.0f, 9.0f);
    L.doc().draw_line(kDark, 330.0f, L.y() - 2.0f, L.y() - 2.0f, 0.6f);
    L.y() -= 20.0f;
}

}  // namespace

namespace {

// The logo's box in the header, in points.
constexpr float kLogoHeight = 70.0f;        // 25 mm
constexpr float kLogoWidth = 170.0f;        // 60 mm
constexpr float kLogoAboveWidth = 300.0f;   // standing above the texts, a banner may be wider
constexpr float kLogoLeastHeight = 28.0f;   // 10 mm: less than this beside the texts, it goes above
constexpr float kLogoGap = 18.0f;           // from the widest text
constexpr float kLogoOverRule = 6.0f;       // from the rule under it
constexpr float kLogoOverName = 8.0f;       // from the name's capitals, standing above them
constexpr float kNameCapitals = 0.718f * 20.0f;  // Helvetica-Bold's capital height at the name's size

struct Box {
    float width = 0;
    float height = 0;
};

// The picture's size fitted into a box, its aspect kept.
Box fitted_box(const PdfImage& image, float width, float height) {
    if (image.width <= 0 || image.height <= 0 || width <= 0 || height <= 0) return {};
    const float scale = std::min(width / static_cast<float>(image.width), height / static_cast<float>(image.height));
    return {static_cast<float>(image.width) * scale, static_cast<float>(image.height) * scale};
}

}  // namespace

float draw_company_header(PdfDocument& doc, const Ditta& ditta, float top, const DocumentLogo& logo) {
    const std::vector<std::string_view> lines = text_lines(ditta.righe);
    float name_at = top;  // the name's baseline
    std::optional<float> logo_bottom;  // of a logo beside the texts
    if (logo) {
        float widest = text_width(ditta.nome, true, 20.0f);
        for (const auto line : lines) widest = std::max(widest, text_width(line, false, 9.5f));
        const float logo_top = top + kNameCapitals;
        const Box beside =
            fitted_box(*logo, std::min(kLogoWidth, kPdfRightMargin - kLeft - widest - kLogoGap), kLogoHeight);
        if (beside.height >= kLogoLeastHeight) {
            doc.draw_image(logo, kPdfRightMargin - beside.width, logo_top - beside.height, beside.width,
                           beside.height);
            logo_bottom = logo_top - beside.height;
        } else {
            const Box above = fitted_box(*logo, kLogoAboveWidth, kLogoHeight);
            doc.draw_image(logo, kLeft, logo_top - above.height, above.width, above.height);
            name_at = logo_top - above.height - kLogoOverName - kNameCapitals;
        }
    }
    float y = name_at;
    doc.draw_text(ditta.nome, true, kBlue, kLeft, y, 20.0f);
    y -= 16.0f;
    for (const auto line : lines) {
        doc.draw_text(line, false, kGrey, kLeft, y, 9.5f);
        y -= 12.0f;
    }
    y -= 4.0f;
    // The rule goes under whichever reaches lower, the texts or the logo.
    if (logo_bottom) y = std::min(y, *logo_bottom - kLogoOverRule);
    doc.draw_line(kBlue, kLeft, y, y, 1.2f);
    return y - 28.0f;
}

namespace {

// Writes the whole file through a hidden sibling renamed over it, so a viewer never opens
// half a document and a failed write keeps the earlier one; the system's error text on failure.
std::optional<std::string> write_file(const std::filesystem::path& path, std::string_view bytes) {
    if (auto written = file_safety::replace_file(path, file_safety::hidden_temporary(path), bytes); !written)
        return os_error_text(written.error());
    return std::nullopt;
}

}  // namespace

std::string build_quote_pdf(const Preventivo& q, const Impostazioni& s, const DocumentLogo& logo) {
    const QuoteCost cost = compute_quote(q.righe, q.listino, q.avvio_ordine);
    QuoteLayout L(q, s.ditta);

    const float top = s.intestazione ? company_header(L, s.ditta, logo) : kTop;
    const float quote_block_left = quote_block(L, q, s.validita_giorni, top);
    L.y() = top;
    customer_block(L, q.cliente, quote_block_left);
    L.y() = std::min(L.y(), top - 44.0f) - 14.0f;
    subject(L, q.oggetto);
    L.table_header();

    for (std::size_t i = 0; i < cost.lines.size() && i < q.righe.size(); ++i) {
        embroidery_row(L, q.righe[i], cost.lines[i]);
        digitizing_row(L, q.righe[i], cost.lines[i], q.listino);
        garments_row(L, q.righe[i], cost.lines[i]);
    }
    if (cost.order_start > 0) {
        L.row("Avvio ordine", {}, "1", euro(cost.order_start), euro(cost.order_start));
    }
    if (cost.minimum_topup > 0) {
        L.row("Integrazione al minimo d'ordine",
              {fmt::format("Ordine minimo € {} (ricamo e capi)", format_euro(q.listino.minimo_ordine))}, "", "",
              euro(cost.minimum_topup));
    }

    totals(L, cost, q.listino.iva);
    notes(L, q, s);
    if (q.firma) signature(L);
    L.footer();
    return L.doc().to_bytes();
}

Impostazioni settings_for_documents(const Impostazioni& settings) {
    if (!is_starting_ditta(settings.ditta)) return settings;
    Impostazioni plain = settings;
    plain.ditta = Ditta{"", "", ""};
    plain.intestazione = false;
    return plain;
}

std::string quote_pdf_file_name(const Preventivo& q) {
    return quote_document_file_name("Preventivo", q);
}

std::string quote_document_file_name(std::string_view kind, const Preventivo& q) {
    // Letters and digits of the first 30 characters of the name; anything else becomes '_'.
    const std::string customer(trim_underscores(underscore_non_alnum(q.cliente.nome, false, 30)));

    // The number is written as it is, except for what would take the file out of the folder.
    std::string numero = q.numero;
    std::replace(numero.begin(), numero.end(), '/', '_');
    std::replace(numero.begin(), numero.end(), '\0', '_');

    return customer.empty() ? fmt::format("{}_{}.pdf", kind, numero)
                            : fmt::format("{}_{}_{}.pdf", kind, numero, customer);
}

std::expected<std::filesystem::path, std::string> write_quote_pdf(const Preventivo& saved_quote,
                                                                  const Impostazioni& settings,
                                                                  const std::filesystem::path& folder,
                                                                  const DocumentLogo& logo) {
    return write_pdf_file(build_quote_pdf(saved_quote, settings, logo), folder, quote_pdf_file_name(saved_quote));
}

std::expected<std::filesystem::path, std::string> write_pdf_file(const std::string& bytes,
                                                                 const std::filesystem::path& folder,
                                                                 const std::string& name) {
    if (!folder.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        if (ec)
            return std::unexpected(
                fmt::format("Non riesco a creare la cartella dei PDF ({}).", os_error_text(ec.value())));
    }
    const std::filesystem::path target = folder / name;
    if (auto err = write_file(target, bytes))
        return std::unexpected(
            fmt::format("Non riesco a scrivere il PDF ({}). Forse e' aperto in un altro programma?", *err));
    return target;
}

}  // namespace tavolinex
