#include "pdf/lavoro.hpp"

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "designs/consumo.hpp"
#include "pdf/documento.hpp"
#include "pdf/house_style.hpp"
#include "pdf/pdf.hpp"
#include "pdf/sheet_parts.hpp"
#include "production/plan.hpp"
#include "util/dates.hpp"
#include "util/text.hpp"

namespace tavolinex {

namespace {

using namespace house;
using namespace sheet;

constexpr float kRight = kLeft + kBodyWidth;
constexpr PdfColour kFrame{0.78f, 0.8f, 0.84f};
constexpr float kPicture = 150.0f;  // side of a design's picture box
constexpr float kFactsX = kLeft + kPicture + 16.0f;

// Chart columns, as on the approval sheet.
constexpr float kNumberX = 56.0f;
constexpr float kChipX = 82.0f;
constexpr float kThreadX = 116.0f;
constexpr float kThreadWidth = 250.0f;
constexpr float kStitchesEnd = 440.0f;
constexpr float kMetresEnd = 539.0f;
constexpr float kRowHeight = 15.0f;

constexpr float kBox = 11.0f;      // a tick box per round
constexpr float kBoxStep = 16.5f;  // boxes from left to right margin: 30 a row
constexpr int kBoxesPerRow = static_cast<int>((kBodyWidth + kBoxStep - kBox) / kBoxStep);

// Heights of the parts of a design's block, as design() moves down the page.
constexpr float kJobHeading = 26.0f;     // "Foglio di lavoro ... consegna" on a page of its own
constexpr float kDesignHeading = 15.0f + 10.0f;  // the title, the line of garments and file
constexpr float kFactsTop = 14.0f;  // the first fact's baseline under the picture's top
constexpr float kFactLeading = 13.0f;
constexpr float kUnderPicture = 18.0f;
constexpr float kChartHead = 19.0f;
constexpr float kChartGap = 8.0f;                    // under the chart's last row
constexpr float kUnnamedNoteHeight = 13.0f;          // the note under a chart with needles not named
constexpr float kTotalsHeight = 14.0f + 13.0f + 20.0f;  // the design's thread, the order's, the note
constexpr float kRoundsHeading = 16.0f;
constexpr float kRoundsStart = 14.0f + kBoxStep;     // room for the rounds' heading and their first row
constexpr float kFactsWidth = kRight - kFactsX - 90.0f;

// Fact rows beside a design's picture: label, value.
using Facts = std::vector<std::pair<std::string, std::string>>;

std::uint64_t rounds_of(const Riga& r, const Macchina& m) {
    const std::uint64_t heads = std::max<std::uint32_t>(m.teste, 1);
    return (static_cast<std::uint64_t>(r.quantita) + heads - 1) / heads * r.posizioni;
}

// Lines on one job can be the same garments (a polo's chest and back are two lines of 40):
// the header counts designs and embroideries, which add up, and no garments, which do not.
std::string job_counts_text(const Preventivo& q) {
    std::set<std::string_view> files;
    std::uint64_t designs = 0, embroideries = 0;
    for (const Riga& r : q.righe) {
        // A line without a file is a design of its own; two lines of one file are one design.
        if (r.file.empty() || files.insert(r.file).second) ++designs;
        embroideries += static_cast<std::uint64_t>(r.quantita) * r.posizioni;
    }
    return fmt::format("{}  ·  {} in tutto", plural(designs, "disegno", "disegni"),
                       plural(embroideries, "ricamo", "ricami"));
}

class WorkOrder {
public:
    WorkOrder(const Preventivo& q, const Lavoro& job, const Macchina& m, const Impostazioni& s,
              const DocumentLogo& logo)
        : q_(q), job_(job), m_(m), s_(s), logo_(logo), doc_(fmt::format("Foglio di lavoro {}", q.numero)) {
        doc_.compress = true;
    }

