// The shell's and the quote screen's decisions on a real application state: tabs, dropped
// files, the design browser, line commands, euro and date fields, customers, the summary's
// buttons and the logo.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "support/temp_dir.hpp"
#include "ui/commands/confirm.hpp"
#include "ui/commands/design_import.hpp"
#include "ui/commands/documents.hpp"
#include "ui/commands/quote_file.hpp"
#include "ui/screens/about.hpp"
#include "ui/screens/line_card.hpp"
#include "ui/screens/quote_screen.hpp"
#include "ui/screens/shell.hpp"
#include "ui/sfoglia/folder_memory.hpp"
#include "ui/state/app_state.hpp"
#include "ui/state/unsaved_work.hpp"
#include "ui/ui_support.hpp"
#include "util/dates.hpp"
#include "util/text.hpp"

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#endif
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace tavolinex {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_support::write_file;
using ui_support::dst_design;
using ui_support::ScopedEnv;
using ui_support::Shop;

// Compared as whole text, list of formats included. Only the dropped-files test uses it; files
// from the command line get messages that name each file.
constexpr const char* kDropError = "Si possono trascinare solo file da ricamo (PES, DST, JEF, EXP, HUS, VP3...).";

// Gives each test its own shop on disk and an application state started from it, so nothing one
// test saves reaches the next. The tests act on s through the same functions the screens call,
// then look at s, at the files under shop.tmp, or at both. The state is started from shop, so shop
// must stay declared above s.
class QuoteEditorTest : public ::testing::Test {
protected:
    // A DST design of `stitches` stitches in the shop's own designs folder.
    fs::path design(const std::string& name, std::uint32_t stitches = 12) {
        // With the default of 12 stitches the design reads back as "12 punti, 3 colori, 1.1 x 0.9
        // mm", the text the import tests expect. Changing the default or the second argument of
        // dst_design changes those messages.
        const fs::path p = shop.tmp / "ricami" / name;
        write_file(p, dst_design(stitches, 2));
        return p;
    }
    // Names come out in line order, so one comparison checks how many lines there are, what they
    // are called and where they stand.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const Riga& r : s.open_quote.righe) out.push_back(r.nome);
        return out;
    }
    Shop shop;
    AppState s = shop.start();
};

// ---- Shell ----------------------------------------------------------------------------------

TEST_F(QuoteEditorTest, TabLabelsCountQuotesAndWaitingDesigns) {
    EXPECT_EQ(tab_label(s, Screen::Quote), "Preventivo");
    EXPECT_EQ(tab_label(s, Screen::Archive), "Archivio (0)");
    EXPECT_EQ(tab_label(s, Screen::Customers), "Clienti");
    EXPECT_EQ(tab_label(s, Screen::Incoming), "Ricami in arrivo");
    EXPECT_EQ(tab_label(s, Screen::PriceList), "Listino e impostazioni");
    EXPECT_FALSE(incoming_tab_attention(s));

    // Without clearing the number, the second pass would save the same quote again and the archive
    // would still count one. Cleared, each pass is saved as a new quote, which gives the 2 checked
    // below.
    for (int i = 0; i < 2; ++i) {
        add_manual_line(s);
        s.open_quote.numero.clear();
        ASSERT_TRUE(save_open_quote(s));
    }
    EXPECT_EQ(tab_label(s, Screen::Archive), "Archivio (2)");

    // The click on the tab rescans at once, although the last scan is not 5 seconds old.
    refresh_incoming(s, true);
    write_file(shop.incoming() / "a.dst", dst_design(5));
    // This one is counted although its content is no design: the label tells how many files wait,
    // not how many can be read.
    write_file(shop.incoming() / "b.pes", "not a design");
    s.screen = Screen::Quote;
    click_tab(s, Screen::Incoming);
    EXPECT_EQ(s.screen, Screen::Incoming);
    EXPECT_EQ(tab_label(s, Screen::Incoming), "Ricami in arrivo (2)");
    EXPECT_TRUE(incoming_tab_attention(s));
}

TEST_F(QuoteEditorTest, PriceListTabDropsUnsavedSettingsEditsEvenWhenCurrent) {
    // Starting from the price list itself matters: a click on the tab already shown changes no
    // screen, yet it must still throw away the edits. The whole settings object is compared, so a
    // field left over from the working copy would show.
    for (const Screen from : {Screen::Quote, Screen::PriceList}) {
        s.screen = from;
        s.settings_edit.prefisso = "X";
        s.settings_edit.listino.iva = 4;
        click_tab(s, Screen::PriceList);
        EXPECT_EQ(s.screen, Screen::PriceList);
        EXPECT_EQ(s.settings_edit, s.store.settings);
    }
    // Other tabs leave the working copy alone.
    s.settings_edit.prefisso = "X";
    click_tab(s, Screen::Customers);
    EXPECT_EQ(s.screen, Screen::Customers);
    EXPECT_EQ(s.settings_edit.prefisso, "X");
}

