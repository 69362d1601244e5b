#include "pdf/approvazione.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "costing/presentazione.hpp"
#include "designs/consumo.hpp"
#include "pdf/documento.hpp"
#include "pdf/house_style.hpp"
#include "pdf/pdf.hpp"
#include "pdf/sheet_parts.hpp"
#include "util/dates.hpp"
#include "util/text.hpp"

namespace tavolinex {

namespace {

using namespace house;
using namespace sheet;

constexpr double kPointsPerMm = 72.0 / 25.4;
constexpr PdfColour kFrame{0.78f, 0.8f, 0.84f};
constexpr float kRight = kLeft + kBodyWidth;

// Chart columns.
constexpr float kNumberX = 56.0f;
constexpr float kChipX = 78.0f;
constexpr float kThreadX = 112.0f;
constexpr float kThreadWidth = 250.0f;
constexpr float kStitchesEnd = 440.0f;
constexpr float kMetresEnd = 539.0f;
constexpr float kRowHeight = 15.0f;

// Everything under the drawing box except the chart rows: facts, chart header, notes,
// totals, signature box and the gaps between them.
constexpr float kBelowBox = 30.0f + 22.0f + 2 * 13.0f + 3 * 14.0f + 12.0f + 80.0f;
constexpr float kLeastBox = 200.0f;
constexpr float kMostBox = 380.0f;

class Sheet {
public:
    Sheet(const Preventivo& q, const Impostazioni& s)
        : q_(q), s_(s), doc_(fmt::format("Foglio di approvazione {}", q.numero)) {
        doc_.compress = true;
    }

    void line_page(const Riga& r, const Design& d) {
        if (pages_started_++ > 0) {
            footer();
            doc_.add_page();
        }
        y_ = s_.intestazione ? draw_company_header(doc_, s_.ditta, kTop) : kTop;
        heading();
        const std::string title = line_title(r);
        for (const auto& line : wrap_text(title, true, 13.0f, kBodyWidth)) {
            doc_.draw_text(line, true, kDark, kLeft, y_, 13.0f);
            y_ -= 15.0f;
        }
        const std::string details = fmt::format("{}, {} per capo - file {}", plural(r.quantita, "capo", "capi"),
                                                plural(r.posizioni, "posizione", "posizioni"),
                                                std::filesystem::path(r.file).filename().string());
        doc_.draw_text(fitted(details, false, 9.5f, kBodyWidth), false, kGrey, kLeft, y_, 9.5f);
        y_ -= 14.0f;

        const ThreadUsage usage = thread_usage(d);
        drawing(d, usage.blocks.size());
        facts(d);
        chart(d, usage, title);
        totals(r, usage, title);
        signature(title);
    }

    std::string finish() {
        footer();
        return doc_.to_bytes();
    }

private:
    static std::string line_title(const Riga& r) {
        const std::string_view name = trim(r.nome);
        return name.empty() ? std::string("Ricamo") : fmt::format("Ricamo: {}", name);
    }

    void heading() {
        doc_.draw_text("Foglio di approvazione", true, kBlue, kLeft, y_, 18.0f);
        doc_.draw_text_to(fmt::format("Preventivo N. {}", q_.numero), true, kDark, kRight, y_, 11.0f);
        doc_.draw_text_to(fmt::format("Data: {}", iso_to_display(q_.data)), false, kDark, kRight, y_ - 14.0f, 10.0f);
        y_ -= 24.0f;
        const std::string_view name = trim(q_.cliente.nome);
        if (!name.empty()) {
            for (const auto& line : wrap_text(fmt::format("Cliente: {}", name), true, 11.0f, 330.0f)) {
                doc_.draw_text(line, true, kDark, kLeft, y_, 11.0f);
                y_ -= 14.0f;
            }
        } else {
            y_ -= 14.0f;
        }
        y_ -= 2.0f;
        doc_.draw_line(kPale, kLeft, y_, y_, 0.8f);
        y_ -= 20.0f;
    }

