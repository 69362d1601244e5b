// The quote screen drawn headlessly with realistic quotes: thirty lines with their designs,
// scrolled from the first card to the last, a repeat order, an accepted quote with the
// exchange folder on, and clicks all over the screen.

#include <gtest/gtest.h>

#include <functional>
#include <set>

#include <fmt/format.h>

#include "gui/gui_support.hpp"
#include "ui/commands/confirm.hpp"
#include "ui/commands/design_import.hpp"
#include "ui/commands/quote_file.hpp"
#include "ui/screens/quote_screen.hpp"
#include "ui/screens/shell.hpp"
#include "ui/state/app_state.hpp"
#include "ui/state/status.hpp"
#include "ui/state/unsaved_work.hpp"
#include "ui/ui_support.hpp"

namespace tavolinex {
namespace {

namespace fs = std::filesystem;
using gui_support::FakeTextures;
using gui_support::Headless;
using gui_support::painted_colours;
using gui_support::window_named;
using gui_support::window_shown;
using testing_support::write_file;
using ui_support::dst_design;
using ui_support::ScopedEnv;
using ui_support::Shop;

constexpr ImU32 kOrange = IM_COL32(238, 123, 30, 255);

// The colour the design of card `i` is painted in: one of its own, so the frame shows which
// cards were painted.
std::array<std::uint8_t, 3> design_colour(std::size_t i) {
    return {static_cast<std::uint8_t>(40 + i), 7, 99};
}
ImU32 design_colour_u32(std::size_t i) {
    const auto c = design_colour(i);
    return IM_COL32(c[0], c[1], c[2], 255);
}

// Every way a line can be filled in, spread over the lines.
void vary(Riga& r, std::size_t i) {
    static constexpr DigitizingMode modes[] = {DigitizingMode::Nessuna, DigitizingMode::Forfait,
                                               DigitizingMode::APunti, DigitizingMode::Manuale};
    r.punt_modo = modes[i % 4];
    if (i % 8 == 5) r.punt_forfait = "Voce tolta dal listino";
    r.punt_manuale = 12.5 * static_cast<double>(i);
    r.n_modifiche = static_cast<std::uint32_t>(i % 3);
    r.punt_addebito = i % 2 ? DigitizingCharge::Ripartita : DigitizingCharge::VoceUnica;
    r.punt_terzi = i % 5 == 0 ? 15.0 : 0.0;
    r.quantita = i == 7 ? 100000 : static_cast<std::uint32_t>(1 + 7 * i);
    r.posizioni = static_cast<std::uint32_t>(1 + i % 3);
    r.capi_forniti = i % 3 == 0;
    r.descr_capo = "Polo piquet blu";
    r.prezzo_capo = 8.5;
    r.costo_capo = i % 9 == 0 ? 30.0 : 4.0;  // sometimes sold below cost
    if (i % 5 == 0) r.supplementi = {"Cappello", "Filo speciale", "Supplemento tolto"};
    if (i % 2 == 1) {
        // The card paints a design in its line's threads: the first one keeps the card's colour.
        r.fili = {Filo{"Nero", "Madeira 1800", design_colour(i)},
                  Filo{"Bianco ottico con un nome molto lungo", "", {255, 255, 255}}};
        r.fili_da_scheda = i % 4 == 1;
    }
    if (i % 6 == 0) r.note_colori = "1: nero\n2: bianco";
    if (i == 11) r.nome = "Un nome di ricamo molto lungo che non entra nel campo del nome della riga";
}

class QuoteScreenTest : public ::testing::Test {
protected:
    // `designs` lines read from DST files (each painted in its own colour), then a line typed
    // by hand and a line whose file has gone.
    AppState quote_with_lines(std::size_t designs) {
        AppState s = shop.start();
        for (std::size_t i = 0; i < designs; ++i) {
            const fs::path p = shop.tmp / "ricami" / fmt::format("ricamo_{:02}.dst", i);
            write_file(p, dst_design(static_cast<std::uint32_t>(400 + 25 * i), static_cast<std::uint32_t>(i % 3)));
            import_design_file(s, p, LineTarget{});
            EXPECT_EQ(s.open_quote.righe.size(), i + 1) << (s.status ? s.status->text : "");
            const auto cached = s.preview_cache.find(p.string());
            EXPECT_TRUE(cached != s.preview_cache.end() && cached->second) << p;
            if (cached == s.preview_cache.end() || !cached->second) continue;
            Design d = *cached->second;
            d.threads = {Filo{"Filo", "", design_colour(i)}};
            cached->second = std::make_shared<const Design>(std::move(d));
        }
        add_manual_line(s);
        const fs::path gone = shop.tmp / "ricami" / "sparito.dst";
        write_file(gone, dst_design(100));
        import_design_file(s, gone, LineTarget{});
        fs::remove(gone);
        s.preview_cache.erase(gone.string());  // read again when drawn, and unreadable now
        for (std::size_t i = 0; i < s.open_quote.righe.size(); ++i) vary(s.open_quote.righe[i], i);
        s.open_quote.cliente.nome = "Bianchi Abbigliamento";
        s.open_quote.oggetto = "Polo e cappellini con logo";
        s.open_quote.avvio_ordine = 15;
        return s;
    }

