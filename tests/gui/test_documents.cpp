// The documents a shop hands out, made with the window's own buttons and read back as a
// reader would (pdftotext): the quote's discount note and the machine room's work order.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "gui/driver.hpp"
#include "pdf/pdf_check.hpp"
#include "ui/commands/design_import.hpp"
#include "ui/commands/quote_file.hpp"
#include "ui/commands/start.hpp"
#include "ui/screens/customers_screen.hpp"
#include "ui/screens/quote_screen.hpp"
#include "ui/screens/settings_screen.hpp"
#include "ui/state/app_state.hpp"
#include "ui/ui_support.hpp"
#include "util/text.hpp"

namespace tavolinex {
namespace {

namespace fs = std::filesystem;
using gui_driver::Driver;
using testing_support::read_file;
using testing_support::write_file;
using ui_support::dst_design;
using ui_support::ScopedEnv;
using ui_support::Shop;

// How often `piece` occurs in `text`.
std::size_t count_of(const std::string& text, const std::string& piece) {
    std::size_t n = 0;
    for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
    return n;
}

class DocumentsTest : public ::testing::Test {
protected:
    DocumentsTest() {
        write_file(shop.tmp / "bin" / "xdg-open", "#!/bin/sh\nexit 0\n");
        fs::permissions(shop.tmp / "bin" / "xdg-open", fs::perms::owner_all);
    }

    // A line read from a DST file of its own, for `quantity` garments.
    void add_design(AppState& s, const std::string& name, std::uint32_t stitches, std::uint32_t changes,
                    std::uint32_t quantity) {
        const fs::path p = shop.tmp / "ricami" / (name + ".dst");
        write_file(p, dst_design(stitches, changes));
        import_design_file(s, p, LineTarget{});
        ASSERT_FALSE(s.open_quote.righe.empty());
        s.open_quote.righe.back().quantita = quantity;
    }

