// The production tab: the jobs by delivery date, one click for a state, a date or a machine,
// the work order; under them the machines' week drawn day by day.

#include <algorithm>
#include <functional>

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include "util/text.hpp"
#include "ui/commands/invoice_drafts.hpp"
#include "ui/commands/production_jobs.hpp"
#include "ui/gui/screens.hpp"
#include "ui/gui/style.hpp"
#include "ui/screens/production_screen.hpp"
#include "ui/state/palette.hpp"
#include "util/dates.hpp"

namespace tavolinex::gui {

namespace {

const ImU32 kLateRow = colour(palette::LATE_ROW);
const ImU32 kRiskRow = colour(palette::RISK_ROW);

// "7,5" hours.
std::string shortest_hours(double h) {
    // 7.5 goes through "7.50" and "7.5" to "7,5", and 8 through "8.00" and "8." to "8". The two
    // decimals guarantee a point, so the zero of "10.00" before it is never stripped.
    std::string t = fmt::format("{:.2f}", h);
    while (!t.empty() && t.back() == '0') t.pop_back();
    if (!t.empty() && t.back() == '.') t.pop_back();
    std::replace(t.begin(), t.end(), '.', ',');
    return t;
}

// "libere 1 h 10", "libere 45 min".
std::string free_text(double minutes) {
    // Rounded to the nearest minute before it is split, so 59.5 becomes 60 and reads "1 h 00", not
    // "60 min".
    const long long m = static_cast<long long>(minutes + 0.5);
    if (m < 60) return fmt::format("libere {} min", m);
    return fmt::format("libere {} h {:02}", m / 60, m % 60);
}

// The finish column, short: the long form is its hover text.
std::string finish_short(const JobRow& r) {
    // The order of the tests matters. A delivered or ready job shows its state whatever the plan
    // says, and an empty finish is caught before the late case, which would otherwise count days
    // for a job that has no finishing day.
    if (r.job.stato == JobState::Consegnato) return "consegnato";
    if (r.job.stato == JobState::Pronto) return r.late ? "consegna passata" : "pronto";
    if (r.finish.empty()) return fmt::format("non finisce: {}", hours_minutes_text(r.minutes_late));
    if (r.late) return fmt::format("+{} gg, {}", r.days_late, hours_minutes_text(r.minutes_late));
    return short_day_text(r.finish);
}

// Whether the user is in the middle of an action: a button held or let go in this frame, a
// field being typed into, a list open, a key down. The production file is not taken in then:
// what a click changes is what the screen showed when it was pressed.
bool user_in_action() {
    // Called before anything is drawn in the frame, so it reads the raw input and the items left
    // active by the previous frame. A release counts as well, because ImGui buttons act when the
    // mouse is let go: without it the file could change between the press and its effect.
    const ImGuiIO& io = ImGui::GetIO();
    for (int b = 0; b < IM_ARRAYSIZE(io.MouseDown); ++b)
        if (io.MouseDown[b] || io.MouseReleased[b]) return true;
    for (const bool down : io.KeysDown)
        if (down) return true;
    return ImGui::IsAnyItemActive() || ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId) ||
           !io.InputQueueCharacters.empty();
}

// Each button carries the job as its row showed it.
void state_button(const JobRow& r, std::function<void()>& after, AppState& s) {
    // Draws the step back and the step forward. Neither changes the job here: each leaves its
    // command in after, with copies of the job and of the target state, and job_table runs it once
    // the table is closed.
    const auto prev = previous_job_state(r.job.stato);
    ImGui::BeginDisabled(!prev);
    // prev may be empty here, but the button is then disabled and returns false, so *prev is not
    // reached.
    if (ImGui::SmallButton("<")) after = [&s, shown = r.job, state = *prev] { set_job_state(s, shown, state); };
    ImGui::EndDisabled();
    if (prev) hover_text(fmt::format("Torna a \"{}\"", to_text(*prev)));
    ImGui::SameLine(0.f, pt(3.f));
    const Rgb c = job_state_colour(r.job.stato);
    // A pale fill of the state's colour with the name in the colour itself: it reads as a
    // button, not as a disabled one.
    const auto pale = [&](float k) {
        // k is the share of the way to white: at 0.86 a channel of 0 rises to about 219 of 255,
        // and one of 255 stays. Hovering and pressing use a smaller k, hence a stronger colour.
        return ImVec4((c.r + (255 - c.r) * k) / 255.f, (c.g + (255 - c.g) * k) / 255.f, (c.b + (255 - c.b) * k) / 255.f,
                      1.f);
    };
    ImGui::PushStyleColor(ImGuiCol_Button, pale(0.86f));
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, pale(0.7f));
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, pale(0.55f));
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::ColorConvertU32ToFloat4(colour(c)));
    const std::string label = fmt::format("{}##stato", to_text(r.job.stato));
    const auto next = next_job_state(r.job.stato);
    // As wide as "In macchina" in every state, so the buttons line up down the column. In the last
    // state the button is still drawn to show the name, but without a next state a click does
    // nothing.
    if (ImGui::Button(label.c_str(),
                      ImVec2(ImGui::CalcTextSize("In macchina").x + ImGui::GetStyle().FramePadding.x * 2.f, 0.f)) &&
        next)
        after = [&s, shown = r.job, state = *next] { set_job_state(s, shown, state); };
    ImGui::PopStyleColor(4);
    if (next) hover_text(fmt::format("Un clic: \"{}\"", to_text(*next)));
}