    // The cards whose design was painted in the last frame.
    static std::set<std::size_t> painted_cards(const ImDrawData& d, std::size_t designs) {
        const std::set<ImU32> colours = painted_colours(d);
        std::set<std::size_t> out;
        for (std::size_t i = 0; i < designs; ++i)
            if (colours.contains(design_colour_u32(i))) out.insert(i);
        return out;
    }

    Shop shop;
    FakeTextures textures;
};

TEST_F(QuoteScreenTest, ThirtyCardsArePaintedOnlyWhenVisibleAndAllOfThemWhenScrolled) {
    constexpr std::size_t kDesigns = 28;
    AppState s = quote_with_lines(kDesigns);
    ASSERT_EQ(s.open_quote.righe.size(), 30u);
    Headless ui;
    ui.frames(s, 3);  // card heights are learnt on the first frame

    const std::set<std::size_t> at_top = painted_cards(ui.frame(s), kDesigns);
    EXPECT_TRUE(at_top.contains(0));
    EXPECT_LT(at_top.size(), 10u) << "cards out of view were painted";

    // The wheel over the body scrolls it; every card is painted on its way through the view.
    ImGui::GetIO().MousePos = ImVec2(400.f, 500.f);
    std::set<std::size_t> seen = at_top;
    std::set<std::size_t> last;
    for (int frame = 0; frame < 600 && !last.contains(kDesigns - 1); ++frame) {
        ImGui::GetIO().MouseWheel = -1.f;
        last = painted_cards(ui.frame(s), kDesigns);
        seen.insert(last.begin(), last.end());
    }
    EXPECT_EQ(seen.size(), kDesigns);
    EXPECT_TRUE(last.contains(kDesigns - 1));
    EXPECT_FALSE(last.contains(0));
    EXPECT_LT(last.size(), 10u);
    // Scrolling changed nothing in the quote, and every design stayed read once.
    EXPECT_EQ(s.open_quote.righe.size(), 30u);
    EXPECT_EQ(s.preview_cache.size(), kDesigns + 1);
}

TEST_F(QuoteScreenTest, EveryKindOfQuoteDrawsAtTheStartingAndTheSmallestSize) {
    struct Case {
        const char* name;
        std::function<AppState()> make;
        bool modified;  // "Modifiche non salvate" in orange
    };
    const Case cases[] = {
        {"empty quote", [&] { return shop.start(); }, false},
        {"thirty lines", [&] { return quote_with_lines(28); }, true},
        {"repeat order",
         [&] {
             AppState s = quote_with_lines(3);
             EXPECT_TRUE(save_open_quote(s));
             const std::string numero = s.open_quote.numero;
             perform_action(s, pending::NewQuote{});
             s.preview_cache.clear();  // the designs are read again when their cards are drawn
             request_quote_change(s, pending::RepeatOrder{numero});
             EXPECT_EQ(s.open_quote.righe.size(), 5u);
             return s;
         },
         true},
        {"accepted, exchange on, every summary button",
         [&] {
             AppState s = quote_with_lines(3);
             EXPECT_TRUE(upsert_customer(s.store, Cliente{0, "Bianchi Abbigliamento", "Via Roma 1", "", "", "", ""}));
             EXPECT_TRUE(upsert_customer(s.store, Cliente{0, "Rossi", "", "", "", "", ""}));
             s.open_quote.stato = QuoteState::Accettato;
             s.store.settings.usa_scambio = true;
             const fs::path pdf = shop.tmp / "P001.pdf";
             write_file(pdf, "%PDF-1.4\n");
             s.open_quote.pdf = pdf.string();
             s.store.settings.listino.tariffa_1000 = 2.25;  // the quote keeps the old price
             write_file(shop.incoming() / "in_arrivo.dst", dst_design(80));
             refresh_incoming(s, true);
             set_info(s, "Riordino pronto: puntatura messa a zero e prezzi del listino attuale.");
             EXPECT_TRUE(can_send_to_machine(s));
             EXPECT_TRUE(can_open_last_pdf(s));
             EXPECT_TRUE(uses_other_price_list(s));
             EXPECT_TRUE(can_store_customer(s));
             EXPECT_EQ(s.incoming.size(), 1u);
             return s;
         },
         true},
    };
    for (const ImVec2 size : {ImVec2(1440.f, 920.f), ImVec2(1000.f, 650.f)}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << " at " << size.x << " x " << size.y);
            AppState s = c.make();
            for (const bool margin : {true, false}) {
                s.store.settings.mostra_margine = margin;
                Headless ui(size);
                ui.frames(s, 4, textures.services());
                EXPECT_TRUE(window_shown("centrale"));
                EXPECT_TRUE(window_shown("riepilogo"));
                EXPECT_FALSE(window_shown("Conferma"));
                EXPECT_EQ(quote_is_modified(s), c.modified);
                // Orange in the summary: the margin panel's heading or the unsaved-changes notice.
                std::set<ImU32> summary;
                for (int l = 0; l < ImGui::GetDrawData()->CmdListsCount; ++l) {
                    const ImDrawList* dl = ImGui::GetDrawData()->CmdLists[l];
                    if (dl->_OwnerName != nullptr && std::string_view(dl->_OwnerName).starts_with("riepilogo"))
                        for (const ImDrawVert& v : dl->VtxBuffer) summary.insert(v.col);
                }
                EXPECT_EQ(summary.contains(kOrange), margin || c.modified) << "margin " << margin;
            }
        }
    }
}

