/*
 * Builds the sheet a customer signs to approve the embroideries of a quote: for each design a
 * scaled drawing with its measures, a thread chart, thread totals and a signature box.
 * build_approval_pdf feeds the rows with a design to one Sheet, whose cursor y_ is moved down by
 * one drawing method after another. The layout is measured before anything of the design is drawn,
 * so the measuring methods repeat the distances of the drawing ones and must change with them. The
 * functions in namespace sheet at the end are small parts that other code can call as well.
 */
#include "pdf/approvazione.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "costing/calcolo.hpp"
#include "costing/presentazione.hpp"
#include "designs/consumo.hpp"
#include "threads/needle_threads.hpp"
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
constexpr PdfColour kRed{0.776f, 0.157f, 0.157f};
constexpr float kRight = kLeft + kBodyWidth;

// The drawing box: the scale above the design, the width's dimension line under it and, when
// there is room, the height's on its right.
constexpr float kScaleBand = 28.0f;
// The width's line runs 12 points under the design and its measure 12 points lower, which leaves
// 10 points above the frame.
constexpr float kDimensionBand = 34.0f;
constexpr float kLeastDrawingHeight = 72.0f;  // planned even when long titles leave less

// A chart beside the drawing gets at least this width; the drawing's column at least the other.
constexpr float kColumnGap = 12.0f;
// At this width chart_columns leaves 87 points for the thread's name (260 less 173 for the other
// columns and margins), and longer names wrap.
constexpr float kLeastBesideChart = 260.0f;
constexpr float kLeastDrawingColumn = 170.0f;
constexpr float kBesidePadding = 10.0f;

// The height of a row with a one-line name; row_height adds 11 points for a second line.
constexpr float kRowHeight = 15.0f;
// Charts up to this many rows are kept in one piece when they start below the drawing; longer ones
// may break between rows.
constexpr std::size_t kShortChartRows = 6;
constexpr float kChartHeaderHeight = 19.0f;
// Used both by signature, which draws the box, and by tail_height, which keeps room for it.
constexpr float kSignatureHeight = 62.0f;

// A design larger than any hoop is a damaged file: a box of kilometres would be drawn at a
// scale too small to show anything. Real fields stay well under two metres.
constexpr double kMostDrawableMm = 10'000.0;

// A chart of thousands of colours (a damaged file again) lists this many and sums the rest.
constexpr std::size_t kMostChartRows = 200;

// Millimetres with one decimal, Italian style: "2.400,0".
std::string millimetres_text(double mm) {
    // A damaged file can give infinity or NaN, which has no digits to group.
    if (!std::isfinite(mm)) return "n.d.";
    // The sign is set aside so that only digits reach group_thousands.
    const std::string s = fmt::format("{:.1f}", std::fabs(mm));
    const std::size_t dot = s.find('.');
    // The minus is dropped when the rounded text is zero: -0.04 gives "0,0" and not "-0,0", while
    // -2400 gives "-2.400,0".
    return fmt::format("{}{},{}", mm < 0 && s != "0.0" ? "-" : "", group_thousands(s.substr(0, dot)), s.substr(dot + 1));
}

// Where the chart's columns fall between `left` and the right margin.
struct ChartColumns {
    // Positions are in points from the page's left edge. The names in _x are left edges of their
    // column, those in _end are right edges that numbers are aligned to.
    float left = kLeft;
    float number_x = 0, chip_x = 0, thread_x = 0, thread_width = 0, stitches_end = 0, metres_end = 0;
};
// The two number columns hang from the right margin and the first three from `left`, so the
// thread's name takes up the difference: its width is the chart's width less 173 points. Moving
// `left` is enough to switch between a chart beside the drawing and one across the page.
ChartColumns chart_columns(float left) {
    ChartColumns c;
    c.left = left;
    c.number_x = left + 6.0f;
    c.chip_x = left + 28.0f;
    c.thread_x = left + 62.0f;
    c.metres_end = kRight - 6.0f;
    c.stitches_end = c.metres_end - 60.0f;
    c.thread_width = c.stitches_end - 45.0f - c.thread_x;
    return c;
}

// How one design goes on its first page.
struct DrawingPlan {
    bool drawable = true;  // false: a damaged design, shown as a note
    // How many times smaller than life the design is drawn: 2 means 1:2. Sizes in points are
    // divided by it.
    double reduction = 1;
    float drawn_w = 0, drawn_h = 0;
    bool side_dimension = false;  // the height's dimension line fits on the right
    bool beside = false;          // the chart runs beside the drawing
    float box_width = kBodyWidth;
};

// Comparing for equality is sound here because approval_scale returns the literal 1.0 when no
// reduction is needed.
const char* scale_note(double reduction) {
    return reduction == 1.0 ? "disegno a grandezza reale" : "disegno ridotto per stare nel foglio";
}