TEST_F(QuoteEditorTest, DroppedFilesInTheToolkitsOrder) {
    const fs::path a = design("a.dst"), b = design("b.dst"), c = design("c.dst");
    const std::string pdf = (shop.tmp / "offerta.pdf").string();
    write_file(pdf, "%PDF-1.4");

    // Three designs: three lines in order; an empty path is skipped.
    const std::vector<std::string> three = {b.string(), "", a.string(), c.string()};
    // The order b, a, c is not alphabetical, so sorting the paths would fail here as much as
    // losing one.
    take_dropped_files(s, three);
    ASSERT_EQ(s.open_quote.righe.size(), 3u);
    EXPECT_EQ(s.open_quote.righe[0].file, b.string());
    EXPECT_EQ(s.open_quote.righe[1].file, a.string());
    EXPECT_EQ(s.open_quote.righe[2].file, c.string());

    // A .pdf and a .dst: the design becomes a line, the last message stays.
    struct Case {
        std::vector<std::string> paths;
        std::string status;
        bool is_error;
    };
    // Paths are handled one after the other and each leaves its message in the same status. With
    // the design last, "Letto" replaces the error; with the PDF last, the error replaces "Letto",
    // although the line was added all the same.
    const Case cases[] = {
        {{pdf, a.string()}, "Letto a.dst: 12 punti, 3 colori, 1.1 x 0.9 mm.", false},
        {{a.string(), pdf}, kDropError, true},
        {{pdf}, kDropError, true},
    };
    for (const auto& c : cases) {
        Shop fresh;
        AppState st = fresh.start();
        st.screen = Screen::Customers;
        take_dropped_files(st, c.paths);
        // Holds for this table only: each case with two paths has one design in it, and the case
        // with one path has none. A case with another mix needs its own count of lines.
        const bool has_design = c.paths.size() == 2;
        EXPECT_EQ(st.open_quote.righe.size(), has_design ? 1u : 0u);
        ASSERT_TRUE(st.status);
        EXPECT_EQ(st.status->text, c.status);
        EXPECT_EQ(st.status->is_error, c.is_error);
        // A drop that adds a line brings the quote to the front; one that adds nothing leaves the
        // user on the tab they were using.
        EXPECT_EQ(st.screen, has_design ? Screen::Quote : Screen::Customers);
    }

    // Nothing but empty paths: nothing happens.
    Shop fresh;
    AppState st = fresh.start();
    const std::vector<std::string> empty = {""};
    take_dropped_files(st, empty);
    EXPECT_FALSE(st.status);
    EXPECT_TRUE(st.open_quote.righe.empty());
}

// Files given on the command line: the designs become lines, and the status line names what
// is no design and what could not be read, and still says what was read.
TEST_F(QuoteEditorTest, CommandLineFilesNameWhatIsNoDesign) {
    const fs::path a = design("a.dst"), b = design("b.dst");
    const fs::path broken = shop.tmp / "ricami" / "rotto.dst";
    // The name ends in .dst, so the file passes as a design and fails only when it is read. That
    // separates it from note.pdf, which is turned away by its name.
    write_file(broken, "non è un ricamo");
    const std::string read_a = "Letto a.dst: 12 punti, 3 colori, 1.1 x 0.9 mm.";
    const std::string broken_text = broken.string() + ": ";  // followed by why it cannot be read
    struct Case {
        std::vector<std::string> paths;
        std::size_t lines;
        std::string starts;  // the message begins so
        std::string ends;    // and ends so
        bool is_error;
    };
    // At most two names are written out and the rest are counted: in the row with six paths the
    // empty one is dropped, five remain, two are named and "altri 3" stands for the others.
    // Unreadable designs follow a similar rule: one gives its reason and, of three, the other two
    // become "altri 2". One file that could not be used makes the whole message an error, even
    // where it ends with a successful "Letto".
    const Case cases[] = {
        {{a.string()}, 1, read_a, read_a, false},
        {{"/tmp/x/note.pdf"}, 0, "note.pdf non è un file da ricamo.", "note.pdf non è un file da ricamo.", true},
        // The last file is a design: its "Letto" does not hide the other one.
        {{"/tmp/x/note.pdf", a.string()}, 1, "note.pdf non è un file da ricamo. " + read_a, read_a, true},
        {{a.string(), "/tmp/x/note.pdf"}, 1, "note.pdf non è un file da ricamo. " + read_a, read_a, true},
        {{"note.pdf", "foto.jpg", a.string(), b.string()}, 2,
         "note.pdf e foto.jpg non sono file da ricamo. Letti 2 ricami.", "Letti 2 ricami.", true},
        {{"1.pdf", "2.jpg", "3.txt", "4.doc", "", "5.odt"}, 0, "1.pdf, 2.jpg e altri 3 non sono file da ricamo.",
         "non sono file da ricamo.", true},
        {{a.string(), b.string()}, 2, "Letti 2 ricami.", "Letti 2 ricami.", false},
        // A design that cannot be read comes first, then the rest.
        {{a.string(), broken.string(), "note.pdf"}, 1, broken_text, "note.pdf non è un file da ricamo. " + read_a,
         true},
        {{broken.string(), broken.string()}, 0, broken_text, "(e un altro ricamo non letto)", true},
        {{broken.string(), broken.string(), broken.string(), a.string()}, 1, broken_text,
         "(e altri 2 ricami non letti) " + read_a, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(join(c.paths, " "));
        // A new shop for each case, since lines and status left by the case before would change
        // both the count and the message.
        Shop fresh;
        AppState st = fresh.start();
        take_command_line_files(st, c.paths);
        EXPECT_EQ(st.open_quote.righe.size(), c.lines);
        ASSERT_TRUE(st.status);
        // Beginning and end are checked apart because the reason a design cannot be read stands
        // between them and is not fixed here. Where both strings are the full message, the two
        // checks together pin its two ends.
        EXPECT_TRUE(st.status->text.starts_with(c.starts)) << st.status->text;
        EXPECT_TRUE(st.status->text.ends_with(c.ends)) << st.status->text;
        EXPECT_EQ(st.status->is_error, c.is_error);
    }
    // Nothing at all: no message.
    Shop fresh;
    AppState st = fresh.start();
    take_command_line_files(st, std::vector<std::string>{""});
    EXPECT_FALSE(st.status);
}

TEST_F(QuoteEditorTest, ImportedDesignIsNotReadASecondTime) {
    const fs::path a = design("a.dst", 40);
    const std::vector<std::string> dropped = {a.string()};
    take_dropped_files(s, dropped);
    ASSERT_EQ(s.open_quote.righe.size(), 1u);
    // With the file gone, only what the import kept can answer the call below; a second reading
    // would give null.
    fs::remove(a);

    const Design* d = cached_design(s, s.open_quote.righe[0].file);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->stitches, 40u);
    EXPECT_EQ(d->format, "DST");
}