// The row's documents: the work order, and the invoice while the job has none.
void row_documents(AppState& s, const JobRow& r, std::function<void()>& after) {
    // Both commands get their own copy of the job's number, since they run after the row has been
    // left.
    const std::string& numero = r.job.numero;
    if (ImGui::SmallButton("Foglio")) after = [&s, numero] { create_work_order(s, numero); };
    hover_text("Foglio di lavoro (PDF) per la macchina");
    if (!offers_create_invoice(s, *r.quote)) return;
    ImGui::SameLine();
    if (ImGui::SmallButton("Crea fattura")) after = [&s, numero] { create_invoice(s, {numero}); };
}

// Draws the rows and gathers at most one command from them in after; a later one in the same frame
// replaces it. The rows refer to jobs and quotes that a command may change, so it runs only after
// EndTable.
void job_table(AppState& s, const ProductionView& v, float height) {
    std::function<void()> after;
    constexpr ImGuiTableFlags flags = ImGuiTableFlags_ScrollY | ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerH |
                                      ImGuiTableFlags_SizingFixedFit | ImGuiTableFlags_PadOuterX;
    if (!ImGui::BeginTable("lavori", 9, flags, ImVec2(0.f, height))) return;
    ImGui::TableSetupScrollFreeze(0, 1);
    ImGui::TableSetupColumn("Consegna");
    ImGui::TableSetupColumn("N.");
    ImGui::TableSetupColumn("Cliente", ImGuiTableColumnFlags_WidthStretch);
    ImGui::TableSetupColumn("Pezzi");
    ImGui::TableSetupColumn("Tempo");
    ImGui::TableSetupColumn("Macchina");
    ImGui::TableSetupColumn("Stato");
    ImGui::TableSetupColumn("Fine prevista");
    ImGui::TableSetupColumn("##foglio");
    ImGui::TableHeadersRow();
    // The machine drop-down is as wide as the longest name, within reason.
    float machine_w = pt(60.f);
    // Measured over all the machines, not just those of the visible rows, so the column does not
    // change width while scrolling. The name's part stays between 60 and 120 points; the frame
    // height added to it is the drop-down's arrow.
    for (const Macchina& m : v.machines) machine_w = std::max(machine_w, ImGui::CalcTextSize(m.nome.c_str()).x);
    machine_w = std::min(machine_w, pt(120.f)) + ImGui::GetFrameHeight() + ImGui::GetStyle().FramePadding.x * 2.f;
    ImGuiListClipper clipper;
    // Only the rows in view are drawn. The clipper takes all rows to be equally high, which is why
    // a cell's text is kept to one line.
    clipper.Begin(static_cast<int>(v.rows.size()));
    while (clipper.Step()) {
        for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
            const JobRow& r = v.rows[static_cast<std::size_t>(i)];
            const std::string& numero = r.job.numero;
            // The job's number rather than the row's index, so that a field being typed into stays
            // with its job when the order of the rows changes.
            ImGui::PushID(numero.c_str());
            ImGui::TableNextRow();
            // RowBg1 is painted over the alternating stripes of RowBg0. Late wins over at risk,
            // here as in the finish column and in the week's bars.
            if (r.late)
                ImGui::TableSetBgColor(ImGuiTableBgTarget_RowBg1, kLateRow);
            else if (r.at_risk)
                ImGui::TableSetBgColor(ImGuiTableBgTarget_RowBg1, kRiskRow);

            ImGui::TableNextColumn();
            const auto typed = s.production.date_inputs.find(numero);
            const bool has_typed = typed != s.production.date_inputs.end();
            // A copy made anew in each frame: the typed text if date_inputs holds one for this
            // job, else the job's own date. What the field does to it is lost unless it is put
            // back into date_inputs below.
            std::string shown = has_typed ? typed->second : job_delivery_text(r);
            ImGui::SetNextItemWidth(pt(84.f));
            // A date typed and not taken is told apart from the job's own.
            const bool untaken = has_typed && ImGui::GetActiveID() != ImGui::GetID("##consegna");
            // Push and pop test the same stored flag, because a click on the field may make it
            // active in between and leave the colour stack uneven. The id compared with the active
            // one has to be that of the field below.
            if (untaken) ImGui::PushStyleColor(ImGuiCol_Text, ORANGE);
            ImGui::InputTextWithHint("##consegna", "gg/mm/aaaa", &shown);
            if (untaken) {
                ImGui::PopStyleColor();
                hover_text(fmt::format("Data non salvata: la consegna del lavoro è il {}. Invio nel campo la salva, "
                                       "Esc la toglie.",
                                       job_delivery_text(r)));
            }
            // The edit begins before the first text is stored, and begins with the job as this row
            // showed it.
            if (ImGui::IsItemActivated()) begin_job_date_edit(s, r.job);
            if (ImGui::IsItemActive()) s.production.date_inputs[numero] = shown;
            // Leaving the field by Enter, Tab or a click elsewhere goes on to
            // leave_job_date_field. Escape also deactivates the field, so only the key itself
            // tells the two apart.
            if (ImGui::IsItemDeactivated()) {
                if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false)) {
                    after = [&s, numero] { drop_job_date_edit(s, numero); };
                } else {
                    // In the frame where the field is left it is no longer active, so the line
                    // above that stores the text has not run and the last text is stored here.
                    s.production.date_inputs[numero] = shown;
                    after = [&s, numero] { leave_job_date_field(s, numero); };
                }
            }

            ImGui::TableNextColumn();
            ImGui::AlignTextToFramePadding();
            ImGui::TextUnformatted(numero.c_str());
            ImGui::TableNextColumn();
            ImGui::AlignTextToFramePadding();
            const std::string& cliente = r.quote->cliente.nome;
            // Cut to the width of the column. The hover text gives the whole name when it was cut,
            // and the quote's subject whenever there is one.
            const std::string shown_name = fitted_text(cliente, ImGui::GetContentRegionAvail().x);
            ImGui::TextUnformatted(shown_name.c_str());
            if (shown_name != cliente || !r.quote->oggetto.empty())
                hover_text(r.quote->oggetto.empty() ? cliente : fmt::format("{}\n{}", cliente, r.quote->oggetto));
            ImGui::TableNextColumn();
            ImGui::AlignTextToFramePadding();
            ImGui::Text("%llu", static_cast<unsigned long long>(r.pieces));
            ImGui::TableNextColumn();
            ImGui::AlignTextToFramePadding();
            ImGui::TextUnformatted(job_time_text(r).c_str());

            ImGui::TableNextColumn();
            // r.machine is a position in v.machines, so the view has to hold at least one machine
            // and give each row a valid one. The command below is given the machine's id instead,
            // which does not depend on the order of the list.
            const Macchina& m = v.machines[r.machine];
            if (v.machines.size() > 1) {
                ImGui::SetNextItemWidth(machine_w);
                if (ImGui::BeginCombo("##macchina", m.nome.c_str())) {
                    for (const Macchina& other : v.machines)
                        if (ImGui::Selectable(other.nome.c_str(), other.id == m.id))
                            after = [&s, shown = r.job, id = other.id] { set_job_machine(s, shown, id); };
                    ImGui::EndCombo();
                }
            } else {
                ImGui::AlignTextToFramePadding();
                ImGui::TextUnformatted(m.nome.c_str());
            }

            ImGui::TableNextColumn();
            state_button(r, after, s);

            ImGui::TableNextColumn();
            ImGui::AlignTextToFramePadding();
            const std::string finish = finish_short(r);
            if (r.late)
                text_coloured(finish, RED);
            else if (r.at_risk)
                text_coloured(finish, ORANGE);
            else
                ImGui::TextUnformatted(finish.c_str());
            hover_text(job_finish_text(r, v.today));

            ImGui::TableNextColumn();
            row_documents(s, r, after);
            ImGui::PopID();
        }
    }
    ImGui::EndTable();
    // The view was built before this command, so the week drawn below the table still shows the
    // plan as it was; the change appears with the next frame's view.
    if (after) after();
}