    Shop shop;
    // The stand-in xdg-open first; qpdf and pdftotext from the system.
    ScopedEnv path{"PATH", (shop.tmp / "bin").string() + ":/usr/bin:/bin"};
};

TEST_F(DocumentsTest, TheQuoteTellsOfADiscountOnlyWhereTheBandLoweredThePrice) {
    AppState s = shop.start();
    s.store.settings.usa_scambio = false;
    // 3,000 stitches stay at the minimum per position with the band of 30 pieces as without
    // it; 12,000 are lowered by it.
    add_design(s, "scritta", 3000, 1, 30);
    add_design(s, "stemma", 12000, 4, 30);
    s.open_quote.cliente.nome = "Bar Rosa";
    s.open_quote.listino.sconti = {{10, 4.5}};
    Driver ui(s);
    ui.settle();

    ui.click_on("Salva e crea il PDF", "riepilogo");
    ASSERT_TRUE(s.status);
    ASSERT_FALSE(s.status->is_error) << s.status->text;
    const std::string text = pdf_check::checked_text(read_file(s.open_quote.pdf));
    EXPECT_EQ(count_of(text, "Sconto quantità"), 1u) << text;
    const std::size_t note = text.find("Sconto quantità 4,5% già applicato");
    ASSERT_NE(note, std::string::npos) << text;
    EXPECT_LT(text.find("Ricamo: stemma"), note) << text;
}

TEST_F(DocumentsTest, TheWorkOrderCountsWhatItCanAndKeepsEachDesignWhole) {
    AppState s = shop.start();
    s.store.settings.usa_scambio = false;
    // Polos embroidered on the chest and on the back are two lines of 40, then 25 caps whose
    // position is priced with a supplement; the chest design's chart fills most of page 1.
    add_design(s, "petto", 3000, 21, 40);
    add_design(s, "dorso", 3000, 2, 40);
    add_design(s, "cappello", 3000, 1, 25);
    s.open_quote.righe[2].supplementi = {"Posizione scomoda"};
    s.open_quote.cliente.nome = "Bar Rosa";
    s.open_quote.stato = QuoteState::Accettato;
    ASSERT_TRUE(save_open_quote(s));
    const std::string numero = s.open_quote.numero;
    Driver ui(s);
    ui.settle();

    ui.click_on("Produzione", "barra");
    ui.settle();
    ui.click_on(fmt::format("{}>>Foglio", numero));
    ASSERT_TRUE(s.status);
    ASSERT_FALSE(s.status->is_error) << s.status->text;
    const fs::path sheet = fs::path(s.store.settings.cartella_pdf) / fmt::format("Lavoro_{}_Bar_Rosa.pdf", numero);
    const std::string text = pdf_check::checked_text(read_file(sheet));

    // 105 embroideries on 65 garments: the program counts what it knows.
    EXPECT_NE(text.find("3 disegni · 105 ricami in tutto"), std::string::npos) << text;
    EXPECT_EQ(text.find("105 capi"), std::string::npos) << text;
    // The caps' supplement is a row of its own ("Supplementi"), not the name of their position.
    EXPECT_NE(text.find("Posizioni\nSupplementi\n"), std::string::npos) << text;
    EXPECT_NE(text.find("1 posizione\nPosizione scomoda\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("1 posizione: Posizione scomoda"), std::string::npos) << text;

    // Each design's boxes to tick stand on a page with its own title or chart, never after
    // another design's or alone.
    std::vector<std::string> pages;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find('\f', at), text.size());
        pages.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    int design = 0;
    for (const std::string& page : pages) {
        for (std::size_t boxes = page.find("Giri fatti"); boxes != std::string::npos;
             boxes = page.find("Giri fatti", boxes + 1), ++design) {
            SCOPED_TRACE(design);
            const std::size_t before = page.rfind("Ago", boxes);
            ASSERT_NE(before, std::string::npos) << page;
            EXPECT_EQ(page.find("Giri fatti", before), boxes) << "boxes under another design's chart\n" << page;
        }
    }
    EXPECT_EQ(design, 3);
}

// Every entry under `root` whose name holds U+FFFD, the mark of a byte that was not UTF-8.
std::vector<std::string> replaced_names(const fs::path& root) {
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.path().filename().native().find("\xef\xbf\xbd") != std::string::npos) out.push_back(e.path().string());
    return out;
}

TEST_F(DocumentsTest, AProgramFolderNamedInAnotherEncodingKeepsItsPdfsAndExchangeInTheRealFolders) {
    // "Però" written by an old Latin-1 system: the byte 0xF2 alone is no UTF-8.
    const fs::path shop_folder = shop.tmp / "Per\xf2";
    const fs::path program = shop_folder / "negozio";
    { const AppState first = create_app_state(load_data_store(program), shop.clock.fn()); }
    AppState s = create_app_state(load_data_store(program), shop.clock.fn());
    add_design(s, "stemma", 3000, 1, 10);
    s.open_quote.cliente.nome = "Bar Rosa";
    Driver ui(s);
    ui.settle();

    ui.click_on("Salva e crea il PDF", "riepilogo");
    ASSERT_TRUE(s.status);
    ASSERT_FALSE(s.status->is_error) << s.status->text;
    EXPECT_EQ(fs::path(s.open_quote.pdf).parent_path(), program / "TAVOLINEX_DATI" / "PDF");
    EXPECT_TRUE(fs::is_regular_file(s.open_quote.pdf));
    EXPECT_TRUE(fs::is_directory(shop_folder / "SCAMBIO_RICAMI" / "DA_PREVENTIVARE"));
    EXPECT_EQ(replaced_names(shop.tmp.path()), std::vector<std::string>{});
    // The settings screen shows where the empty folder settings lead.
    EXPECT_EQ(pdf_folder_hint(s), utf8_repair((program / "TAVOLINEX_DATI" / "PDF").native()));
    EXPECT_TRUE(is_valid_utf8(data_folder_text(s)));
}

}  // namespace
}  // namespace tavolinex