TEST_F(QuoteEditorTest, CachedDesignReadsOnceAndRemembersFailures) {
    // A line without a file asks with an empty path. It gets null and leaves no entry behind.
    EXPECT_EQ(cached_design(s, ""), nullptr);
    EXPECT_TRUE(s.preview_cache.empty());

    const fs::path a = design("a.dst", 7);
    const Design* first = cached_design(s, a.string());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->stitches, 7u);
    // Changed on disk: the first reading stays for the rest of the run.
    write_file(a, dst_design(9));
    // Pointers are compared, not stitch counts: the stored object itself comes back, so nothing
    // was read again. A fresh reading would also show 9 stitches in place of 7.
    EXPECT_EQ(cached_design(s, a.string()), first);

    const fs::path missing = shop.tmp / "ricami" / "manca.dst";
    EXPECT_EQ(cached_design(s, missing.string()), nullptr);
    // The failure gets an entry of its own, which is what keeps a missing file from being tried at
    // each call. The price is that the file written on the next line goes unnoticed until
    // something imports it.
    ASSERT_TRUE(s.preview_cache.contains(missing.string()));
    write_file(missing, dst_design(3));
    EXPECT_EQ(cached_design(s, missing.string()), nullptr);

    // An import of that file reads it anyway, and its reading replaces the failure.
    import_design_file(s, missing, LineTarget{});
    const Design* now = cached_design(s, missing.string());
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(now->stitches, 3u);
}

// ---- The design browser -------------------------------------------------------------------

TEST_F(QuoteEditorTest, BrowserOpensInTheRememberedFolderElseHome) {
    const fs::path home = shop.tmp / "casa";
    fs::create_directories(home);
    // Home is looked up in the environment, so both variables are fixed for the length of this
    // test. Otherwise the expected folder would depend on who runs it.
    ScopedEnv profile("USERPROFILE", std::nullopt);
    ScopedEnv home_env("HOME", home.string());
    const fs::path ricami = shop.tmp / "ricami";
    fs::create_directories(ricami);
    write_file(shop.tmp / "un_file", "x");

    struct Case {
        std::string browser_folder;
        fs::path expected;
    };
    // Only a folder that exists is taken up. One that has disappeared, a path that names a file
    // and an empty text all fall back to home, so the browser never starts in a place it cannot
    // list.
    const Case cases[] = {
        {ricami.string(), ricami},
        {(shop.tmp / "sparita").string(), home},
        {(shop.tmp / "un_file").string(), home},
        {"", home},
    };
    for (const auto& c : cases) {
        s.browser_folder = c.browser_folder;
        open_browser(s, LineTarget{});
        ASSERT_TRUE(s.browser);
        EXPECT_EQ(s.browser->state.folder, c.expected) << c.browser_folder;
        EXPECT_EQ(s.browser->state.data_folder, s.store.data_folder);
    }

    // A browser already open is replaced, with its new target.
    open_browser(s, LineTarget{2});
    ASSERT_TRUE(s.browser);
    EXPECT_EQ(s.browser->target.line, 2u);
    close_browser(s);
    EXPECT_FALSE(s.browser);
}

TEST_F(QuoteEditorTest, BrowserOffersTheIncomingFolderOnlyWithTheExchangeOn) {
    const fs::path tree = shop.incoming().parent_path();
    for (const bool exchange : {true, false}) {
        // Each pass starts without the tree, so whether the incoming folder exists afterwards
        // depends on open_browser alone. If the folder made by the first pass were left standing,
        // the second would find it and fail.
        fs::remove_all(tree);
        s.store.settings.usa_scambio = exchange;
        open_browser(s, LineTarget{});
        ASSERT_TRUE(s.browser);
        EXPECT_EQ(fs::is_directory(shop.incoming()), exchange);
        if (exchange) {
            ASSERT_TRUE(s.browser->state.incoming_folder);
            // Compared as places on disk, not as text, so two spellings of the same path count as
            // equal.
            EXPECT_TRUE(fs::equivalent(*s.browser->state.incoming_folder, shop.incoming()));
        } else {
            EXPECT_FALSE(s.browser->state.incoming_folder);
        }
    }
    // A tree that cannot be made does not stop the browser.
    s.store.settings.usa_scambio = true;
    fs::remove_all(tree);
    // A file with the tree's own name makes creating the folders fail; the browser must open all
    // the same.
    write_file(tree, "a file where the exchange folder should be");
    open_browser(s, LineTarget{});
    EXPECT_TRUE(s.browser);
}