// One machine's days: a bar per day over its working hours, a piece per job in the order of
// delivery, the free hours under it.
void machine_week(const ProductionView& v, std::size_t m, float name_w, float day_w) {
    // Machines and their plans share the same index. The space is reserved first, then everything
    // is painted into it at screen positions through the draw list, which leaves ImGui's layout
    // alone.
    const Macchina& mc = v.machines[m];
    const MachinePlan& mp = v.plan.machines[m];
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const float bar_h = pt(20.f);
    const float line_h = ImGui::GetTextLineHeight();
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const float row_h = line_h * 2.f + bar_h + pt(10.f);
    ImGui::PushID(static_cast<int>(m));
    // The height is the date's line, the bar, the line of free hours and 10 points of air. Out of
    // view only the painting is skipped: the space and the late jobs' text remain, so the
    // scrolling height stays the same.
    ImGui::Dummy(ImVec2(name_w + day_w * static_cast<float>(mp.days.size()), row_h));
    const bool visible = ImGui::IsItemVisible();
    if (visible) {
        // The bold font is current only while the name is fitted, so that the width is measured in
        // the font it is painted with. AddText is given the font directly.
        ImGui::PushFont(font(Size::Body, true));
        const std::string name = fitted_text(mc.nome, name_w - pt(6.f));
        ImGui::PopFont();
        dl->AddText(font(Size::Body, true), font(Size::Body, true)->FontSize, at, ImGui::GetColorU32(BLUE),
                    name.c_str());
        const std::string sub = fmt::format("{} {} · {} h/giorno", mc.teste, mc.teste == 1 ? "testa" : "teste",
                                            shortest_hours(mc.ore_giorno));
        dl->AddText(ImVec2(at.x, at.y + line_h), ImGui::GetColorU32(GREY), fitted_text(sub, name_w - pt(6.f)).c_str());
        for (std::size_t d = 0; d < mp.days.size(); ++d) {
            const PlanDay& day = mp.days[d];
            const float x0 = at.x + name_w + day_w * static_cast<float>(d);
            const float x1 = x0 + day_w - pt(6.f);
            const float y0 = at.y + line_h;
            dl->AddText(ImVec2(x0, at.y), ImGui::GetColorU32(GREY), short_day_text(day.date).c_str());
            // Has to come before the segments, whose widths are divided by the day's capacity.
            if (day.capacity <= 0) {
                dl->AddRectFilled(ImVec2(x0, y0), ImVec2(x1, y0 + bar_h), colour(palette::DAY_OFF), pt(2.f));
                dl->AddText(ImVec2(x0 + pt(4.f), y0 + bar_h + pt(2.f)), ImGui::GetColorU32(GREY), "riposo");
                continue;
            }
            dl->AddRectFilled(ImVec2(x0, y0), ImVec2(x1, y0 + bar_h), colour(palette::WHITE), pt(2.f));
            float x = x0;
            for (const PlanSegment& seg : day.segments) {
                // The share of the working day: 120 minutes out of 480 fill a quarter of the bar.
                // x moves on by each width, so the pieces lie side by side and the white left at
                // the end is free time.
                const float w = static_cast<float>(seg.minutes / day.capacity) * (x1 - x0);
                const PlannedJob& pj = v.plan.jobs[seg.job];
                // seg.job counts in the plan's jobs, not in the table's rows; plan_rows translates
                // it.
                const JobRow& row = v.rows[v.plan_rows[seg.job]];
                // Chosen by the job's place in the plan, so a job that runs over several days
                // keeps its colour.
                ImU32 fill = seg.job % 2 ? colour(palette::JOB_LIGHT) : colour(palette::BLUE);
                if (pj.late)
                    fill = colour(palette::RED);
                else if (pj.at_risk)
                    fill = colour(palette::ORANGE);
                dl->AddRectFilled(ImVec2(x, y0), ImVec2(x + w, y0 + bar_h), fill);
                // The number is left out where it does not fit with 2 points on either side; the
                // hover text still tells which job it is.
                if (w > ImGui::CalcTextSize(row.job.numero.c_str()).x + pt(4.f))
                    dl->AddText(ImVec2(x + pt(2.f), y0 + (bar_h - line_h) / 2.f), colour(palette::WHITE),
                                row.job.numero.c_str());
                // The finishing day carries a mark at the job's end.
                if (pj.finish == day.date)
                    dl->AddLine(ImVec2(x + w, y0 - pt(2.f)), ImVec2(x + w, y0 + bar_h + pt(2.f)), colour(palette::FINISH_MARK),
                                pt(1.f));
                // The pieces are painted shapes, not ImGui items, so the mouse is tested against
                // the rectangle itself.
                if (ImGui::IsMouseHoveringRect(ImVec2(x, y0), ImVec2(x + w, y0 + bar_h)))
                    ImGui::SetTooltip("%s",
                                      fmt::format("{} {}: {} · consegna {}", row.job.numero, row.quote->cliente.nome,
                                                  job_finish_text(row, v.today), job_delivery_text(row))
                                          .c_str());
                x += w;
            }
            dl->AddRect(ImVec2(x0, y0), ImVec2(x1, y0 + bar_h), colour(palette::DAY_EDGE), pt(2.f));
            // Half a minute is the least that free_text rounds up to 1, so a day reads "piena"
            // instead of "libere 0 min".
            const double free = day.free_minutes();
            const std::string left = free >= 0.5 ? free_text(free) : "piena";
            dl->AddText(ImVec2(x0, y0 + bar_h + pt(2.f)), ImGui::GetColorU32(free >= 0.5 ? GREEN : GREY), left.c_str());
        }
    }
    // The jobs of this machine that cannot finish by their delivery, with by how much.
    std::string late;
    int count = 0;
    for (const std::size_t k : mp.order) {
        const PlannedJob& pj = v.plan.jobs[k];
        if (!pj.late) continue;
        // All late jobs are counted but only the first four are written out: with six of them the
        // line ends in " e altri 2".
        if (++count > 4) continue;
        const JobRow& row = v.rows[v.plan_rows[k]];
        late += fmt::format("{}{} (+{} gg, {})", late.empty() ? "" : ", ", row.job.numero, pj.days_late,
                            hours_minutes_text(pj.minutes_late));
    }
    if (count > 4) late += fmt::format(" e altri {}", count - 4);
    if (!late.empty()) text(fmt::format("Non ce la fanno: {}", late), Size::Body, false, &RED, true);
    ImGui::PopID();
    space(6.f);
}

}  // namespace