// The first 12 and 6 points are the offsets at which `drawing` puts the height's line and its
// label, and 9 is that label's size; a change there has to be made here too, or the label may
// cross the frame.
float side_room(const std::string& height_label) {
    // gap, tick, label and a little air before the frame
    return 12.0f + 6.0f + text_width(height_label, false, 9.0f) + 6.0f;
}

// Lays out the whole document on one PdfDocument. Call line_page once for each design and finish
// once at the end. PDF coordinates grow upwards, so moving down the page means subtracting from
// y_. The quote, the settings and the logo are kept as references and must outlive the object.
class Sheet {
public:
    Sheet(const Preventivo& q, const Impostazioni& s, const DocumentLogo& logo)
        : q_(q), s_(s), logo_(logo), doc_(fmt::format("Foglio di approvazione {}", q.numero)) {
        doc_.compress = true;
    }

    // Lays out one design from a fresh page: headings, drawing, facts, chart, totals, signature.
    // The height of what follows the chart (the tail) is worked out first, because both the
    // drawing's plan and the page breaks depend on it.
    void line_page(const Riga& r, const Design& d, double machine_minutes) {
        // The first design uses the page the document starts with. Later ones first close the
        // current page with its footer, which has to come before add_page because the footer takes
        // its number from the count of pages.
        if (pages_started_++ > 0) {
            footer();
            doc_.add_page();
        }
        y_ = s_.intestazione ? draw_company_header(doc_, s_.ditta, kTop, logo_) : kTop;
        heading();
        // Kept in a member because continue_on_new_page repeats it on the pages that follow.
        title_ = line_title(r);
        y_ = wrapped_text(doc_, title_, true, kDark, kLeft, y_, 13.0f, kBodyWidth, 15.0f);
        const std::string details = fmt::format("{}, {} per capo - file {}", plural(r.quantita, "capo", "capi"),
                                                plural(r.posizioni, "posizione", "posizioni"),
                                                std::filesystem::path(r.file).filename().string());
        doc_.draw_text(fitted(details, false, 9.5f, kBodyWidth), false, kGrey, kLeft, y_, 9.5f);
        y_ -= 14.0f;

        const ThreadUsage usage = thread_usage(d);
        // Row i is read from usage.blocks[i] and threads[i] alike, so both must hold one entry per
        // colour block in the same order.
        const std::size_t rows = std::min(usage.blocks.size(), kMostChartRows);
        const std::vector<ChartThread> threads = chart_threads(r, d);
        // Tells whether the note on threads without a colour is printed. It is settled here so
        // that tail_height and chart_notes agree on it.
        const bool unnamed = std::any_of(threads.begin(), threads.end(), [](const ChartThread& t) { return !t.coloured; });
        const float tail = tail_height(r, usage, rows, unnamed);
        const DesignOutline outline = design_outline(d);
        const std::vector<std::string> fact_lines = facts_text(d, machine_minutes);
        const DrawingPlan plan = plan_drawing(d, outline, fact_lines, tail);

        // The top of the drawing's box, remembered because a chart beside it starts at the same
        // height after y_ has moved down.
        const float top = y_;
        if (plan.drawable)
            drawing(d, drawing_threads(r, d), outline, plan);
        else
            damaged_note(d);
        facts(fact_lines, plan.box_width);
        const float left_bottom = y_;  // the end of the drawing's column

        ChartColumns columns = chart_columns(kLeft);
        if (plan.beside) {
            columns = chart_columns(kLeft + plan.box_width + kColumnGap);
            // The header's band reaches 12 points above its baseline, so this lines up its upper
            // edge with the box's.
            y_ = top - 12.0f;
        } else {
            // The header never stays alone at the foot of a page, and a short chart is not
            // split: it moves whole with the totals and the signature.
            float whole = kChartHeaderHeight + tail;
            // Rows are measured with their names wrapped to the full-width columns, the same ones
            // they are drawn with below the drawing.
            for (std::size_t i = 0; i < rows; ++i)
                whole += row_height(label_lines(threads[i].label, columns.thread_width).size());
            // A long chart asks only for its header and one plain row, 19 + 15 = 34 points; its
            // later rows find their own page breaks in the loop below.
            const float least = rows <= kShortChartRows ? whole : kChartHeaderHeight + kRowHeight;
            if (y_ - least < kBottom) continue_on_new_page();
        }
        // The chart is beside the drawing only as long as no page has been added since this point.
        const std::size_t first_page = doc_.pages.size();
        chart_header(columns);
        for (std::size_t i = 0; i < rows; ++i) {
            const bool last = i + 1 == rows;
            const bool beside_now = plan.beside && doc_.pages.size() == first_page;
            const ChartThread& t = threads[i];
            std::vector<std::string> label = label_lines(t.label, columns.thread_width);
            float end = y_ - row_height(label.size());
            // What follows the last row spans the whole width, so it has to start below the lower
            // of the two columns.
            if (last && beside_now) end = std::min(end, left_bottom);
            // The last row must have the tail under it on its page. With one position and no notes
            // the tail is 120 points, so a last row of 15 needs 135 above the bottom limit where
            // any other needs 15.
            if (end - (last ? tail : 0.0f) < kBottom) {
                continue_on_new_page();
                columns = chart_columns(kLeft);
                chart_header(columns);
                // The new page has full-width columns, so a name wrapped for the narrow chart is
                // wrapped again.
                label = label_lines(t.label, columns.thread_width);
            }
            chart_row(usage, i, t, label, columns);
        }
        // When the chart ended beside the drawing, the notes start under whichever column is
        // longer. On a later page the drawing's column no longer matters.
        if (plan.beside && doc_.pages.size() == first_page) y_ = std::min(y_, left_bottom);
        // Without rows the loop has not checked that the tail fits, so it is checked here.
        if (rows == 0 && y_ - tail < kBottom) continue_on_new_page();
        chart_notes(usage, rows, unnamed);
        totals(r, usage);
        signature();
    }