TEST_F(QuoteEditorTest, ChosenFileGoesIntoTheTargetAndItsFolderIsRemembered) {
    // The memory file is named after the computer, with the space turned into an underscore:
    // "Banco 1" gives cartelle_Banco_1.txt. Computers that share a data folder therefore keep
    // their folders apart.
    ScopedEnv computer("COMPUTERNAME", "Banco 1");
    const fs::path memory = s.store.data_folder / "cartelle_Banco_1.txt";
    // Each line is number;name;path. Number 0 holds the last folder used, higher numbers the
    // folders the user memorised. Choosing a file must replace the first line and carry the second
    // over unchanged, which the reads below check.
    write_file(memory, "0;ultima;/vecchia\n1;Ufficio;/srv/ricami\n");
    add_manual_line(s);
    add_manual_line(s);
    const fs::path chosen = design("logo_petto.dst", 30);

    open_browser(s, LineTarget{1});
    // Targets count from 0, so target 1 is the second line. It takes the path and the 30 stitches
    // of the design but keeps its own name, "Ricamo 2", and no line is added.
    browser_chose_file(s, chosen);
    EXPECT_FALSE(s.browser);
    ASSERT_EQ(s.open_quote.righe.size(), 2u);
    EXPECT_EQ(s.open_quote.righe[1].file, chosen.string());
    EXPECT_EQ(s.open_quote.righe[1].punti, 30u);
    EXPECT_EQ(s.open_quote.righe[1].nome, "Ricamo 2");

    const auto read = read_folder_memory(memory);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->last_folder, chosen.parent_path());
    ASSERT_EQ(read->folders.size(), 1u);
    EXPECT_EQ(read->folders[0], (MemorisedFolder{1, "Ufficio", "/srv/ricami"}));

    // A new-line target appends.
    open_browser(s, LineTarget{});
    browser_chose_file(s, chosen);
    EXPECT_EQ(s.open_quote.righe.size(), 3u);
}

TEST(FolderMemoryFile, WrittenTextReadsBackTheSame) {
    FolderMemory m;
    m.last_folder = "/home/marta/ricami; estate";
    // The separators of the file cannot stand inside a name, so a semicolon and a line break each
    // become a space: "Clienti; vecchi\nanno" turns into "Clienti  vecchi anno", with two spaces
    // where "; " was. A path cannot be altered without pointing elsewhere, so entry 4, with a line
    // break in its path, is left out. A semicolon in a path is harmless because the path is the
    // last field, as the last folder shows.
    m.folders = {{1, "Ufficio", "/srv/ricami"}, {3, "Clienti; vecchi\nanno", "/srv/c"}, {4, "Rotto", "/a\nb"}};
    const std::string text = format_folder_memory(m);
    EXPECT_EQ(text, "0;ultima;/home/marta/ricami; estate\n1;Ufficio;/srv/ricami\n3;Clienti  vecchi anno;/srv/c\n");

    const FolderMemory back = parse_folder_memory(text);
    EXPECT_EQ(back.last_folder, m.last_folder);
    ASSERT_EQ(back.folders.size(), 2u);
    EXPECT_EQ(back.folders[0], m.folders[0]);
    EXPECT_EQ(back.folders[1], (MemorisedFolder{3, "Clienti  vecchi anno", "/srv/c"}));
    // No last folder and no entries give an empty text, not a line "0;ultima;" with nothing after
    // it.
    EXPECT_EQ(format_folder_memory(FolderMemory{}), "");
}

// ---- Line commands --------------------------------------------------------------------------