    // The box with the design, its scale and its dimension lines.
    void drawing(const Design& d, std::size_t chart_rows) {
        const float wanted = y_ - kBottom - kBelowBox - kRowHeight * static_cast<float>(chart_rows);
        const float height = std::clamp(wanted, kLeastBox, kMostBox);
        const float top = y_;
        const float bottom = y_ - height;
        doc_.stroke_rect(kFrame, 0.6f, kLeft, bottom, kBodyWidth, height);

        const DesignOutline outline = design_outline(d);
        // Room for the design inside the box, with space for the scale above it and for the
        // dimension lines under it and on its right.
        const float area_left = kLeft + 16.0f;
        const float area_right = kRight - 70.0f;
        const float area_top = top - 28.0f;
        const float area_bottom = bottom + 34.0f;
        const double width_pt = outline.width_mm * kPointsPerMm;
        const double height_pt = outline.height_mm * kPointsPerMm;
        const double reduction = approval_scale(width_pt, height_pt, area_right - area_left, area_top - area_bottom);

        const std::string scale = scale_text(reduction);
        doc_.draw_text(scale, true, kDark, kLeft + 10.0f, top - 16.0f, 10.0f);
        doc_.draw_text(reduction == 1.0 ? "disegno a grandezza reale" : "disegno ridotto per stare nel foglio", false,
                       kGrey, kLeft + 14.0f + text_width(scale, true, 10.0f), top - 16.0f, 9.0f);

        const float drawn_w = static_cast<float>(width_pt / reduction);
        const float drawn_h = static_cast<float>(height_pt / reduction);
        const float x0 = area_left + (area_right - area_left - drawn_w) / 2.0f;
        const float y0 = area_top - (area_top - area_bottom - drawn_h) / 2.0f;
        const float unit = static_cast<float>(kPointsPerMm / 10.0 / reduction);
        // A stitch line about as wide as a thread at real size, thinner when reduced.
        const float thickness = std::max(0.25f, 0.8f / static_cast<float>(std::sqrt(reduction)));
        for (std::size_t i = 0; i < outline.blocks.size(); ++i)
            doc_.draw_polylines(pdf_colour(block_colour(d, i)), thickness, x0, y0, unit, outline.blocks[i]);

        // Width under the design, height on its right, each with end ticks and its measure.
        const float dim_y = y0 - drawn_h - 12.0f;
        doc_.stroke_line(kGrey, 0.6f, x0, dim_y, x0 + drawn_w, dim_y);
        doc_.stroke_line(kGrey, 0.6f, x0, dim_y - 4.0f, x0, dim_y + 4.0f);
        doc_.stroke_line(kGrey, 0.6f, x0 + drawn_w, dim_y - 4.0f, x0 + drawn_w, dim_y + 4.0f);
        const std::string width_text = fmt::format("{} mm", millimetres(d.width_mm));
        doc_.draw_text(width_text, false, kDark, x0 + drawn_w / 2.0f - text_width(width_text, false, 9.0f) / 2.0f,
                       dim_y - 12.0f, 9.0f);
        const float dim_x = x0 + drawn_w + 12.0f;
        doc_.stroke_line(kGrey, 0.6f, dim_x, y0, dim_x, y0 - drawn_h);
        doc_.stroke_line(kGrey, 0.6f, dim_x - 4.0f, y0, dim_x + 4.0f, y0);
        doc_.stroke_line(kGrey, 0.6f, dim_x - 4.0f, y0 - drawn_h, dim_x + 4.0f, y0 - drawn_h);
        doc_.draw_text(fmt::format("{} mm", millimetres(d.height_mm)), false, kDark, dim_x + 6.0f,
                       y0 - drawn_h / 2.0f - 3.0f, 9.0f);
        y_ = bottom - 16.0f;
    }

    void facts(const Design& d) {
        const double minutes = static_cast<double>(d.stitches) / q_.listino.punti_ora * 60.0;
        const std::string line = fmt::format("{} x {} mm · {} punti · {} · {} · {} per ricamo", millimetres(d.width_mm),
                                             millimetres(d.height_mm), stitch_count_text(d.stitches),
                                             plural(d.colour_changes, "cambio colore", "cambi colore"),
                                             plural(d.jumps, "salto", "salti"), machine_time_text(minutes));
        for (const auto& l : wrap_text(line, false, 9.5f, kBodyWidth)) {
            doc_.draw_text(l, false, kDark, kLeft, y_, 9.5f);
            y_ -= 13.0f;
        }
        y_ -= 6.0f;
    }

    void chart_header() {
        doc_.fill_rect(kPale, kLeft, y_ - 5.0f, kBodyWidth, 17.0f);
        doc_.draw_text("N.", true, kDark, kNumberX, y_, 9.0f);
        doc_.draw_text("Colore", true, kDark, kChipX - 2.0f, y_, 9.0f);
        doc_.draw_text("Filo", true, kDark, kThreadX, y_, 9.0f);
        doc_.draw_text_to("Punti", true, kDark, kStitchesEnd, y_, 9.0f);
        doc_.draw_text_to("Filo sopra", true, kDark, kMetresEnd, y_, 9.0f);
        y_ -= 19.0f;
    }