    void header() {
        y_ = s_.intestazione ? draw_company_header(doc_, s_.ditta, kTop, logo_) : kTop;
        doc_.draw_text("Foglio di lavoro", true, kBlue, kLeft, y_, 18.0f);
        doc_.draw_text_to(fmt::format("Preventivo N. {}", q_.numero), true, kDark, kRight, y_, 11.0f);
        doc_.draw_text_to(fmt::format("Consegna: {}", iso_to_display(job_.consegna)), true, kDark, kRight, y_ - 15.0f,
                          11.0f);
        y_ -= 24.0f;
        const std::string_view name = trim(q_.cliente.nome);
        y_ = wrapped_text(doc_, fmt::format("Cliente: {}", name.empty() ? "Cliente" : name), true, kDark, kLeft, y_,
                          11.0f, 330.0f, 14.0f);
        const std::string_view subject = trim(q_.oggetto);
        if (!subject.empty())
            y_ = wrapped_text(doc_, fmt::format("Oggetto: {}", subject), false, kDark, kLeft, y_, 10.0f, kBodyWidth, 13.0f);
        const std::string machine = fmt::format("Macchina: {} ({})  ·  {}  ·  tempo macchina {}", trim(m_.nome),
                                                plural(std::max<std::uint32_t>(m_.teste, 1), "testa", "teste"),
                                                job_counts_text(q_), hours_minutes_text(job_machine_minutes(q_, m_)));
        y_ = wrapped_text(doc_, machine, false, kDark, kLeft, y_, 10.0f, kBodyWidth, 13.0f);
        const std::string_view notes = trim(q_.note);
        if (!notes.empty())
            y_ = wrapped_text(doc_, fmt::format("Note: {}", notes), false, kGrey, kLeft, y_, 9.5f, kBodyWidth, 12.0f);
        y_ -= 2.0f;
        doc_.draw_line(kPale, kLeft, y_, y_, 0.8f);
        y_ -= 20.0f;
    }

    void design(const Riga& r, const Design* d) {
        const Facts facts = facts_of(r, d);
        const ThreadUsage usage = d != nullptr ? thread_usage(*d) : ThreadUsage{};
        const float height = block_height(r, d, facts, usage);
        // A block that fits a page is kept whole, its boxes to tick with its picture and chart:
        // it moves on when the rest of this page cannot hold it (and another block is here, so
        // that no page is left with the header alone). A taller one starts wherever its picture
        // and facts fit, and its chart keeps its last row with the boxes.
        const bool fits_here = y_ - height >= kBottom;
        const bool fits_a_page = kTop - kJobHeading - height >= kBottom;
        if ((!fits_here && fits_a_page && page_has_design_) || y_ - 260.0f < kBottom) {
            // A page of its own still says whose job it is.
            new_page();
            doc_.draw_text(fitted(fmt::format("Foglio di lavoro {} - {} - consegna {}", q_.numero, trim(q_.cliente.nome),
                                              iso_to_display(job_.consegna)),
                                  true, 11.0f, kBodyWidth),
                           true, kDark, kLeft, y_, 11.0f);
            y_ -= kJobHeading;
        }
        const std::string_view name = trim(r.nome);
        const std::string title = name.empty() ? std::string("Ricamo") : fmt::format("Ricamo: {}", name);
        doc_.draw_text(fitted(title, true, 13.0f, kBodyWidth), true, kDark, kLeft, y_, 13.0f);
        y_ -= 15.0f;
        const std::uint64_t embroideries = static_cast<std::uint64_t>(r.quantita) * r.posizioni;
        doc_.draw_text(
            fitted(fmt::format("{}, {} per capo = {} - file {}", plural(r.quantita, "capo", "capi"),
                               plural(r.posizioni, "posizione", "posizioni"), plural(embroideries, "ricamo", "ricami"),
                               std::filesystem::path(r.file).filename().string()),
                   false, 9.5f, kBodyWidth),
            false, kGrey, kLeft, y_, 9.5f);
        y_ -= 10.0f;

        const float top = y_;
        doc_.stroke_rect(kFrame, 0.6f, kLeft, top - kPicture, kPicture, kPicture);
        if (d != nullptr)
            picture(*d, drawing_threads(r, *d), top);
        else
            doc_.draw_text("file non leggibile", false, kGrey, kLeft + 10.0f, top - kPicture / 2.0f, 9.0f);

        float fy = top - kFactsTop;
        for (const auto& [label, value] : facts) {
            doc_.draw_text(label, false, kGrey, kFactsX, fy, 9.5f);
            fy = wrapped_text(doc_, value, true, kDark, kFactsX + 90.0f, fy, 10.0f, kFactsWidth, kFactLeading);
            fy -= 2.0f;
        }
        y_ = std::min(top - kPicture, fy) - kUnderPicture;

        if (d != nullptr) {
            chart(r, *d, usage, title);
            totals(r, usage, title);
        }
        rounds(r, title);
        y_ -= 14.0f;
        page_has_design_ = true;
    }