TEST_F(QuoteEditorTest, LineCommandsApplyAfterTheCardsInOrder) {
    struct Case {
        const char* name;
        // Three optional indices in this order: the line to remove, the line to duplicate, the
        // line that gets another file.
        LineActions actions;
        std::vector<std::string> lines;
        std::optional<std::size_t> browser_target;  // nothing: no browser
    };
    // All three indices refer to A, B, C as they were before any change, so later steps must shift
    // them. In "all three", A goes, B is copied behind itself, and C, which was index 2, moves
    // down one for the removal and up one for the copy: the browser's target is 2 again. Removal
    // wins over the other two on the same line: no copy is made and no browser opens. Indices past
    // the end are ignored.
    const Case cases[] = {
        {"duplicate the second", {std::nullopt, 1, std::nullopt}, {"A", "B", "B (copia)", "C"}, std::nullopt},
        {"remove the second", {1, std::nullopt, std::nullopt}, {"A", "C"}, std::nullopt},
        {"remove the last", {2, std::nullopt, std::nullopt}, {"A", "B"}, std::nullopt},
        {"change the file", {std::nullopt, std::nullopt, 2}, {"A", "B", "C"}, 2},
        // Several in one frame: the indices are those of the cards as drawn.
        {"remove before the duplicate", {0, 2, std::nullopt}, {"B", "C", "C (copia)"}, std::nullopt},
        {"remove after the duplicate", {2, 0, std::nullopt}, {"A", "A (copia)", "B"}, std::nullopt},
        {"remove and duplicate the same", {1, 1, std::nullopt}, {"A", "C"}, std::nullopt},
        {"remove, then change a later file", {0, std::nullopt, 2}, {"B", "C"}, 1},
        {"remove, then change the removed", {1, std::nullopt, 1}, {"A", "C"}, std::nullopt},
        {"duplicate, then change a later file", {std::nullopt, 0, 1}, {"A", "A (copia)", "B", "C"}, 2},
        {"all three", {0, 1, 2}, {"B", "B (copia)", "C"}, 2},
        {"out of range", {3, 7, 3}, {"A", "B", "C"}, std::nullopt},
        {"nothing", {}, {"A", "B", "C"}, std::nullopt},
    };
    for (const auto& c : cases) {
        Shop fresh;
        AppState st = fresh.start();
        for (const char* n : {"A", "B", "C"}) {
            Riga r = new_line(st.open_quote.listino);
            r.nome = n;
            // The copy must not charge digitizing a second time, so this mode is the one value
            // that falls back to Nessuna. The quantity, supplement and thread set below must
            // arrive in the copy as they are.
            r.punt_modo = DigitizingMode::APunti;
            r.quantita = 12;
            r.supplementi = {"Cappello"};
            r.fili = {{"Nero", "Madeira", {0, 0, 0}}};
            st.open_quote.righe.push_back(r);
        }
        apply_line_actions(st, c.actions);
        std::vector<std::string> got;
        for (const Riga& r : st.open_quote.righe) {
            got.push_back(r.nome);
            // The copy only differs in name and digitizing; everything else is the original's.
            const bool copy = r.nome.ends_with(" (copia)");
            EXPECT_EQ(r.punt_modo, copy ? DigitizingMode::Nessuna : DigitizingMode::APunti) << c.name;
            EXPECT_EQ(r.quantita, 12u);
            EXPECT_EQ(r.supplementi, std::vector<std::string>{"Cappello"});
            EXPECT_EQ(r.fili.size(), 1u);
        }
        EXPECT_EQ(got, c.lines) << c.name;
        // Must stop the test when it fails: the lines below read through st.browser, which may
        // hold nothing.
        ASSERT_EQ(st.browser.has_value(), c.browser_target.has_value()) << c.name;
        if (c.browser_target) {
            EXPECT_EQ(st.browser->target.line, *c.browser_target) << c.name;
        }
    }
}

// The number in the name is the count of lines with the new one already in, so numbering starts at
// 1 and the fifth line is "Ricamo 5" whichever price list is in force.
TEST_F(QuoteEditorTest, ManualLinesAreNumberedAfterTheAppend) {
    add_manual_line(s);
    EXPECT_EQ(names(), (std::vector<std::string>{"Ricamo 1"}));
    add_manual_line(s);
    add_manual_line(s);
    EXPECT_EQ(names(), (std::vector<std::string>{"Ricamo 1", "Ricamo 2", "Ricamo 3"}));
    EXPECT_EQ(s.open_quote.righe[2].punt_forfait, "Logo medio");
    EXPECT_TRUE(s.open_quote.righe[2].file.empty());

    // The flat price comes from the quote's own list: its second item, or none.
    s.open_quote.listino.forfait = {{"Solo testo", 15}, {"Stemma", 40}};
    add_manual_line(s);
    EXPECT_EQ(s.open_quote.righe[3].punt_forfait, "Stemma");
    // With a single item there is no second one, and the name stays empty; the first item is not
    // taken in its place.
    s.open_quote.listino.forfait = {{"Solo testo", 15}};
    add_manual_line(s);
    EXPECT_EQ(s.open_quote.righe[4].punt_forfait, "");
    EXPECT_EQ(s.open_quote.righe[4].nome, "Ricamo 5");
}

TEST(LineSupplements, TickAddsOnceClearRemovesEveryCopy) {
    Riga r;
    set_supplement(r, "Cappello", true);
    set_supplement(r, "Cappello", false);
    set_supplement(r, "Cappello", true);
    set_supplement(r, "Cappello", true);
    set_supplement(r, "Applicazione", true);
    EXPECT_EQ(r.supplementi, (std::vector<std::string>{"Cappello", "Applicazione"}));

    // Ticking never makes a double, as shown above, so the list is set by hand. Clearing must take
    // out both copies: with one left over, the supplement would still be on the line after the
    // user removed it.
    r.supplementi = {"Cappello", "Applicazione", "Cappello"};
    set_supplement(r, "Cappello", false);
    EXPECT_EQ(r.supplementi, std::vector<std::string>{"Applicazione"});
    set_supplement(r, "cappello", true);  // names match exactly
    EXPECT_EQ(r.supplementi, (std::vector<std::string>{"Applicazione", "cappello"}));
}

// ---- Euro and date fields -------------------------------------------------------------------