// Takes in the production file, builds one view for the frame and draws both the table and the
// week from it, so that they show the same jobs and the same plan.
void draw_production(AppState& s) {
    // Comes before the view is built, so that whatever is taken in is on screen in the same frame.
    if (!user_in_action()) refresh_production_file(s, false);
    const ProductionView v = production_view(s, today_iso());
    std::size_t open = 0, late = 0;
    for (const JobRow& r : v.rows) {
        if (r.job.stato != JobState::Consegnato) ++open;
        if (r.late) ++late;
    }
    strong("Produzione", Size::S18, &BLUE);
    ImGui::SameLine(0.f, pt(14.f));
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() + pt(3.f));
    text_coloured(fmt::format("{} {} · {} in ritardo", open, open == 1 ? "lavoro aperto" : "lavori aperti", late),
                  late > 0 ? RED : GREY);
    if (!s.production.store.load_problem.empty())
        text_coloured(fmt::format("{}: la prima modifica lo mette da parte e ne scrive uno nuovo.",
                                  s.production.store.load_problem),
                      RED, true);
    space(4.f);
    if (v.rows.empty()) {
        text_coloured("Nessun lavoro. Un preventivo diventa un lavoro quando il suo stato è \"Accettato\".", GREY,
                      true);
    } else {
        const float avail = ImGui::GetContentRegionAvail().y;
        // An estimate of what the week needs. The 36 points per machine are the bar's 20, the 10
        // of air and the 6 of space that machine_week adds, so a change there belongs here too.
        // The last 40 leave room for the heading.
        const float week_h =
            static_cast<float>(v.machines.size()) * (ImGui::GetTextLineHeight() * 2.f + pt(36.f)) + pt(40.f);
        // The week may claim at most half of the height, and the table takes no more than its rows
        // need. With 600 points free and a week of 400, the table gets up to 300; three rows of 24
        // points would need 108 and are raised to the minimum of 150.
        const float table_h =
            std::max(pt(150.f), std::min(avail - std::min(week_h, avail * 0.5f),
                                         ImGui::GetFrameHeightWithSpacing() * (v.rows.size() + 1.5f)));
        job_table(s, v, table_h);
    }
    space(8.f);
    strong("Settimana delle macchine", Size::S16, &BLUE);
    ImGui::SameLine(0.f, pt(12.f));
    text_coloured("da oggi, sulle ore di lavoro; i lavori in ordine di consegna", GREY);
    // Takes all the height that is left. The sideways scrollbar is for windows where the days are
    // already at their narrowest.
    ImGui::BeginChild("settimana", ImVec2(0.f, 0.f), false, ImGuiWindowFlags_HorizontalScrollbar);
    // The names' column is as wide as the longest name, while the days keep their room.
    const float avail = ImGui::GetContentRegionAvail().x;
    float widest = 0.f;
    for (const Macchina& m : v.machines) {
        ImGui::PushFont(font(Size::Body, true));
        widest = std::max(widest, ImGui::CalcTextSize(m.nome.c_str()).x);
        ImGui::PopFont();
        widest = std::max(widest, ImGui::CalcTextSize("12 teste · 7,5 h/giorno").x);
    }
    // Leaves 76 points to each of seven days before the limits apply. With 900 points and a
    // longest name of 200, the column would be 208 and is cut to 190; with 600 only 68 would be
    // left, and it is raised to 110.
    const float name_w = std::clamp(std::min(widest + pt(8.f), avail - 7.f * pt(76.f)), pt(110.f), pt(190.f));
    // The days share what remains, 490 / 7 = 70 points each in the case of 600. In anything
    // narrower they stay at 70 and the week scrolls sideways.
    const float day_w = std::max(pt(70.f), (avail - name_w) / 7.f);
    for (std::size_t m = 0; m < v.machines.size(); ++m) machine_week(v, m, name_w, day_w);
    ImGui::EndChild();
}