    // Footer, a new page and a short heading saying which design goes on.
    void continue_on_new_page(const std::string& title) {
        footer();
        doc_.add_page();
        y_ = kTop;
        doc_.draw_text(fmt::format("Foglio di approvazione {} - {} (segue)", q_.numero, title), true, kDark, kLeft, y_,
                       11.0f);
        y_ -= 26.0f;
    }

    void chart(const Design& d, const ThreadUsage& usage, const std::string& title) {
        chart_header();
        bool unnamed = false;
        for (std::size_t i = 0; i < usage.blocks.size(); ++i) {
            if (y_ - kRowHeight < kBottom) {
                continue_on_new_page(title);
                chart_header();
            }
            const ChartThread t = chart_thread(d, i);
            unnamed = unnamed || !t.named;
            doc_.draw_text(fmt::format("{}", i + 1), false, kDark, kNumberX, y_, 9.5f);
            doc_.fill_rect(pdf_colour(t.chip), kChipX, y_ - 2.5f, 26.0f, 10.0f);
            doc_.stroke_rect(kGrey, 0.4f, kChipX, y_ - 2.5f, 26.0f, 10.0f);
            doc_.draw_text(fitted(t.label, false, 9.5f, kThreadWidth), false, kDark, kThreadX, y_, 9.5f);
            doc_.draw_text_to(stitch_count_text(static_cast<std::uint32_t>(
                                  std::min<std::uint64_t>(usage.blocks[i].stitches, 0xFFFFFFFFu))),
                              false, kDark, kStitchesEnd, y_, 9.5f);
            doc_.draw_text_to(fmt::format("{} m", metres_text(usage.blocks[i].top_mm)), false, kDark, kMetresEnd, y_,
                              9.5f);
            doc_.draw_line(kPale, kLeft, y_ - 5.0f, y_ - 5.0f, 0.4f);
            y_ -= kRowHeight;
        }
        if (unnamed) {
            if (y_ - 13.0f < kBottom) continue_on_new_page(title);
            doc_.draw_text("Il file non dice il nome di tutti i fili: per quelli il colore è indicativo.", false, kGrey,
                           kLeft, y_ - 2.0f, 8.5f);
            y_ -= 13.0f;
        }
        y_ -= 8.0f;
    }

    void totals(const Riga& r, const ThreadUsage& usage, const std::string& title) {
        if (y_ - 3 * 14.0f - 14.0f < kBottom) continue_on_new_page(title);
        const auto amount = [](const ThreadAmount& a) {
            return fmt::format("{} m sopra, {} m spolina", metres_text(a.top_mm), metres_text(a.bobbin_mm));
        };
        const auto line = [&](const std::string& s) {
            doc_.draw_text(s, true, kDark, kLeft, y_, 10.0f);
            y_ -= 14.0f;
        };
        line(fmt::format("Filo stimato per ricamo: {}", amount(usage.total)));
        if (r.posizioni > 1)
            line(fmt::format("Per capo ({} posizioni): {}", r.posizioni, amount(times(usage.total, r.posizioni))));
        const std::uint64_t embroideries = static_cast<std::uint64_t>(r.quantita) * r.posizioni;
        line(fmt::format("Per l'ordine ({} x {} = {}): {}", plural(r.quantita, "capo", "capi"),
                         plural(r.posizioni, "posizione", "posizioni"), plural(embroideries, "ricamo", "ricami"),
                         amount(times(usage.total, embroideries))));
        doc_.draw_text(kThreadEstimateNote, false, kGrey, kLeft, y_, 8.5f);
        y_ -= 22.0f;
    }

    void signature(const std::string& title) {
        constexpr float height = 62.0f;
        if (y_ - height < kBottom) continue_on_new_page(title);
        const float top = y_;
        doc_.stroke_rect(kGrey, 0.6f, kLeft, top - height, kBodyWidth, height);
        doc_.draw_text("Approvo il disegno, le misure e i colori di questo foglio.", false, kDark, kLeft + 10.0f,
                       top - 16.0f, 9.5f);
        doc_.draw_text("Approvato da", false, kGrey, kLeft + 10.0f, top - 48.0f, 9.0f);
        doc_.stroke_line(kDark, 0.6f, kLeft + 72.0f, top - 50.0f, kLeft + 300.0f, top - 50.0f);
        doc_.draw_text("Data", false, kGrey, kLeft + 320.0f, top - 48.0f, 9.0f);
        doc_.stroke_line(kDark, 0.6f, kLeft + 345.0f, top - 50.0f, kRight - 12.0f, top - 50.0f);
        y_ = top - height - 10.0f;
    }