    // Puts the footer on the last page, which no later page break would do, and returns the file's
    // bytes.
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
            y_ = wrapped_text(doc_, fmt::format("Cliente: {}", name), true, kDark, kLeft, y_, 11.0f, 330.0f, 14.0f);
        } else {
            // A quote without a customer's name still moves down by one line, so the rule below
            // stays where a one-line name would leave it.
            y_ -= 14.0f;
        }
        y_ -= 2.0f;
        doc_.draw_line(kPale, kLeft, y_, y_, 0.8f);
        y_ -= 20.0f;
    }

    // The largest scale the design can have on this page: the whole printable width and the
    // height down to the bottom limit are the drawing's, since the chart may go beside it or
    // continue on the next page. The chart goes beside a design narrow enough to leave it room,
    // when everything under the drawing then still fits the page.
    DrawingPlan plan_drawing(const Design& d, const DesignOutline& outline, const std::vector<std::string>& fact_lines,
                             float tail) const {
        // Nothing is drawn here, but y_ must already stand at the top of the drawing's box, since
        // the room is measured from it.
        DrawingPlan p;
        const double width_mm = outline.width_mm, height_mm = outline.height_mm;
        // The outline's size and the one the file states are both tested. A NaN would pass the
        // comparisons with the limit, because each is false for it, so isfinite is needed as well.
        if (!std::isfinite(width_mm) || !std::isfinite(height_mm) || width_mm > kMostDrawableMm ||
            height_mm > kMostDrawableMm || !std::isfinite(d.width_mm) || !std::isfinite(d.height_mm)) {
            p.drawable = false;
            return p;
        }
        const double width_pt = width_mm * kPointsPerMm;
        const double height_pt = height_mm * kPointsPerMm;
        // The height left once both bands are taken off. After very long titles it could be tiny
        // or negative, so at least 72 points, one inch, are planned.
        const float room_h = std::max(kLeastDrawingHeight, y_ - kBottom - kScaleBand - kDimensionBand);
        p.reduction = approval_scale(width_pt, height_pt, kBodyWidth, room_h);
        p.drawn_w = static_cast<float>(width_pt / p.reduction);
        p.drawn_h = static_cast<float>(height_pt / p.reduction);
        const float side = side_room(fmt::format("{} mm", millimetres_text(d.height_mm)));
        // Tested against the whole width of the page. A design too wide for it gets its height
        // written in the scale's band and cannot have the chart beside it.
        p.side_dimension = kBodyWidth - p.drawn_w >= side;

        const std::string scale = scale_text(p.reduction);
        // The width of the text above the design, with the same offsets and sizes as in `drawing`;
        // a narrow design must still have a box wide enough for it.
        const float scale_line = 14.0f + text_width(scale, true, 10.0f) + text_width(scale_note(p.reduction), false, 9.0f) + 10.0f;
        // The widest of three needs: the general minimum, the design with its padding and height
        // label, and the scale's line of text.
        const float column = std::max({kLeastDrawingColumn, p.drawn_w + 2 * kBesidePadding + side, scale_line});
        if (p.side_dimension && column + kColumnGap + kLeastBesideChart <= kBodyWidth) {
            // Follows `facts`: 13 points a line and 6 after the last.
            const float facts_h = 13.0f * static_cast<float>(wrap_count(fact_lines, column)) + 6.0f;
            // Where y_ will stand after `drawing` and `facts`; the 16 points are the gap `drawing`
            // leaves under its box.
            const float left_bottom = y_ - (kScaleBand + p.drawn_h + kDimensionBand) - 16.0f - facts_h;
            // Only the drawing's column has to leave room for the tail. The chart may be longer:
            // its rows then go on to the next page at full width.
            if (left_bottom - tail >= kBottom) {
                p.beside = true;
                p.box_width = column;
            }
        }
        return p;
    }

    // The facts joined by " · ", a line broken only between two facts unless one alone is too wide.
    static std::vector<std::string> fact_rows(const std::vector<std::string>& parts, float width) {
        // Fills lines greedily: a fact joins the current line if the result still fits, otherwise
        // it starts the next one.
        std::vector<std::string> out;
        std::string line;
        for (const auto& part : parts) {
            const std::string longer = line.empty() ? part : line + " · " + part;
            // An empty line accepts its first fact whatever the width, so a fact too wide for the
            // line is not held back; the wrapping below splits it.
            if (line.empty() || text_width(longer, false, 9.5f) <= width) {
                line = longer;
                continue;
            }
            out.push_back(line);
            line = part;
        }
        if (!line.empty()) out.push_back(line);
        std::vector<std::string> wrapped;
        for (const auto& l : out)
            for (auto& w : wrap_text(l, false, 9.5f, width)) wrapped.push_back(std::move(w));
        return wrapped;
    }

    // Counts through fact_rows, the same function that `facts` draws from, so the planned height
    // matches the drawn one.
    static std::size_t wrap_count(const std::vector<std::string>& parts, float width) {
        return fact_rows(parts, width).size();
    }

    // The box with the design, its scale and its dimension lines.
    void drawing(const Design& d, const std::vector<Filo>& colours, const DesignOutline& outline,
                 const DrawingPlan& p) {
        // Draws what plan_drawing decided, and has to start from the same y_ the plan was made
        // with.
        const float top = y_;
        const float height = kScaleBand + p.drawn_h + kDimensionBand;
        const float bottom = top - height;
        doc_.stroke_rect(kFrame, 0.6f, kLeft, bottom, p.box_width, height);

        const double reduction = p.reduction;
        const std::string scale = scale_text(reduction);
        doc_.draw_text(scale, true, kDark, kLeft + 10.0f, top - 16.0f, 10.0f);
        doc_.draw_text(scale_note(reduction), false, kGrey, kLeft + 14.0f + text_width(scale, true, 10.0f), top - 16.0f,
                       9.0f);

        const std::string height_text = fmt::format("{} mm", millimetres_text(d.height_mm));
        // The design and its height label are centred as one group: in a box 200 points wide, a
        // group of 120 starts 40 points from the left. The max keeps a group wider than its box at
        // the left edge.
        const float group = p.drawn_w + (p.side_dimension ? side_room(height_text) : 0.0f);
        const float x0 = kLeft + std::max(0.0f, (p.box_width - group) / 2.0f);
        const float y0 = top - kScaleBand;
        const float drawn_w = p.drawn_w, drawn_h = p.drawn_h;
        // The division by ten takes the outline's coordinates as tenths of a millimetre: one unit
        // is about 0.28 points at real size and half that at 1:2.
        const float unit = static_cast<float>(kPointsPerMm / 10.0 / reduction);
        // A stitch line about as wide as a thread at real size, thinner when reduced.
        const float thickness = std::max(0.25f, 0.8f / static_cast<float>(std::sqrt(reduction)));
        // Blocks are painted in their stored order, so a later one covers an earlier one where
        // they cross. The line is 0.8 points wide at 1:1 and 0.4 at 1:4, and stays at 0.25 for
        // reductions beyond about 1:10.
        for (std::size_t i = 0; i < outline.blocks.size(); ++i)
            doc_.draw_polylines(pdf_colour(block_colour(colours, i)), thickness, x0, y0, unit, outline.blocks[i]);

        // Width under the design, height on its right, each with end ticks and its measure.
        const float dim_y = y0 - drawn_h - 12.0f;
        doc_.stroke_line(kGrey, 0.6f, x0, dim_y, x0 + drawn_w, dim_y);
        doc_.stroke_line(kGrey, 0.6f, x0, dim_y - 4.0f, x0, dim_y + 4.0f);
        doc_.stroke_line(kGrey, 0.6f, x0 + drawn_w, dim_y - 4.0f, x0 + drawn_w, dim_y + 4.0f);
        // The label gives the design's real size in millimetres, whatever the scale of the line it
        // stands under.
        const std::string width_text = fmt::format("{} mm", millimetres_text(d.width_mm));
        doc_.draw_text(width_text, false, kDark, x0 + drawn_w / 2.0f - text_width(width_text, false, 9.0f) / 2.0f,
                       dim_y - 12.0f, 9.0f);
        if (!p.side_dimension) {
            // No room on the right: the height is written in the scale's band.
            doc_.draw_text_to(fmt::format("altezza {}", height_text), false, kDark, kLeft + p.box_width - 10.0f,
                              top - 16.0f, 9.0f);
        } else {
            // These offsets, 12 points to the line and 6 more to the label, are the ones side_room
            // counts.
            const float dim_x = x0 + drawn_w + 12.0f;
            doc_.stroke_line(kGrey, 0.6f, dim_x, y0, dim_x, y0 - drawn_h);
            doc_.stroke_line(kGrey, 0.6f, dim_x - 4.0f, y0, dim_x + 4.0f, y0);
            doc_.stroke_line(kGrey, 0.6f, dim_x - 4.0f, y0 - drawn_h, dim_x + 4.0f, y0 - drawn_h);
            doc_.draw_text(height_text, false, kDark, dim_x + 6.0f, y0 - drawn_h / 2.0f - 3.0f, 9.0f);
        }
        // Leaves y_ at the baseline of the first line of facts.
        y_ = bottom - 16.0f;
    }

    // A box of kilometres comes from a damaged file: say so instead of an empty drawing.
    void damaged_note(const Design& d) {
        // A size that is infinite or not a number appears in the note as "n.d.".
        const std::string note = fmt::format(
            "Disegno non tracciabile: il file indica un ricamo di {} x {} mm, più grande di qualsiasi telaio. "
            "Il file è probabilmente danneggiato: controllalo prima di approvare.",
            millimetres_text(d.width_mm), millimetres_text(d.height_mm));
        const auto lines = wrap_text(note, false, 10.0f, kBodyWidth - 20.0f);
        // Two lines make a box of 40 points: their baselines are 18 and 31 below its top, which
        // leaves 9 under the last.
        const float height = 14.0f + 13.0f * static_cast<float>(lines.size());
        const float top = y_;
        doc_.stroke_rect(kFrame, 0.6f, kLeft, top - height, kBodyWidth, height);
        float y = top - 18.0f;
        for (const auto& l : lines) {
            doc_.draw_text(l, false, kRed, kLeft + 10.0f, y, 10.0f);
            y -= 13.0f;
        }
        y_ = top - height - 16.0f;
    }

    // The caller makes this list once and gives it to both plan_drawing and `facts`, so what is
    // measured is what is printed.
    std::vector<std::string> facts_text(const Design& d, double machine_minutes) const {
        return {fmt::format("{} x {} mm", millimetres_text(d.width_mm), millimetres_text(d.height_mm)),
                plural(d.stitches, "punto", "punti"),
                plural(d.colour_changes, "cambio colore", "cambi colore"),
                plural(d.jumps, "salto", "salti"),
                fmt::format("{} per ricamo", machine_time_text(machine_minutes))};
    }

    void facts(const std::vector<std::string>& parts, float width) {
        for (const auto& l : fact_rows(parts, width)) {
            // Can happen only when the chart goes below the drawing; for a chart beside it, the
            // plan has already found room for these lines and the tail.
            if (y_ - 13.0f < kBottom) continue_on_new_page();
            doc_.draw_text(l, false, kDark, kLeft, y_, 9.5f);
            y_ -= 13.0f;
        }
        y_ -= 6.0f;
    }

    void chart_header(const ChartColumns& c) {
        // The band goes from 5 points under the baseline to 12 above it.
        doc_.fill_rect(kPale, c.left, y_ - 5.0f, kRight - c.left, 17.0f);
        doc_.draw_text("N.", true, kDark, c.number_x, y_, 9.0f);
        doc_.draw_text("Colore", true, kDark, c.chip_x - 2.0f, y_, 9.0f);
        doc_.draw_text("Filo", true, kDark, c.thread_x, y_, 9.0f);
        doc_.draw_text_to("Punti", true, kDark, c.stitches_end, y_, 9.0f);
        doc_.draw_text_to("Filo sopra", true, kDark, c.metres_end, y_, 9.0f);
        y_ -= kChartHeaderHeight;
    }

    // A thread's name takes at most two lines of its column.
    static std::vector<std::string> label_lines(const std::string& label, float width) {
        std::vector<std::string> lines = wrap_text(label, false, 9.5f, width);
        // From the second line on, the rest of the name is joined again and cut to one line, so a
        // row has one of two heights: 15 or 26 points.
        if (lines.size() > 2) {
            std::vector<std::string> rest(lines.begin() + 1, lines.end());
            lines = {lines[0], fitted(join(rest, " "), false, 9.5f, width)};
        }
        // Cuts a line that is still wider than the column after wrapping.
        for (auto& l : lines) l = fitted(l, false, 9.5f, width);
        return lines;
    }

    static float row_height(std::size_t label_lines) {
        // The subtraction is guarded because the count is unsigned: with no lines it would wrap
        // round to a huge number. An empty name takes the height of one line.
        return kRowHeight + 11.0f * static_cast<float>(label_lines > 1 ? label_lines - 1 : 0);
    }

    void chart_row(const ThreadUsage& usage, std::size_t i, const ChartThread& t, const std::vector<std::string>& label,
                   const ChartColumns& c) {
        doc_.draw_text(group_thousands(std::to_string(i + 1)), false, kDark, c.number_x, y_, 9.5f);
        chart_chip(doc_, t, c.chip_x, y_);
        for (std::size_t k = 0; k < label.size(); ++k)
            doc_.draw_text(label[k], false, kDark, c.thread_x, y_ - 11.0f * static_cast<float>(k), 9.5f);
        doc_.draw_text_to(group_thousands(std::to_string(usage.blocks[i].stitches)), false, kDark, c.stitches_end, y_,
                          9.5f);
        doc_.draw_text_to(fmt::format("{} m", metres_text(usage.blocks[i].top_mm)), false, kDark, c.metres_end, y_,
                          9.5f);
        const float h = row_height(label.size());
        // The rule is drawn 10 points above the next row's baseline, which is where y_ moves to.
        doc_.draw_line(kPale, c.left, y_ - h + 10.0f, y_ - h + 10.0f, 0.4f);
        y_ -= h;
    }

    // Footer, a new page and a short heading saying which design goes on.
    void continue_on_new_page() {
        // The footer comes first, while the document's last page is still the one being closed.
        footer();
        doc_.add_page();
        y_ = kTop;
        doc_.draw_text(fmt::format("Foglio di approvazione {} - {} (segue)", q_.numero, title_), true, kDark, kLeft,
                       y_, 11.0f);
        y_ -= 26.0f;
    }

    // Sums the rows beyond the listed ones: with 250 colours and 200 rows, the last 50 are added
    // up. tail_height wraps this same text to measure it before chart_notes prints it.
    static std::string left_out_text(const ThreadUsage& usage, std::size_t rows) {
        ThreadAmount rest;
        for (std::size_t i = rows; i < usage.blocks.size(); ++i) {
            rest.stitches += usage.blocks[i].stitches;
            rest.top_mm += usage.blocks[i].top_mm;
        }
        return fmt::format(
            "Il ricamo ha {} colori: il foglio elenca i primi {}. Gli altri {} insieme fanno {} e {} m di filo sopra "
            "(compresi nei totali qui sotto).",
            group_thousands(std::to_string(usage.blocks.size())), rows,
            group_thousands(std::to_string(usage.blocks.size() - rows)), plural(rest.stitches, "punto", "punti"),
            metres_text(rest.top_mm));
    }

    // Everything after the chart's last row, which must stay on that row's page.
    float tail_height(const Riga& r, const ThreadUsage& usage, std::size_t rows, bool unnamed) const {
        // Adds up the distances chart_notes, totals and signature move down by, so a change in one
        // of them belongs here too. With no notes it gives 8 + 28 + 22 + 62 = 120 points for one
        // position and 134 for more, and 13 more with the note on threads without a colour.
        float h = 0;
        if (rows < usage.blocks.size())
            h += 11.0f * static_cast<float>(wrap_text(left_out_text(usage, rows), false, 8.5f, kBodyWidth).size()) + 2.0f;
        if (unnamed) h += 13.0f;
        h += 8.0f;
        // Two lines of totals, or three when there is a line per garment, and the estimate's note
        // under them.
        h += 14.0f * (r.posizioni > 1 ? 3.0f : 2.0f) + 22.0f;
        return h + kSignatureHeight;
    }

    // Prints up to two notes under the chart, under the same conditions as tail_height. The
    // closing gap of 8 points is taken even without notes.
    void chart_notes(const ThreadUsage& usage, std::size_t rows, bool unnamed) {
        if (rows < usage.blocks.size()) {
            for (const auto& l : wrap_text(left_out_text(usage, rows), false, 8.5f, kBodyWidth)) {
                doc_.draw_text(l, false, kGrey, kLeft, y_ - 2.0f, 8.5f);
                y_ -= 11.0f;
            }
            y_ -= 2.0f;
        }
        if (unnamed) {
            doc_.draw_text(kUnnamedThreadsNote, false, kGrey, kLeft, y_ - 2.0f, 8.5f);
            y_ -= 13.0f;
        }
        y_ -= 8.0f;
    }

    void totals(const Riga& r, const ThreadUsage& usage) {
        const auto amount = [](const ThreadAmount& a) {
            return fmt::format("{} m sopra, {} m spolina", metres_text(a.top_mm), metres_text(a.bobbin_mm));
        };
        const auto line = [&](const std::string& s) {
            doc_.draw_text(s, true, kDark, kLeft, y_, 10.0f);
            y_ -= 14.0f;
        };
        line(fmt::format("Filo stimato per ricamo: {}", amount(usage.total)));
        // With a single position a garment has one embroidery, and this line would repeat the one
        // above.
        if (r.posizioni > 1)
            line(fmt::format("Per capo ({} posizioni): {}", r.posizioni, amount(times(usage.total, r.posizioni))));
        // The cast comes before the product, so the multiplication is done in 64 bits: 50 garments
        // with 2 positions make 100 embroideries.
        const std::uint64_t embroideries = static_cast<std::uint64_t>(r.quantita) * r.posizioni;
        line(fmt::format("Per l'ordine ({} x {} = {}): {}", plural(r.quantita, "capo", "capi"),
                         plural(r.posizioni, "posizione", "posizioni"), plural(embroideries, "ricamo", "ricami"),
                         amount(times(usage.total, embroideries))));
        doc_.draw_text(kThreadEstimateNote, false, kGrey, kLeft, y_, 8.5f);
        y_ -= 22.0f;
    }

    void signature() {
        const float top = y_;
        doc_.stroke_rect(kGrey, 0.6f, kLeft, top - kSignatureHeight, kBodyWidth, kSignatureHeight);
        doc_.draw_text("Approvo il disegno, le misure e i colori di questo foglio.", false, kDark, kLeft + 10.0f,
                       top - 16.0f, 9.5f);
        doc_.draw_text("Approvato da", false, kGrey, kLeft + 10.0f, top - 48.0f, 9.0f);
        doc_.stroke_line(kDark, 0.6f, kLeft + 72.0f, top - 50.0f, kLeft + 300.0f, top - 50.0f);
        doc_.draw_text("Data", false, kGrey, kLeft + 320.0f, top - 48.0f, 9.0f);
        doc_.stroke_line(kDark, 0.6f, kLeft + 345.0f, top - 50.0f, kRight - 12.0f, top - 50.0f);
        // The last 10 points are not in tail_height: nothing else of this design follows, and the
        // footer has a fixed place.
        y_ = top - kSignatureHeight - 10.0f;
    }

    void footer() { page_footer(doc_, s_.ditta, fmt::format("Foglio di approvazione {}", q_.numero)); }

    // References to the arguments of build_approval_pdf, which live longer than the sheet built
    // there.
    const Preventivo& q_;
    const Impostazioni& s_;
    const DocumentLogo& logo_;
    PdfDocument doc_;
    // The baseline of the next text, or the top edge of the next box, in points from the foot of
    // the page.
    float y_ = kTop;
    int pages_started_ = 0;
    std::string title_;
};

}  // namespace