TEST(MoneyField, TypedTextTable) {
    struct Case {
        const char* typed;
        std::optional<double> value;
    };
    // Euro signs and blanks are dropped at the front only, so "€ 7" reads and "12 €" does not. A
    // comma is the decimal sign; points group thousands when three digits follow, so "1.234,50" is
    // 1234.5 and "1.500" is 1500, while "1.5" stays one and a half. Forms a C number parser would
    // take, such as "nan", "inf" and "0x10", are refused, and so is "1e999", which overflows. A
    // negative amount is still read here; bringing it into range is clamp_money's part.
    const Case cases[] = {
        {"€ 1.234,50", 1234.5},
        {"1.5", 1.5},  // the numeric keypad's decimal point
        {"1.500", 1500},  // a point before three digits groups thousands
        {"abc", std::nullopt},
        {"12,5", 12.5},
        {"  €€  7 ", 7},
        {"€\t1.000.000", 1000000},
        {",5", 0.5},
        {"-3", -3},
        {"1e3", 1000},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"€", std::nullopt},
        {"€ ", std::nullopt},
        {"12 €", std::nullopt},
        {"1 234", std::nullopt},
        {"1,2,3", std::nullopt},
        {"nan", std::nullopt},
        {"inf", std::nullopt},
        {"-infinity", std::nullopt},
        {"0x10", std::nullopt},
        {"1e999", std::nullopt},
        {"+-2", std::nullopt},
        {"12abc", std::nullopt},
    };
    // Nothing and zero are different answers, and comparing optionals keeps them apart. Plain
    // equality is enough because each expected amount is exact in binary.
    for (const auto& c : cases) EXPECT_EQ(parse_money_text(c.typed), c.value) << c.typed;
}

TEST(MoneyField, ValuesStayWithinTheRange) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double in, out;
    };
    // The range runs from 0 to 100000, both ends included. Infinities land on the nearer end. NaN
    // needs a rule of its own, since it is neither below nor above a limit; it becomes 0.
    for (const auto& c : {Case{12.5, 12.5}, Case{-3, 0}, Case{100000, 100000}, Case{100000.01, 100000},
                          Case{inf, 100000}, Case{-inf, 0}, Case{nan, 0}, Case{-0.0, 0}}) {
        const double v = clamp_money(c.in);
        EXPECT_EQ(v, c.out) << c.in;
        // Equality cannot see this, because -0.0 == 0 holds; only the sign bit tells the two zeros
        // apart.
        EXPECT_FALSE(std::signbit(v)) << c.in;  // never shown as "-0,00"
    }
}

TEST_F(QuoteEditorTest, DateFieldFollowsTheFocus) {
    s.open_quote.data = "2025-01-10";
    // The second argument says whether the field has the focus. Without it the text is rewritten
    // from the stored date, 2025-01-10 as 10/01/2025; with it the text belongs to the user and is
    // only read.
    update_date_field(s, false);
    EXPECT_EQ(s.date_input, "10/01/2025");

    // Typing reads the date each frame; leaving the field shows the stored date.
    s.date_input = "3/4/25";
    // Day first, and a year of two digits falls in this century: "3/4/25" is 3 April 2025. The
    // text is not put into its full form while the user types, or the cursor's surroundings would
    // change under them.
    update_date_field(s, true);
    EXPECT_EQ(s.open_quote.data, "2025-04-03");
    EXPECT_EQ(s.date_input, "3/4/25");
    EXPECT_TRUE(date_input_is_valid(s));
    update_date_field(s, false);
    EXPECT_EQ(s.date_input, "03/04/2025");

    // No such date: the stored one stays, the field says how to write it until it is left.
    s.date_input = "31/02/2025";
    update_date_field(s, true);
    EXPECT_EQ(s.open_quote.data, "2025-04-03");
    EXPECT_FALSE(date_input_is_valid(s));
    // An emptied field is treated like a wrong date: it does not clear the quote's date, and the
    // stored one returns when the field is left.
    s.date_input = "";
    update_date_field(s, true);
    EXPECT_EQ(s.open_quote.data, "2025-04-03");
    update_date_field(s, false);
    EXPECT_EQ(s.date_input, "03/04/2025");
    EXPECT_TRUE(date_input_is_valid(s));

    s.date_input = "31/02/2025";
    // Replaces the text at once, the invalid one included, without waiting for update_date_field.
    set_date_today(s);
    EXPECT_EQ(s.open_quote.data, today_iso());
    EXPECT_EQ(s.date_input, iso_to_display(today_iso()));
}

// ---- Customer -------------------------------------------------------------------------------

TEST_F(QuoteEditorTest, PickingACustomerCopiesAllSevenFields) {
    // Anna takes id 1, so the customer under test gets 2. With an empty book the id would be 1 and
    // a mix-up between id and position would be harder to see.
    ASSERT_TRUE(upsert_customer(s.store, Cliente{0, "Anna", "", "", "", "", ""}));
    const Cliente bianchi{0,
                          "Bianchi srl",
                          "Via Roma 1\n38122 Trento",
                          "IT01234567890",
                          "0461 123456",
                          "info@bianchi.it",
                          "paga a 30 giorni"};
    const auto id = upsert_customer(s.store, bianchi);
    ASSERT_TRUE(id);
    // Each field holds something different from the new customer's, so one that was not copied
    // over shows in the comparison, the id among them.
    s.open_quote.cliente = {9, "Vecchio", "x", "y", "z", "w", "v"};
    // Looked up by the id just returned, without relying on where the book puts a new entry.
    const Cliente& in_book = *std::find_if(s.store.customers.begin(), s.store.customers.end(),
                                           [&](const Cliente& c) { return c.id == *id; });
    pick_customer(s, in_book);
    Cliente expected = bianchi;
    expected.id = 2;
    EXPECT_EQ(s.open_quote.cliente, expected);
}