// An ordinary window drawn in each frame while asking_delivery is set. Nothing here clears the
// flag, so closing the question is up to the two commands called at the end.
void draw_delivery_question(AppState& s) {
    if (!s.production.asking_delivery) return;
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    // Placed by its middle in every frame, so it stays centred when the main window is resized or
    // its own content changes its size.
    ImGui::SetNextWindowPos(vp->GetCenter(), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(pt(14.f), pt(12.f)));
    ImGui::Begin("Consegna del lavoro", nullptr,
                 ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings);
    text("Preventivo accettato: quando va consegnato?", Size::S15);
    text_coloured("\"Conferma\" salva il preventivo e mette il lavoro in produzione.", GREY);
    space(6.f);
    ImGui::SetNextItemWidth(pt(100.f));
    // With this flag the field returns true on Enter only, not on every edit.
    const bool entered = ImGui::InputTextWithHint("##data_consegna", "gg/mm/aaaa", &s.production.delivery_input,
                                                  ImGuiInputTextFlags_EnterReturnsTrue);
    // Enter is "Conferma": in the date field, or while nothing was being typed into (Enter in
    // another field is that field's own).
    const bool enter = entered || (ImGui::GetCurrentContext()->ActiveIdPreviousFrame == 0 &&
                                   (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false) ||
                                    ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_KeyPadEnter), false)));
    // Read after the field has been drawn, so that it judges the text as it stands in this frame,
    // including what was typed just before Enter.
    const bool valid = parse_typed_date(s.production.delivery_input).has_value();
    ImGui::SameLine();
    if (valid)
        text_coloured(fmt::format("proposta: oggi + {} giorni lavorativi",
                                  s.production.store.current.impostazioni.giorni_consegna),
                      GREY);
    else
        text_coloured("scrivi gg/mm/aaaa", RED);
    space(8.f);
    bool ok = false, later = false;
    {
        FontScope f(Size::S15);
        // Only "Conferma" waits for a readable date; "Più tardi" is there with any text in the
        // field.
        ImGui::BeginDisabled(!valid);
        ok = ImGui::Button("Conferma", ImVec2(pt(100.f), 0.f));
        ImGui::EndDisabled();
        ImGui::SameLine();
        later = ImGui::Button("Più tardi", ImVec2(pt(100.f), 0.f));
    }
    ImGui::End();
    ImGui::PopStyleVar();
    // The disabled button cannot set ok, but Enter does not go through the button, so it needs its
    // own check: on an unreadable date it does nothing and the question stays open.
    if (ok || (enter && valid)) confirm_delivery(s);
    if (later) cancel_delivery(s);
}

}  // namespace tavolinex::gui