TEST_F(QuoteScreenTest, ClicksAllOverTheScreenKeepItDrawable) {
    // Buttons that open a document find no program to open it with.
    const fs::path no_programs = shop.tmp / "nessun_programma";
    fs::create_directories(no_programs);
    ScopedEnv path("PATH", no_programs.string());
    ScopedEnv home("HOME", (shop.tmp / "casa").string());
    fs::create_directories(shop.tmp / "casa");

    AppState s = quote_with_lines(6);
    s.store.settings.usa_scambio = true;
    s.open_quote.stato = QuoteState::Accettato;
    Headless ui;
    ui.frames(s, 3, textures.services());
    const auto services = textures.services();
    for (int pass = 0; pass < 2; ++pass) {
        for (float y = 60.f; y < 900.f; y += 47.f) {
            for (float x = 15.f; x < 1440.f; x += 53.f) {
                ui.click(s, ImVec2(x, y), services);
                // The design browser has its own tests; here it would wander off the temporary
                // folder.
                if (s.browser) close_browser(s);
                ASSERT_LE(s.open_quote.righe.size(), 64u);
            }
        }
        // The second pass clicks the cards further down.
        ImGui::GetIO().MousePos = ImVec2(400.f, 500.f);
        for (int i = 0; i < 20; ++i) {
            ImGui::GetIO().MouseWheel = -1.f;
            ui.frame(s, services);
        }
        s.screen = Screen::Quote;
        s.show_credits = false;
        s.pending.reset();
    }
    ui.mouse_away();
    ui.frames(s, 3, services);
    EXPECT_TRUE(window_shown("centrale"));
}

}  // namespace
}  // namespace tavolinex