TEST_F(QuoteEditorTest, StoringTheQuotesCustomerGivesItAnId) {
    // A name made only of blanks counts as no name; tabs and line breaks are blanks too.
    for (const char* blank : {"", "   ", "\t\n"}) {
        s.open_quote.cliente.nome = blank;
        EXPECT_FALSE(can_store_customer(s)) << blank;
    }
    ASSERT_TRUE(upsert_customer(s.store, Cliente{0, "Anna", "", "", "", "", ""}));
    // Id 0 marks a customer that is not in the book yet, so storing adds an entry. The id written
    // back, 2 after Anna's 1, is what makes the second store below update that entry and not add a
    // third.
    s.open_quote.cliente = {0, " Rossi ", "Via Po 3", "RSS", "", "", ""};
    EXPECT_TRUE(can_store_customer(s));
    store_quote_customer(s);
    EXPECT_EQ(s.open_quote.cliente.id, 2u);
    ASSERT_TRUE(s.status);
    EXPECT_EQ(s.status->text, "Cliente salvato nella rubrica.");
    EXPECT_FALSE(s.status->is_error);
    ASSERT_EQ(s.store.customers.size(), 2u);
    // Read back from disk, since the list in memory would show 2 even if nothing had been written.
    EXPECT_EQ(load_data_store(shop.tmp / "prog").customers.size(), 2u);

    // Stored again: the same entry is updated.
    s.open_quote.cliente.telefono = "333";
    store_quote_customer(s);
    EXPECT_EQ(s.open_quote.cliente.id, 2u);
    EXPECT_EQ(s.store.customers.size(), 2u);

    // The book cannot be written: the error is shown and the quote's customer keeps id 0.
    Shop broken;
    AppState b = broken.start();
    fs::remove_all(b.store.data_folder);
    write_file(b.store.data_folder, "a file where the data folder should be");
    b.open_quote.cliente.nome = "Verdi";
    store_quote_customer(b);
    // The id is given only once the book is written. Set earlier, it would tie the quote to an
    // entry that does not exist, and the next attempt would try to update it.
    EXPECT_EQ(b.open_quote.cliente.id, 0u);
    ASSERT_TRUE(b.status);
    EXPECT_TRUE(b.status->is_error);
    EXPECT_TRUE(b.status->text.starts_with("non riesco a salvare ")) << b.status->text;
}

// ---- Summary --------------------------------------------------------------------------------

TEST_F(QuoteEditorTest, QuoteLabelBeforeAndAfterSaving) {
    // The number in brackets is the one the next save would give, P001 in an empty archive and
    // P002 once that is taken. Only the save turns it into the quote's own and removes "nuovo".
    EXPECT_EQ(quote_label(s), "Preventivo nuovo (P001)");
    add_manual_line(s);
    EXPECT_TRUE(quote_is_modified(s));
    ASSERT_TRUE(save_open_quote(s));
    EXPECT_EQ(quote_label(s), "Preventivo P001");
    EXPECT_FALSE(quote_is_modified(s));

    perform_action(s, pending::NewQuote{});
    EXPECT_EQ(quote_label(s), "Preventivo nuovo (P002)");
}

TEST_F(QuoteEditorTest, SummaryButtonConditions) {
    EXPECT_FALSE(can_create_pdf(s));
    add_manual_line(s);
    EXPECT_TRUE(can_create_pdf(s));

    const fs::path pdf = shop.tmp / "Preventivo_P001.pdf";
    write_file(pdf, "%PDF-1.4");
    struct PdfCase {
        std::string path;
        bool shown;
    };
    // The button needs a regular file at the recorded path: no path, a file that is gone and a
    // folder all hide it.
    for (const auto& c : {PdfCase{"", false}, PdfCase{pdf.string(), true},
                          PdfCase{(shop.tmp / "via.pdf").string(), false}, PdfCase{shop.tmp.path().string(), false}}) {
        s.open_quote.pdf = c.path;
        EXPECT_EQ(can_open_last_pdf(s), c.shown) << c.path;
    }

    struct MachineCase {
        QuoteState state;
        bool exchange, shown;
    };
    // Both conditions must hold, an accepted quote and the exchange switched on; the second row
    // has the first without the second. The quote was never saved here, so the button does not
    // depend on a number.
    for (const auto& c :
         {MachineCase{QuoteState::Accettato, true, true}, MachineCase{QuoteState::Accettato, false, false},
          MachineCase{QuoteState::Inviato, true, false}, MachineCase{QuoteState::Bozza, true, false},
          MachineCase{QuoteState::Rifiutato, true, false}}) {
        s.open_quote.stato = c.state;
        s.store.settings.usa_scambio = c.exchange;
        EXPECT_EQ(can_send_to_machine(s), c.shown) << to_text(c.state) << " " << c.exchange;
    }
}

