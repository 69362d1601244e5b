// The application state without a window: creation, unsaved changes, confirmed actions,
// the status line, saving and the desktop opener.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cmath>
#include <atomic>
#include <functional>
#include <thread>
#include <limits>

#include <fmt/format.h>

#include "support/temp_dir.hpp"
#include "ui/commands/desktop.hpp"
#include "ui/commands/quote_file.hpp"
#include "ui/commands/start.hpp"
#include "ui/sfoglia/folder_memory.hpp"
#include "ui/state/app_state.hpp"
#include "ui/state/status.hpp"
#include "ui/state/unsaved_work.hpp"
#include "ui/ui_support.hpp"
#include "util/dates.hpp"
#include "util/strict_json.hpp"

namespace tavolinex {
namespace {

namespace fs = std::filesystem;
using testing_support::write_file;
using ui_support::ScopedEnv;
using ui_support::Shop;

// Drives the application state through the functions the screens call and checks what they leave
// in memory, on disk and in the status line. A Shop gives each test a temporary folder, a data
// store and a clock moved by hand; start() or create_app_state turns these into an AppState.
// Files, folders and environment variables that the start reads must therefore be in place before
// that call. Where a failure is wanted, the test makes a real one, such as a file in the place of
// a folder or an opener script that ends with an error.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// JSON has no number for infinity or NaN, which is what the refused saves below rely on.
constexpr double kInf = std::numeric_limits<double>::infinity();

// A quote with something in every nested part: customer, two lines with threads, notes.
Preventivo full_quote() {
    // Number and date are fixed, so two calls give equal quotes. The tests for changes count on
    // that when they build the quote afresh for each case.
    Preventivo q;
    q.numero = "P001";
    q.data = "2025-03-04";
    // The values follow the order in which Cliente declares its fields, so a field added in the
    // middle shifts those after it.
    q.cliente = {7, "Bianchi", "Via Roma 1", "IT0123", "0461 1", "b@example.it", ""};
    q.oggetto = "Polo";
    // Two lines are needed by the cases that reach for the second one or swap them. The lines
    // differ only in their name, and that alone makes the swap visible.
    for (const char* name : {"Petto", "Schiena"}) {
        Riga r;
        r.nome = name;
        r.note_colori = "1: nero";
        r.fili = {{"Nero", "Madeira 1000", {0, 0, 0}}, {"Rosso", "Madeira 1147", {200, 0, 0}}};
        q.righe.push_back(r);
    }
    return q;
}

// GoogleTest builds a new fixture for each test, so no files carry over from one test to the next.
// Tests that need a clean folder for each case make further Shops of their own.
class AppStateTest : public ::testing::Test {
protected:
    Shop shop;
};

TEST_F(AppStateTest, StartsWithAnUnmodifiedQuoteFromTheSettings) {
    for (const bool exchange : {true, false}) {
        // A new folder for each pass: the exchange folders made while the setting is on would
        // still be there when the second pass expects none.
        Shop fresh;
        DataStore store = fresh.store();
        store.settings.listino.iva = 10;
        store.settings.usa_scambio = exchange;
        // The store is passed as a copy because its settings are compared with the edited ones
        // below.
        const AppState s = create_app_state(store, fresh.clock.fn());
        EXPECT_EQ(s.open_quote.listino.iva, 10);
        EXPECT_EQ(s.open_quote.data, today_iso());
        EXPECT_TRUE(s.open_quote.righe.empty());
        EXPECT_FALSE(quote_is_modified(s));
        EXPECT_EQ(s.settings_edit, store.settings);
        EXPECT_EQ(s.screen, Screen::Quote);
        // Compared with the flag itself, so the folder must exist when the exchange is on and be
        // absent when it is off.
        EXPECT_EQ(fs::is_directory(fresh.incoming() / "PREVENTIVATI"), exchange);
        EXPECT_EQ(fs::is_directory(fresh.tmp / "SCAMBIO_RICAMI" / "PER_MACCHINA"), exchange);
    }
}

// Every data file with a key of a newer version holding lists one inside another: as deep as
// the strict reading takes, what the file holds is used; one level more, the file counts as
// damaged, as one with a broken bracket does, and the program still starts.
TEST_F(AppStateTest, ADataFileNestedPastTheLimitIsDamagedAndOneAtTheLimitIsRead) {
    // The file's own brackets count towards the limit. An object in a list, as in clienti.json,
    // already uses two levels, so with a limit of 64 there is room for 62 lists inside it and the
    // 63rd is one too many.
    struct Case {
        const char* file;
        std::size_t around;  // the levels of the file itself around the key
        // Plain function pointers, so the lambdas in the table cannot capture anything; the nested
        // value arrives as an argument.
        std::string (*text)(const std::string& value);
        bool (*used)(const AppState& s);
    };
    // Each check looks for something the file alone can supply, such as the prefix Q or the one
    // customer, so that a file set aside as damaged is told apart from one that was used.
    const Case cases[] = {
        {"impostazioni.json", 1, [](const std::string& v) { return R"({"prefisso": "Q", "nuovo": )" + v + "}"; },
         [](const AppState& s) { return s.store.settings.prefisso == "Q"; }},
        {"clienti.json", 2, [](const std::string& v) { return R"([{"id": 1, "nome": "Rossi", "nuovo": )" + v + "}]"; },
         [](const AppState& s) { return s.store.customers.size() == 1; }},
        {"preventivi/P001.json", 1, [](const std::string& v) { return R"({"numero": "P001", "nuovo": )" + v + "}"; },
         [](const AppState& s) { return s.store.quotes.size() == 1; }},
        {"produzione.json", 1,
         [](const std::string& v) { return R"({"lavori": [{"numero": "P001"}], "nuovo": )" + v + "}"; },
         [](const AppState& s) {
             return s.production.store.load_problem.empty() && s.production.store.current.lavori.size() == 1;
         }},
        {"fili.json", 2,
         [](const std::string& v) {
             return R"([{"marca": "M", "codice": "1", "nome": "", "rgb": [1, 2, 3], "nuovo": )" + v + "}]";
         },
         [](const AppState& s) { return s.thread_list.problem.empty() && s.thread_list.threads.size() == 1; }},
        {"invii.json", 1, [](const std::string& v) { return R"({"giorni_sollecito": 9, "nuovo": )" + v + "}"; },
         [](const AppState& s) { return s.sends.giorni_sollecito == 9; }},
    };
    // Gives n lists one inside another with the innermost empty: 3 gives [[[]]]. The text is well
    // formed at any depth, so only the nesting can be the reason for a refusal.
    const auto lists = [](std::size_t n) { return std::string(n, '[') + std::string(n, ']'); };
    for (const Case& c : cases) {
        for (const bool past : {false, true}) {
            SCOPED_TRACE(fmt::format("{}, {} the limit", c.file, past ? "one level past" : "at"));
            Shop fresh;
            (void)fresh.store();  // makes the data folder
            // The path is written out because the file has to be there before the state is created
            // and reads it.
            const fs::path data = fresh.tmp / "prog" / "TAVOLINEX_DATI";
            write_file(data / c.file, c.text(lists(kDeepestJson - c.around + (past ? 1 : 0))));
            const AppState s = fresh.start();
            EXPECT_EQ(c.used(s), !past);
        }
    }
    // The message of such a file says where the nesting went too deep.
    EXPECT_EQ(impostazioni_from_json("{\"a\":\n" + lists(kDeepestJson)).error(),
              "JSON non valido alla riga 2, colonna 64: più di 64 livelli uno dentro l'altro");
}

TEST_F(AppStateTest, BrowserStartsInTheRememberedFolderElseIncomingElseHome) {
    struct Case {
        const char* name;
        // In the memory file, number 0 marks the last folder used; the other numbers are the
        // folders kept by name.
        std::optional<std::string> memory;  // the memory file's text, "{}" = the temporary folder
        bool incoming_exists;
        std::optional<std::string> userprofile;
        std::string expected;  // relative to the temporary folder
    };
    // The order of choice is the remembered folder, the incoming folder, USERPROFILE, then HOME. A
    // remembered folder that no longer exists is passed over like a missing memory. The first case
    // also holds a numbered folder, which must not be taken for the last one.
    const Case cases[] = {
        {"remembered", "1;Lavori;{}/lavori\n0;ultima;{}/clienti\n", true, std::nullopt, "clienti"},
        {"remembered is gone", "0;ultima;{}/sparita\n", true, std::nullopt, "SCAMBIO_RICAMI/DA_PREVENTIVARE"},
        {"no memory", std::nullopt, true, std::nullopt, "SCAMBIO_RICAMI/DA_PREVENTIVARE"},
        {"home", std::nullopt, false, std::nullopt, "casa"},
        {"windows home first", std::nullopt, false, "{}/profilo", "profilo"},
    };
    for (const auto& c : cases) {
        Shop fresh;
        const std::string root = fresh.tmp.path().string();
        // Puts this pass's temporary folder in place of each {}, since its path is not known when
        // the table is written.
        const auto fill = [&](std::string text) {
            for (std::size_t at; (at = text.find("{}")) != std::string::npos;) text.replace(at, 2, root);
            return text;
        };
        // Made in each pass, so a folder is passed over because of the rule under test and not
        // because it is missing. Only "sparita" is left out on purpose.
        for (const char* sub : {"lavori", "clienti", "casa", "profilo"}) fs::create_directories(fresh.tmp / sub);
        if (c.incoming_exists) fs::create_directories(fresh.incoming());
        // The blank becomes an underscore in the file name, hence cartelle_Banco_1.txt below. The
        // variables stay set until the pass ends, so they still hold when the state is created.
        ScopedEnv computer("COMPUTERNAME", "Banco 1");
        ScopedEnv home("HOME", root + "/casa");
        ScopedEnv profile("USERPROFILE", c.userprofile ? std::optional(fill(*c.userprofile)) : std::nullopt);
        DataStore store = fresh.store();
        if (c.memory) write_file(store.data_folder / "cartelle_Banco_1.txt", fill(*c.memory));
        const AppState s = create_app_state(std::move(store), fresh.clock.fn());
        EXPECT_EQ(fs::path(s.browser_folder), fresh.tmp / c.expected) << c.name;
    }
}

TEST(AppStateFolderMemory, ComputerNameIsMadeSafeForAFileName) {
    // The ends are trimmed first; then a blank, a slash or a byte that is not valid UTF-8 becomes
    // an underscore. The length is cut at 60 characters, not bytes: 59 letters and one è stay
    // whole although they take 61 bytes.
    const std::pair<std::string, std::string> cases[] = {
        {"PC Ufficio/2", "PC_Ufficio_2"},
        {"  banco-1\n", "banco-1"},
        {"Città.lan", "Città_lan"},
        {"", "questo_pc"},
        {" \t\n", "questo_pc"},
        {std::string(70, 'a'), std::string(60, 'a')},
        {std::string(59, 'a') + "èè", std::string(59, 'a') + "è"},
        {"pc\xff", "pc_"},
    };
    for (const auto& [raw, safe] : cases) EXPECT_EQ(file_safe_computer_name(raw), safe) << raw;

    ScopedEnv computer("COMPUTERNAME", "PC Ufficio/2");
    EXPECT_EQ(folder_memory_file("/dati"), fs::path("/dati/cartelle_PC_Ufficio_2.txt"));
    // Takes COMPUTERNAME away on top of the value set above, so that the name has to come from
    // HOSTNAME.
    ScopedEnv no_computer("COMPUTERNAME", std::nullopt);
    ScopedEnv host("HOSTNAME", "officina");
    EXPECT_EQ(computer_name(), "officina");
}

TEST(AppStateFolderMemory, ReadsTheLastFolderAndNumberedFolders) {
    // Only the first two separators split a line, so a path may contain a semicolon. The first
    // line with a number wins, so "Doppio" is dropped. Lines with the number 7, a sign, a letter
    // or an empty path are left out too, without spoiling the rest.
    const FolderMemory m = parse_folder_memory(
        "3;Clienti;/srv/clienti\r\n"
        "7;Ufficio;/home/x\n"
        " 1 ; Lavori ; /srv/lavori \n"
        "3;Doppio;/srv/doppio\n"
        "0;qualsiasi;/home/y\n"
        "2;Senza percorso;  \n"
        "x;Nome;/srv/x\n"
        "+4;Segno;/srv/segno\n"
        "5;Punto;e virgola;/srv/a;b\n"
        "senza separatori\n");
    EXPECT_EQ(m.last_folder, fs::path("/home/y"));
    // Sorted by number and not in the order of the file: 1 is read after 3 but comes first.
    const std::vector<MemorisedFolder> expected = {
        {1, "Lavori", "/srv/lavori"}, {3, "Clienti", "/srv/clienti"}, {5, "Punto", "e virgola;/srv/a;b"}};
    EXPECT_EQ(m.folders, expected);
    // A file that is not there gives no memory at all, which differs from a memory with no
    // folders.
    EXPECT_EQ(read_folder_memory("/nonexistent/cartelle_x.txt"), std::nullopt);
}

TEST_F(AppStateTest, AnyChangedFieldCountsAsModified) {
    struct Case {
        const char* name;
        std::function<void(Preventivo&)> change;
    };
    // Each change sits at a different depth of the quote, so a part left out of the comparison
    // shows up by name. The price list entries are not filled by full_quote: they come from the
    // default list, which must keep at least three discounts and one supplement, with a third
    // discount other than 16. In the same way firma must start as true.
    const Case cases[] = {
        {"colour note of one line", [](Preventivo& q) { q.righe[1].note_colori += "\n2: rosso"; }},
        {"one value of the quote's price list", [](Preventivo& q) { q.listino.sconti[2].sconto = 16; }},
        {"a supplement name of the price list", [](Preventivo& q) { q.listino.supplementi[0].nome = "Berretto"; }},
        {"a thread's colour", [](Preventivo& q) { q.righe[0].fili[1].rgb[2] = 1; }},
        {"the customer's e-mail", [](Preventivo& q) { q.cliente.email = "c@example.it"; }},
        {"a line's supplements", [](Preventivo& q) { q.righe[0].supplementi.push_back("Cappello"); }},
        {"the line order", [](Preventivo& q) { std::swap(q.righe[0], q.righe[1]); }},
        {"the signature box", [](Preventivo& q) { q.firma = false; }},
    };
    AppState s = shop.start();
    s.open_quote = s.saved_quote = full_quote();
    // Without this check, a comparison that always reports a change would pass the whole table.
    EXPECT_FALSE(quote_is_modified(s));
    for (const auto& c : cases) {
        // Built afresh so that each case differs from the saved copy in one place only.
        s.open_quote = full_quote();
        c.change(s.open_quote);
        EXPECT_TRUE(quote_is_modified(s)) << c.name;
    }

    // A NaN never equals itself, so it reads as a change even in both copies.
    for (const auto& set_nan : std::initializer_list<std::function<void(Preventivo&)>>{
             [](Preventivo& q) { q.avvio_ordine = kNaN; }, [](Preventivo& q) { q.righe[0].prezzo_capo = kNaN; },
             [](Preventivo& q) { q.listino.iva = kNaN; }}) {
        s.open_quote = s.saved_quote = full_quote();
        set_nan(s.open_quote);
        set_nan(s.saved_quote);
        EXPECT_TRUE(quote_is_modified(s));
    }
}

TEST(StatusLine, MessageShowsForTwelveWholeSeconds) {
    Shop shop;
    AppState s = shop.start();
    EXPECT_EQ(visible_status(s), std::nullopt);
    set_error(s, "non riesco a salvare");
    // Each case is measured from this moment, not from the case before it.
    const auto set_at = shop.clock.now;
    struct Case {
        std::chrono::milliseconds after;
        bool visible;
    };
    // The last whole millisecond before twelve seconds still shows the message; at exactly 12000
    // it is gone.
    for (const auto& c : {Case{std::chrono::milliseconds(0), true}, Case{std::chrono::milliseconds(11999), true},
                          Case{std::chrono::milliseconds(12000), false}, Case{std::chrono::minutes(5), false}}) {
        shop.clock.now = set_at + c.after;
        const auto shown = visible_status(s);
        // Stops the test on a mismatch, so that the text is read only when a message is there.
        ASSERT_EQ(shown.has_value(), c.visible) << c.after.count();
        if (shown) {
            EXPECT_EQ(shown->text, "non riesco a salvare");
            EXPECT_TRUE(shown->is_error);
        }
    }
    // A new message replaces the old one and starts its own twelve seconds.
    set_info(s, "Preventivo P001 salvato.");
    shop.clock.advance(std::chrono::seconds(11));
    ASSERT_TRUE(visible_status(s));
    EXPECT_FALSE(visible_status(s)->is_error);
    EXPECT_EQ(visible_status(s)->text, "Preventivo P001 salvato.");
    // The clock stood five minutes after the first message, where the last case left it, when the
    // second was set. Moving it on by eleven seconds must not touch that time. A case added at the
    // end of the table changes this figure.
    EXPECT_EQ(s.status->set_at, set_at + std::chrono::minutes(5));
}

TEST_F(AppStateTest, SaveGivesTheQuoteItsNumberOrKeepsTheEdits) {
    AppState s = shop.start();
    s.open_quote.righe.push_back(new_manual_line(s.open_quote));
    // Stitches give the line a price, so that the total checked below can be above zero.
    s.open_quote.righe[0].punti = 8000;
    ASSERT_TRUE(save_open_quote(s));
    EXPECT_EQ(s.open_quote.numero, "P001");
    EXPECT_GT(s.open_quote.totale, 0);
    // Saving also renews the copy that edits are compared with; otherwise the quote would still
    // count as changed.
    EXPECT_FALSE(quote_is_modified(s));
    EXPECT_EQ(s.status->text, "Preventivo P001 salvato.");
    EXPECT_FALSE(s.status->is_error);
    EXPECT_TRUE(fs::is_regular_file(quote_file_path(s.store, "P001")));
    ASSERT_NE(find_quote(s.store, "P001"), nullptr);

    // A file where the archive folder should be: the save fails and nothing is lost.
    Shop broken;
    AppState b = broken.start();
    // Done after the start, so that the state is complete and only the save meets the obstacle.
    fs::remove_all(b.store.data_folder / "preventivi");
    write_file(b.store.data_folder / "preventivi", "not a folder");
    b.open_quote.oggetto = "Polo";
    // Copied after the edit and before the save. The later comparison covers the whole quote, so a
    // number given during the failed save would be noticed.
    const Preventivo edited = b.open_quote;
    EXPECT_FALSE(save_open_quote(b));
    EXPECT_TRUE(b.status->is_error);
    EXPECT_TRUE(b.status->text.starts_with("non riesco a salvare ")) << b.status->text;
    EXPECT_EQ(b.open_quote, edited);
    EXPECT_TRUE(quote_is_modified(b));
}

TEST_F(AppStateTest, SaveRefusesAnAmountThatJsonCannotHold) {
    // The storage refuses the record; the screen shows its message, which names the field.
    const struct {
        std::function<void(Preventivo&)> change;
        const char* field;
    } cases[] = {
        {[](Preventivo& q) { q.avvio_ordine = kNaN; }, "avvio_ordine"},
        {[](Preventivo& q) { q.righe[0].prezzo_capo = kInf; }, "righe[0].prezzo_capo"},
        {[](Preventivo& q) { q.righe[1].larghezza_mm = -kInf; }, "righe[1].larghezza_mm"},
        {[](Preventivo& q) { q.listino.forfait[0].prezzo = kNaN; }, "listino.forfait[0].prezzo"},
        {[](Preventivo& q) { q.listino.sconti[0].sconto = kNaN; }, "listino.sconti[0].sconto"},
        {[](Preventivo& q) { q.listino.iva = kInf; }, "listino.iva"},
        // Finite everywhere, but too large to total.
        {[](Preventivo& q) { q.avvio_ordine = 1.7e308; }, "totale"},
    };
    AppState s = shop.start();
    // The archive is empty and a refused save uses up no number, so the file named in the message
    // is P001 in each case.
    const fs::path target = s.store.data_folder / "preventivi" / "P001.json";
    for (const auto& c : cases) {
        s.open_quote = full_quote();
        // With its number cleared the quote is a new one, and the save has to find a number for it
        // before it fails.
        s.open_quote.numero.clear();
        c.change(s.open_quote);
        EXPECT_FALSE(save_open_quote(s));
        EXPECT_EQ(s.status->text,
                  "non riesco a salvare " + target.string() + " (numero non valido in " + c.field + ")");
        EXPECT_TRUE(s.status->is_error);
        EXPECT_TRUE(s.open_quote.numero.empty());
        EXPECT_TRUE(quote_is_modified(s));
        // Neither the quote's file nor a half-written one may remain in the folder.
        EXPECT_TRUE(fs::is_empty(s.store.data_folder / "preventivi"));
    }
}

TEST_F(AppStateTest, OpenWithDesktopPassesThePathAsItsOnlyArgument) {
    // A stand-in xdg-open reports its arguments through a named pipe, so the test waits for
    // the child's write instead of sleeping.
    const fs::path bin = shop.tmp / "bin";
    const fs::path pipe = shop.tmp / "argomenti";
    // Writes the number of arguments, a bar and the first argument. For a single path the pipe
    // therefore receives "1|" and the path.
    write_file(bin / "xdg-open", "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > \"$TAVOLINEX_TEST_PIPE\"\n");
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // Opened before the launch and without blocking: a plain open for reading would wait for a
    // writer that has not been started yet.
    const int fd = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(fd, 0);

    ScopedEnv path("PATH", bin.string());
    ScopedEnv target("TAVOLINEX_TEST_PIPE", pipe.string());
    AppState s = shop.start();
    // Blanks, quotes, $( ) and a semicolon would be split or expanded by a shell, so the path
    // arrives whole only if it is passed as it is.
    const fs::path pdf = shop.tmp / "Preventivo P001 'Rossi' $(x);.pdf";
    open_with_desktop(s, pdf);

    std::string got;
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        // Waits up to 20 seconds for the child. Reading straight away would return 0 while no
        // writer has opened the pipe, and the loop would take that for the end.
        ASSERT_GT(::poll(&p, 1, 20000), 0) << "xdg-open was not started";
        char buf[512];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        // The text may come in several pieces, so they are joined until the writer closes.
        if (n > 0) got.append(buf, static_cast<std::size_t>(n));
        if (n == 0) break;  // the writer has closed
    }
    ::close(fd);
    EXPECT_EQ(got, "1|" + pdf.string());
    EXPECT_FALSE(s.status);
}

TEST_F(AppStateTest, OpenWithDesktopReportsWhenNothingOpensThePath) {
    const fs::path pdf = shop.tmp / "PDF" / "Preventivo_P001.pdf";
    // The file exists, so the failure can only come from the opener.
    write_file(pdf, "%PDF-1.4\n");
    {
        // No xdg-open at all: said at once, with what to install.
        ScopedEnv nowhere("PATH", (shop.tmp / "vuota").string());
        AppState s = shop.start();
        open_with_desktop(s, pdf);
        ASSERT_TRUE(s.status);
        EXPECT_TRUE(s.status->is_error);
        EXPECT_EQ(s.status->text, "Non riesco ad aprire " + pdf.string() +
                                      ": manca xdg-open (si installa con il pacchetto xdg-utils).");
    }
    // xdg-open that finds no program (its status 3): reported once it has ended, and the
    // window is woken for it.
    const fs::path bin = shop.tmp / "bin";
    write_file(bin / "xdg-open", "#!/bin/sh\nexit 3\n");
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    ScopedEnv path("PATH", bin.string());
    AppState s = shop.start();
    // Atomic because the wake may come from another thread while this one waits.
    std::atomic<int> woken = 0;
    s.wake_window = [&woken] { ++woken; };
    open_with_desktop(s, pdf);
    // Gives the script up to 2000 times 10 ms, that is 20 seconds, and stops as soon as the window
    // has been woken.
    for (int i = 0; i < 2000 && woken == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(woken, 1);
    // Called after the wake, it turns the failure of the ended program into the status line.
    take_launch_failures(s);
    ASSERT_TRUE(s.status);
    EXPECT_TRUE(s.status->is_error);
    EXPECT_EQ(s.status->text, "Non riesco ad aprire " + pdf.string() +
                                  ": il sistema non ha un programma che lo apra (xdg-open ha risposto 3).");
    // Reported once.
    s.status.reset();
    take_launch_failures(s);
    EXPECT_FALSE(s.status);
}

}  // namespace
}  // namespace tavolinex
