// The decisions of a line's threads: the heading its card shows over them, and the "Fili..."
// window's rules (back to the file, nothing changed, its line gone, a list that cannot grow).

#include <gtest/gtest.h>

#include "storage/thread_list_store.hpp"
#include "threads/print.hpp"
#include "ui/commands/confirm.hpp"
#include "ui/commands/design_import.hpp"
#include "ui/commands/thread_list.hpp"
#include "ui/screens/quote_screen.hpp"
#include "ui/screens/thread_window.hpp"
#include "ui/state/app_state.hpp"
#include "ui/ui_support.hpp"

namespace tavolinex {
namespace {

namespace fs = std::filesystem;
using testing_support::write_file;
using ui_support::dst_design;
using ui_support::Shop;

const ShopThread kRosso{"Madeira", "1147", "Rosso", {200, 30, 30}};
const Filo kPalette{"Prussian Blue", "Brother", {14, 31, 124}};

class ThreadDecisions : public ::testing::Test {
protected:
    ThreadDecisions() {
        EXPECT_TRUE(add_to_thread_list(s.store.data_folder, std::vector<ShopThread>{kRosso}));
        refresh_thread_list(s);
        write_file(design, dst_design(300, 1));
        import_design_file(s, design, LineTarget{});
    }
    // The line's design as if its file named these threads.
    void design_names(std::vector<Filo> threads, bool from_sheet) {
        Design d = *cached_design(s, design.string());
        d.threads = threads;
        d.threads_from_sheet = from_sheet;
        s.preview_cache[design.string()] = std::make_shared<const Design>(std::move(d));
        s.open_quote.righe.at(0).fili = std::move(threads);
        s.open_quote.righe[0].fili_da_scheda = from_sheet;
    }
    std::string heading() { return threads_heading(s, 0, line_needles(s, 0)); }

    Shop shop;
    AppState s = shop.start();
    fs::path design = shop.tmp / "ricami" / "logo.dst";
};

TEST_F(ThreadDecisions, TheCardsHeadingSaysWhereTheThreadsComeFrom) {
    EXPECT_EQ(heading(), "Fili") << "a DST names none";
    EXPECT_EQ(no_threads_text(s.open_quote.righe[0]), "il file non dice quali fili usare");
    design_names({kPalette, kPalette}, false);
    EXPECT_EQ(heading(), "Fili (scritti nel ricamo)");
    design_names({kPalette, kPalette}, true);
    EXPECT_EQ(heading(), "Fili (dal file colori)");
    s.open_quote.righe[0].fili = {to_filo(kRosso), kPalette};
    EXPECT_EQ(heading(), "Fili (in parte dal tuo elenco)");
    s.open_quote.righe[0].fili = {to_filo(kRosso), unknown_thread(1)};
    EXPECT_EQ(heading(), "Fili (dal tuo elenco)");

    // The digitizer saves the design again with three colours: the line's two threads no
    // longer fit it, and the card shows what the file says (nothing, for a DST).
    write_file(design, dst_design(300, 2));
    ASSERT_EQ(cached_design(s, design.string(), true)->blocks.size(), 3u);
    const auto needles = line_needles(s, 0);
    ASSERT_EQ(needles.size(), 3u);
    EXPECT_FALSE(needles[0].known);
    EXPECT_EQ(heading(), "Fili");
}

TEST_F(ThreadDecisions, TheWindowChangesTheLineOnlyWhenItsThreadsChanged) {
    const Riga before = s.open_quote.righe.at(0);
    open_thread_window(s, 0);
    ASSERT_TRUE(s.thread_window);
    EXPECT_EQ(reset_needle_label(s), "Nessun filo");
    // A typed thread with no colour: said, and the needle keeps what it had.
    s.thread_window->marca = "Gunold";
    s.thread_window->codice = "61001";
    use_typed_thread(s);
    EXPECT_TRUE(s.thread_window->message_is_error);
    EXPECT_EQ(s.thread_window->threads[0], unknown_thread(0));
    // Nothing changed: the line stays as it was, and nothing is said.
    s.status.reset();
    finish_thread_window(s);
    EXPECT_FALSE(s.thread_window);
    EXPECT_FALSE(s.status);
    EXPECT_EQ(s.open_quote.righe[0].fili, before.fili);

    // A thread given and taken back again is no change either.
    open_thread_window(s, 0);
    choose_listed_thread(s, 0);
    select_needle(s, 0);
    reset_needle_thread(s);
    finish_thread_window(s);
    EXPECT_EQ(s.open_quote.righe[0].fili, std::vector<Filo>{});
    EXPECT_FALSE(s.open_quote.righe[0].fili_da_scheda);

    // Over a design that names its threads, the file's thread comes back as it was.
    design_names({kPalette, kPalette}, false);
    open_thread_window(s, 0);
    EXPECT_EQ(reset_needle_label(s), "Come nel file");
    choose_listed_thread(s, 0);
    finish_thread_window(s);
    EXPECT_EQ(s.open_quote.righe[0].fili, (std::vector<Filo>{to_filo(kRosso), kPalette}));
    EXPECT_TRUE(s.open_quote.righe[0].fili_da_scheda);
    EXPECT_EQ(s.status->text, "Fili del ricamo 1 aggiornati.");
    open_thread_window(s, 0);
    reset_needle_thread(s);
    finish_thread_window(s);
    EXPECT_EQ(s.open_quote.righe[0].fili, (std::vector<Filo>{kPalette, kPalette}));
    EXPECT_FALSE(s.open_quote.righe[0].fili_da_scheda) << "the design's own threads again";
}

TEST_F(ThreadDecisions, TheWindowClosesWhenItsLineIsGone) {
    open_thread_window(s, 0);
    EXPECT_TRUE(keep_thread_window(s));
    add_manual_line(s);
    EXPECT_TRUE(keep_thread_window(s));
    s.open_quote.righe.erase(s.open_quote.righe.begin());
    EXPECT_FALSE(keep_thread_window(s)) << "the line under its index is another";
    EXPECT_FALSE(s.thread_window);

    open_thread_window(s, 0);
    perform_action(s, pending::NewQuote{});
    EXPECT_FALSE(keep_thread_window(s));
}

TEST_F(ThreadDecisions, AThreadTypedWhenTheListCannotGrowStillGoesToItsNeedle) {
    open_thread_window(s, 0);
    // The data folder has become a file.
    fs::remove_all(s.store.data_folder);
    write_file(s.store.data_folder, "non una cartella");
    s.thread_window->marca = "Gunold";
    s.thread_window->codice = "61001";
    s.thread_window->colour = "#F4F4F0";
    use_typed_thread(s);
    EXPECT_EQ(s.thread_window->threads[0], (Filo{"61001", "Gunold", {244, 244, 240}}));
    EXPECT_TRUE(s.thread_window->message_is_error);
    EXPECT_EQ(s.thread_window->message.rfind("Il filo va al colore 1, ma non entra nel tuo elenco: non riesco a salvare", 0),
              0u)
        << s.thread_window->message;
    EXPECT_EQ(s.thread_list.threads.size(), 1u);
}

}  // namespace
}  // namespace tavolinex