// Returns the smallest reduction on a ladder of round scales at which both sides fit. The four
// lengths must be in the same unit. 600 in a room of 500 gives 1.25 (480 wide), and 6000 in the
// same room gives 12.5, since 10 leaves 600.
double approval_scale(double width, double height, double room_width, double room_height) {
    if (width <= room_width && height <= room_height) return 1.0;
    // The steps of one decade; multiplied by 10, 100 and so on they also give 10, 12.5, 15, 20.
    // They must stay in ascending order, because the first that fits is returned.
    static constexpr double kSteps[] = {1.0, 1.25, 1.5, 2.0, 2.5, 3.0, 4.0, 5.0, 6.0, 8.0};
    for (double decade = 1.0; decade < 1e12; decade *= 10.0)
        for (double step : kSteps) {
            const double r = step * decade;
            // The step 1.0 of the first decade is passed over, as real size has already been ruled
            // out.
            if (r > 1.0 && width / r <= room_width && height / r <= room_height) return r;
        }
    // Reached when no step fits, as with a room of zero width; the caller still gets a finite
    // divisor.
    return 1e12;
}

std::string scale_text(double reduction) {
    // Two decimals are enough for the ladder's finest step, 1.25. The zeros are then stripped up
    // to the point, which protects the whole part: "10.00" becomes "10." and then "10", and "2.50"
    // becomes "2,5".
    std::string n = fmt::format("{:.2f}", reduction);
    while (n.back() == '0') n.pop_back();
    if (n.back() == '.') n.pop_back();
    std::replace(n.begin(), n.end(), '.', ',');
    return fmt::format("Scala 1:{}", n);
}