    void footer() {
        doc_.draw_line(kPale, kLeft, 45.0f, 45.0f, 0.5f);
        const std::string_view piede = trim(s_.ditta.piede);
        const std::string page = fmt::format("Foglio di approvazione {} - pag. {}", q_.numero, doc_.pages.size());
        doc_.draw_text(piede.empty() ? page : fmt::format("{} - {}", piede, page), false, kGrey, kLeft, 32.0f, 8.0f);
    }

    const Preventivo& q_;
    const Impostazioni& s_;
    PdfDocument doc_;
    float y_ = kTop;
    int pages_started_ = 0;
};

}  // namespace

double approval_scale(double width, double height, double room_width, double room_height) {
    if (width <= room_width && height <= room_height) return 1.0;
    static constexpr double kSteps[] = {1.0, 1.25, 1.5, 2.0, 2.5, 3.0, 4.0, 5.0, 6.0, 8.0};
    for (double decade = 1.0; decade < 1e12; decade *= 10.0)
        for (double step : kSteps) {
            const double r = step * decade;
            if (r > 1.0 && width / r <= room_width && height / r <= room_height) return r;
        }
    return 1e12;
}

std::string scale_text(double reduction) {
    std::string n = fmt::format("{:.2f}", reduction);
    while (n.back() == '0') n.pop_back();
    if (n.back() == '.') n.pop_back();
    std::replace(n.begin(), n.end(), '.', ',');
    return fmt::format("Scala 1:{}", n);
}

std::string build_approval_pdf(const Preventivo& q, const Impostazioni& s, std::span<const Design* const> designs) {
    Sheet sheet(q, s);
    for (std::size_t i = 0; i < q.righe.size() && i < designs.size(); ++i)
        if (designs[i] != nullptr) sheet.line_page(q.righe[i], *designs[i]);
    return sheet.finish();
}

std::string approval_pdf_file_name(const Preventivo& q) {
    return quote_document_file_name("Approvazione", q);
}

std::expected<std::filesystem::path, std::string> write_approval_pdf(const Preventivo& saved_quote,
                                                                     const Impostazioni& settings,
                                                                     std::span<const Design* const> designs,
                                                                     const std::filesystem::path& folder) {
    if (std::none_of(designs.begin(), designs.end(), [](const Design* d) { return d != nullptr; }))
        return std::unexpected("Nessuna riga ha un ricamo leggibile: non c'è niente da approvare.");
    return write_pdf_file(build_approval_pdf(saved_quote, settings, designs), folder,
                          approval_pdf_file_name(saved_quote));
}

namespace sheet {

PdfColour pdf_colour(const std::array<std::uint8_t, 3>& rgb) {
    return {static_cast<float>(rgb[0]) / 255.0f, static_cast<float>(rgb[1]) / 255.0f,
            static_cast<float>(rgb[2]) / 255.0f};
}

std::string hex_colour(const std::array<std::uint8_t, 3>& rgb) {
    return fmt::format("#{:02X}{:02X}{:02X}", rgb[0], rgb[1], rgb[2]);
}

std::string millimetres(double mm) {
    std::string s = fmt::format("{:.1f}", mm);
    std::replace(s.begin(), s.end(), '.', ',');
    return s;
}

std::string plural(std::uint64_t n, std::string_view one, std::string_view many) {
    return fmt::format("{} {}", n, n == 1 ? one : many);
}

ChartThread chart_thread(const Design& d, std::size_t i) {
    if (i < d.threads.size()) {
        const Filo& f = d.threads[i];
        const std::string_view nome = trim(f.nome);
        const std::string_view marca = trim(f.marca);
        std::string label;
        if (!nome.empty() && !marca.empty())
            label = fmt::format("{} ({})", nome, marca);
        else
            label = std::string(nome.empty() ? marca : nome);
        if (label.empty()) return {hex_colour(f.rgb), f.rgb, false};
        return {std::move(label), f.rgb, true};
    }
    const auto rgb = block_colour(d, i);
    return {hex_colour(rgb), rgb, false};
}

// A text cut with "..." so that it fits `width`.
std::string fitted(std::string text, bool bold, float size, float width) {
    if (text_width(text, bold, size) <= width) return text;
    while (!text.empty() && text_width(text + "...", bold, size) > width) {
        std::size_t cut = text.size() - 1;
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
        text.resize(cut);
    }
    return text + "...";
}

}  // namespace sheet

}  // namespace tavolinex