    std::string finish() {
        footer();
        return doc_.to_bytes();
    }

private:
    Facts facts_of(const Riga& r, const Design* d) const {
        Facts out;
        if (d != nullptr) {
            out.emplace_back("Misure", fmt::format("{} x {} mm", millimetres(d->width_mm), millimetres(d->height_mm)));
            out.emplace_back("Punti", stitch_count_text(d->stitches));
            out.emplace_back("Colori", fmt::format("{}  ({})", d->colour_changes + 1,
                                                   plural(d->colour_changes, "cambio", "cambi")));
        } else {
            out.emplace_back("Punti", stitch_count_text(r.punti));
            out.emplace_back("Colori", fmt::format("{}", r.colori));
            // Without the design there is no chart: the threads the shop gave are listed here.
            if (std::string threads = needles_text(r); !threads.empty()) out.emplace_back("Fili", threads);
        }
        out.emplace_back("Posizioni", plural(r.posizioni, "posizione", "posizioni"));
        // A supplement names what makes a position dearer ("Posizione scomoda", "Cappello"),
        // never where the design goes: a row of its own.
        if (!r.supplementi.empty()) out.emplace_back("Supplementi", join(r.supplementi, ", "));
        const std::string_view garment = trim(r.descr_capo);
        if (!garment.empty()) out.emplace_back("Capi", std::string(garment));
        const std::string_view colour_notes = trim(r.note_colori);
        if (!colour_notes.empty()) out.emplace_back("Note", std::string(colour_notes));
        out.emplace_back("Giri", fmt::format("{} con {}", rounds_of(r, m_),
                                             plural(std::max<std::uint32_t>(m_.teste, 1), "testa", "teste")));
        return out;
    }

    // From a block's first baseline down to the foot of its last row of boxes, by the same
    // steps as design() and the checks that would break its page.
    float block_height(const Riga& r, const Design* d, const Facts& facts, const ThreadUsage& usage) const {
        float facts_height = kFactsTop;
        for (const auto& fact : facts)
            facts_height +=
                static_cast<float>(wrap_text(fact.second, true, 10.0f, kFactsWidth).size()) * kFactLeading + 2.0f;
        float h = kDesignHeading + std::max(kPicture, facts_height) + kUnderPicture;
        if (d != nullptr)
            h += kChartHead + static_cast<float>(usage.blocks.size()) * kRowHeight + unnamed_note_height(r, *d) +
                 kChartGap + kTotalsHeight;
        const std::uint64_t rows = std::max<std::uint64_t>(
            (rounds_of(r, m_) + kBoxesPerRow - 1) / static_cast<std::uint64_t>(kBoxesPerRow), 1);
        // Past ~40,000 rows of boxes a float no longer counts them; such a block fits no page anyway.
        const float box_rows = static_cast<float>(std::min<std::uint64_t>(rows, 100000));
        return h + std::max(kRoundsStart, kRoundsHeading + (box_rows - 1.0f) * kBoxStep + kBox);
    }

    // The note under a chart that names a needle it cannot colour.
    static bool has_unnamed_thread(const std::vector<ChartThread>& threads) {
        return std::any_of(threads.begin(), threads.end(), [](const ChartThread& t) { return !t.coloured; });
    }
    static float unnamed_note_height(const Riga& r, const Design& d) {
        return has_unnamed_thread(chart_threads(r, d)) ? kUnnamedNoteHeight : 0.0f;
    }