// designs[i] belongs to row i of the quote. A null entry leaves its row out, and rows beyond the
// end of `designs` are left out too. The cost is computed over the whole quote, so its lines keep
// the rows' indexes even when some are skipped.
std::string build_approval_pdf(const Preventivo& q, const Impostazioni& s, std::span<const Design* const> designs,
                               const DocumentLogo& logo) {
    Sheet sheet(q, s, logo);
    // The machine time of one embroidery is the quote's own, colour changes and hooping included.
    const QuoteCost cost = compute_quote(q.righe, q.listino, q.avvio_ordine);
    for (std::size_t i = 0; i < q.righe.size() && i < designs.size(); ++i)
        if (designs[i] != nullptr) sheet.line_page(q.righe[i], *designs[i], cost.lines[i].machine_minutes);
    return sheet.finish();
}

std::string approval_pdf_file_name(const Preventivo& q) {
    return quote_document_file_name("Approvazione", q);
}

std::expected<std::filesystem::path, std::string> write_approval_pdf(const Preventivo& saved_quote,
                                                                     const Impostazioni& settings,
                                                                     std::span<const Design* const> designs,
                                                                     const std::filesystem::path& folder,
                                                                     const DocumentLogo& logo) {
    // An empty list is refused as well, since none_of is true for it; otherwise a document with
    // nothing but a footer would be written.
    if (std::none_of(designs.begin(), designs.end(), [](const Design* d) { return d != nullptr; }))
        return std::unexpected("Nessuna riga ha un ricamo leggibile: non c'è niente da approvare.");
    return write_pdf_file(build_approval_pdf(saved_quote, settings, designs, logo), folder,
                          approval_pdf_file_name(saved_quote));
}