TEST_F(QuoteEditorTest, UsingTheCurrentPriceListMarksTheQuoteModified) {
    EXPECT_FALSE(uses_other_price_list(s));
    s.store.settings.listino.supplementi[2].prezzo = 1.25;
    EXPECT_TRUE(uses_other_price_list(s));
    // The quote carries its own copy of the price list, so a change in the settings alone leaves
    // it untouched and unmodified.
    EXPECT_FALSE(quote_is_modified(s));

    use_current_price_list(s);
    EXPECT_FALSE(uses_other_price_list(s));
    EXPECT_TRUE(quote_is_modified(s));
    EXPECT_EQ(s.open_quote.listino.supplementi[2].prezzo, 1.25);

    // A NaN never matches, not even itself.
    s.store.settings.listino.iva = std::numeric_limits<double>::quiet_NaN();
    use_current_price_list(s);
    // Even straight after copying, the two lists differ, because NaN is unequal to itself. Code
    // that repeats the copy until the lists match would not end.
    EXPECT_TRUE(uses_other_price_list(s));
}

// ---- Logo -----------------------------------------------------------------------------------

std::vector<std::uint8_t> png_of(int w, int h, const std::function<std::array<std::uint8_t, 4>(int, int)>& px) {
    // Pixels are gathered row by row from the top, four bytes each, the layout the writer expects
    // with w * 4 bytes to a row.
    std::vector<std::uint8_t> rgba;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const auto p = px(x, y);
            rgba.insert(rgba.end(), p.begin(), p.end());
        }
    std::vector<std::uint8_t> out;
    // stb takes a plain function pointer, so the lambda can capture nothing and reaches out
    // through ctx. It appends, so the result is complete however many pieces the data arrives in.
    stbi_write_png_to_func(
        [](void* ctx, void* data, int size) {
            auto* o = static_cast<std::vector<std::uint8_t>*>(ctx);
            o->insert(o->end(), static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
        },
        &out, w, h, 4, rgba.data(), w * 4);
    return out;
}

TEST(Logo, SmallPictureIsKeptAsItIs) {
    const auto png = png_of(3, 2, [](int x, int y) {
        return std::array<std::uint8_t, 4>{std::uint8_t(x * 80), std::uint8_t(y * 200), 7, 255};
    });
    const auto img = decode_logo(png);
    ASSERT_TRUE(img);
    EXPECT_EQ(img->width, 3);
    EXPECT_EQ(img->height, 2);
    // Rows from the top, four bytes to a pixel, 24 in all. The third pixel of the second row is x
    // = 2, y = 1: 2 x 80 = 160, 1 x 200 = 200, then 7 and full opacity. Any scaling or change of
    // channel order would show here.
    EXPECT_EQ(img->pixels, (std::vector<std::uint8_t>{0, 0,   7, 255, 80, 0,   7, 255, 160, 0,   7, 255,  //
                                                      0, 200, 7, 255, 80, 200, 7, 255, 160, 200, 7, 255}));
}

TEST(Logo, WidePictureIsScaledWithALinearFilter) {
    // Stripes one pixel wide: a linear filter blends them into greys, nearest would not.
    const auto png = png_of(1200, 513, [](int x, int) {
        const std::uint8_t v = x % 2 ? 255 : 0;
        return std::array<std::uint8_t, 4>{v, v, v, 255};
    });
    const auto img = decode_logo(png);
    ASSERT_TRUE(img);
    EXPECT_EQ(img->width, 840);
    EXPECT_EQ(img->height, 359);  // 513 x 840 / 1200 = 359.1
    ASSERT_EQ(img->pixels.size(), 840u * 359u * 4u);
    // Samples row 100 at every 37th column, away from the left and right edges. An output pixel
    // spans 1200 / 840, about 1.43 stripes, so a blend lies well between black and white; picking
    // the nearest pixel gives 0 or 255 and fails one of the two limits.
    for (int x = 2; x < 838; x += 37) {
        const std::uint8_t v = img->pixels[(static_cast<std::size_t>(100) * 840 + x) * 4];
        EXPECT_GT(v, 60) << x;
        EXPECT_LT(v, 195) << x;
        // The source is opaque throughout, so blending must leave the alpha at 255.
        EXPECT_EQ(img->pixels[(static_cast<std::size_t>(100) * 840 + x) * 4 + 3], 255);
    }
}

TEST(Logo, NothingForBrokenOrDegeneratePictures) {
    // Begins with the first four bytes of a PNG signature and then departs from it, so looking at
    // the start alone is not enough to refuse it.
    const std::vector<std::uint8_t> garbage = {0x89, 'P', 'N', 'G', 1, 2, 3, 4, 5, 6, 7, 8, 9};
    EXPECT_FALSE(decode_logo(garbage));
    EXPECT_FALSE(decode_logo({}));
    auto png = png_of(4, 4, [](int, int) { return std::array<std::uint8_t, 4>{1, 2, 3, 4}; });
    // Half of a valid file: the beginning is right, but at least the closing part is missing, and
    // no partial picture may come back.
    png.resize(png.size() / 2);
    EXPECT_FALSE(decode_logo(png));
    // 2000 x 1 scales to a height of 0.
    EXPECT_FALSE(decode_logo(png_of(2000, 1, [](int, int) { return std::array<std::uint8_t, 4>{1, 2, 3, 255}; })));
}

}  // namespace
}  // namespace tavolinex