    void picture(const Design& d, const std::vector<Filo>& colours, float top) {
        const DesignOutline outline = design_outline(d);
        const float room = kPicture - 16.0f;
        const double w = std::max<double>(outline.width_mm, 0.1), h = std::max<double>(outline.height_mm, 0.1);
        const float scale = static_cast<float>(std::min(room / w, room / h));  // points per mm
        const float x0 = kLeft + (kPicture - static_cast<float>(w) * scale) / 2.0f;
        const float y0 = top - (kPicture - static_cast<float>(h) * scale) / 2.0f;
        for (std::size_t i = 0; i < outline.blocks.size(); ++i)
            doc_.draw_polylines(pdf_colour(block_colour(colours, i)), 0.5f, x0, y0, scale / 10.0f, outline.blocks[i]);
    }

    void chart_header() {
        doc_.fill_rect(kPale, kLeft, y_ - 5.0f, kBodyWidth, 17.0f);
        doc_.draw_text("Ago", true, kDark, kNumberX - 4.0f, y_, 9.0f);
        doc_.draw_text("Colore", true, kDark, kChipX - 2.0f, y_, 9.0f);
        doc_.draw_text("Filo", true, kDark, kThreadX, y_, 9.0f);
        doc_.draw_text_to("Punti", true, kDark, kStitchesEnd, y_, 9.0f);
        doc_.draw_text_to("Filo sopra", true, kDark, kMetresEnd, y_, 9.0f);
        y_ -= kChartHead;
    }

    void chart(const Riga& r, const Design& d, const ThreadUsage& usage, const std::string& title) {
        const std::vector<ChartThread> threads = chart_threads(r, d);
        const float note = has_unnamed_thread(threads) ? kUnnamedNoteHeight : 0.0f;
        // The last row keeps the note, the totals and the first boxes with it, so that a chart
        // running over a page never leaves them alone on the next; the first row keeps the header.
        const auto room_for = [&](std::size_t i) {
            return kRowHeight +
                   (i + 1 == usage.blocks.size() ? note + kChartGap + kTotalsHeight + kRoundsStart : 0.0f);
        };
        if (!usage.blocks.empty() && y_ - kChartHead - room_for(0) < kBottom) continue_page(title);
        chart_header();
        for (std::size_t i = 0; i < usage.blocks.size(); ++i) {
            if (y_ - room_for(i) < kBottom) {
                continue_page(title);
                chart_header();
            }
            const ChartThread& t = threads[i];
            doc_.draw_text(fmt::format("{}", i + 1), false, kDark, kNumberX, y_, 9.5f);
            chart_chip(doc_, t, kChipX, y_);
            doc_.draw_text(fitted(t.label, false, 9.5f, kThreadWidth), false, kDark, kThreadX, y_, 9.5f);
            doc_.draw_text_to(stitch_count_text(static_cast<std::uint32_t>(
                                  std::min<std::uint64_t>(usage.blocks[i].stitches, 0xFFFFFFFFu))),
                              false, kDark, kStitchesEnd, y_, 9.5f);
            doc_.draw_text_to(fmt::format("{} m", metres_text(usage.blocks[i].top_mm)), false, kDark, kMetresEnd, y_,
                              9.5f);
            doc_.draw_line(kPale, kLeft, y_ - 5.0f, y_ - 5.0f, 0.4f);
            y_ -= kRowHeight;
        }
        if (note > 0.0f) {
            if (y_ - note < kBottom) continue_page(title);
            doc_.draw_text(kUnnamedThreadsNote, false, kGrey, kLeft, y_ - 2.0f, 8.5f);
            y_ -= note;
        }
        y_ -= kChartGap;
    }