namespace sheet {

// Scales bytes to the 0 to 1 range of PDF colours: 198 becomes about 0.776.
PdfColour pdf_colour(const std::array<std::uint8_t, 3>& rgb) {
    return {static_cast<float>(rgb[0]) / 255.0f, static_cast<float>(rgb[1]) / 255.0f,
            static_cast<float>(rgb[2]) / 255.0f};
}

// Two digits a channel, with a leading zero where needed: 198, 40, 5 gives "#C62805".
std::string hex_colour(const std::array<std::uint8_t, 3>& rgb) {
    return fmt::format("#{:02X}{:02X}{:02X}", rgb[0], rgb[1], rgb[2]);
}

std::string millimetres(double mm) {
    return millimetres_text(mm);
}

// The singular is for exactly 1, so zero takes the plural: "0 salti", "1 salto", "2 salti".
std::string plural(std::uint64_t n, std::string_view one, std::string_view many) {
    return fmt::format("{} {}", group_thousands(std::to_string(n)), n == 1 ? one : many);
}

// Gives the chart one entry per colour block, in order. `coloured` is passed on so that chart_chip
// can tell a real colour from a thread that has none.
std::vector<ChartThread> chart_threads(const Riga& r, const Design& d) {
    std::vector<ChartThread> out;
    out.reserve(d.blocks.size());
    for (NeedleThread& n : needle_threads(r.fili, r.note_colori, &d, d.blocks.size())) {
        // Three cases: a known thread is named, one with just a colour is said to have no name,
        // and one with neither is given as not indicated.
        std::string label = n.known      ? thread_label(n.thread)
                            : n.coloured ? std::string("nome non indicato")
                                         : std::string("non indicato");
        if (!n.note.empty()) label += fmt::format(" - nelle note: {}", n.note);
        out.push_back({std::move(label), n.thread.rgb, n.coloured});
    }
    return out;
}

// Works from the quote's row alone, without the design. The result is empty when no thread is
// known; otherwise unknown needles are listed too, so the numbers still match the needles: "1.
// (name), 2. non indicato".
std::string needles_text(const Riga& r) {
    const std::vector<NeedleThread> needles =
        needle_threads(r.fili, r.note_colori, nullptr, needle_count(r.fili, r.colori, nullptr));
    if (std::none_of(needles.begin(), needles.end(), [](const NeedleThread& n) { return n.known; })) return {};
    std::vector<std::string> parts;
    for (std::size_t i = 0; i < needles.size(); ++i)
        parts.push_back(fmt::format("{}. {}", i + 1, needles[i].known ? thread_label(needles[i].thread) : "non indicato"));
    return join(parts, ", ");
}

std::vector<Filo> drawing_threads(const Riga& r, const Design& d) {
    return threads_in_force(r.fili, &d, d.blocks.size());
}

// `y` is the row's baseline: the chip reaches from 2.5 points below it to 7.5 above. A thread
// without a colour gets a white chip with a diagonal stroke, which sets it apart from a thread
// that is really white.
void chart_chip(PdfDocument& doc, const ChartThread& t, float x, float y) {
    constexpr PdfColour kWhite{1.0f, 1.0f, 1.0f};
    doc.fill_rect(t.coloured ? pdf_colour(t.chip) : kWhite, x, y - 2.5f, 26.0f, 10.0f);
    doc.stroke_rect(house::kGrey, 0.4f, x, y - 2.5f, 26.0f, 10.0f);
    if (!t.coloured) doc.stroke_line(house::kGrey, 0.4f, x, y - 2.5f, x + 26.0f, y + 7.5f);
}

// Stands at fixed heights, whatever the content above. The page number is the count of pages so
// far, so it must be called before the next page is added.
void page_footer(PdfDocument& doc, const Ditta& ditta, std::string_view document) {
    using namespace house;
    doc.draw_line(kPale, kLeft, 45.0f, 45.0f, 0.5f);
    const std::string_view piede = trim(ditta.piede);
    const std::string page = fmt::format("{} - pag. {}", document, doc.pages.size());
    doc.draw_text(piede.empty() ? page : fmt::format("{} - {}", piede, page), false, kGrey, kLeft, 32.0f, 8.0f);
}

// Returns the baseline for whatever comes next: two lines from 700 with a leading of 15 end at
// 670.
float wrapped_text(PdfDocument& doc, std::string_view text, bool bold, PdfColour c, float x, float y, float size,
                   float width, float leading) {
    for (const auto& line : wrap_text(text, bold, size, width)) {
        doc.draw_text(line, bold, c, x, y, size);
        y -= leading;
    }
    return y;
}

// A text cut with "..." so that it fits `width`.
std::string fitted(std::string text, bool bold, float size, float width) {
    // The weight and size given here must be those the text is drawn with, or the cut falls in the
    // wrong place.
    return fit_to_width(text, width, [&](std::string_view t) { return text_width(t, bold, size); });
}

}  // namespace sheet

}  // namespace tavolinex