    void totals(const Riga& r, const ThreadUsage& usage, const std::string& title) {
        if (y_ - 3 * 14.0f < kBottom) continue_page(title);
        const auto amount = [](const ThreadAmount& a) {
            return fmt::format("{} m sopra, {} m spolina", metres_text(a.top_mm), metres_text(a.bobbin_mm));
        };
        const std::uint64_t embroideries = static_cast<std::uint64_t>(r.quantita) * r.posizioni;
        doc_.draw_text(fmt::format("Filo stimato per ricamo: {}", amount(usage.total)), false, kDark, kLeft, y_, 10.0f);
        y_ -= 14.0f;
        doc_.draw_text(fmt::format("Per l'ordine ({} x {} = {}): {}", plural(r.quantita, "capo", "capi"),
                                   plural(r.posizioni, "posizione", "posizioni"),
                                   plural(embroideries, "ricamo", "ricami"), amount(times(usage.total, embroideries))),
                       true, kDark, kLeft, y_, 10.0f);
        y_ -= 13.0f;
        doc_.draw_text(kThreadEstimateNote, false, kGrey, kLeft, y_, 8.5f);
        y_ -= 20.0f;
    }

    // One box per round of the heads, to tick at the machine.
    void rounds(const Riga& r, const std::string& title) {
        const std::uint64_t n = rounds_of(r, m_);
        if (y_ - kRoundsStart < kBottom) continue_page(title);
        doc_.draw_text(fmt::format("Giri fatti (un giro = {} alla volta):",
                                   plural(std::max<std::uint32_t>(m_.teste, 1), "capo", "capi")),
                       true, kDark, kLeft, y_, 10.0f);
        y_ -= kRoundsHeading;
        for (std::uint64_t i = 0; i < n; ++i) {
            const int col = static_cast<int>(i % static_cast<std::uint64_t>(kBoxesPerRow));
            if (col == 0 && i > 0) y_ -= kBoxStep;
            if (col == 0 && y_ - kBox < kBottom) continue_page(title);
            doc_.stroke_rect(kGrey, 0.6f, kLeft + static_cast<float>(col) * kBoxStep, y_ - kBox + 8.0f, kBox, kBox);
        }
        y_ -= kBoxStep;
    }

    void new_page() {
        footer();
        doc_.add_page();
        y_ = kTop;
        page_has_design_ = false;
    }

    void continue_page(const std::string& title) {
        new_page();
        doc_.draw_text(fmt::format("Foglio di lavoro {} - {} (segue)", q_.numero, title), true, kDark, kLeft, y_,
                       11.0f);
        y_ -= 26.0f;
    }

    void footer() { page_footer(doc_, s_.ditta, fmt::format("Foglio di lavoro {}", q_.numero)); }

    const Preventivo& q_;
    const Lavoro& job_;
    const Macchina& m_;
    const Impostazioni& s_;
    const DocumentLogo& logo_;
    PdfDocument doc_;
    float y_ = kTop;
    bool page_has_design_ = false;  // a whole block can move on to a new page without leaving this one bare
};

}  // namespace

std::string build_work_order_pdf(const Preventivo& quote, const Lavoro& job, const Macchina& machine,
                                 const Impostazioni& settings, std::span<const Design* const> designs,
                                 const DocumentLogo& logo) {
    WorkOrder sheet(quote, job, machine, settings, logo);
    sheet.header();
    for (std::size_t i = 0; i < quote.righe.size(); ++i)
        sheet.design(quote.righe[i], i < designs.size() ? designs[i] : nullptr);
    return sheet.finish();
}

std::string work_order_file_name(const Preventivo& quote) {
    return quote_document_file_name("Lavoro", quote);
}

std::expected<std::filesystem::path, std::string> write_work_order_pdf(const Preventivo& quote, const Lavoro& job,
                                                                       const Macchina& machine,
                                                                       const Impostazioni& settings,
                                                                       std::span<const Design* const> designs,
                                                                       const std::filesystem::path& folder,
                                                                       const DocumentLogo& logo) {
    return write_pdf_file(build_work_order_pdf(quote, job, machine, settings, designs, logo), folder,
                          work_order_file_name(quote));
}

}  // namespace tavolinex
