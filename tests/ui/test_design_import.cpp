// Designs into the open quote: the import with its sidecar, the incoming list with its
// five-second rescan, the two ways of using an incoming design and the machine folder.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fmt/format.h>

#include "exchange/scambio.hpp"
#include "support/child.hpp"
#include "ui/commands/design_import.hpp"
#include "ui/commands/machine_transfer.hpp"
#include "ui/screens/quote_screen.hpp"
#include "ui/screens/shell.hpp"
#include "ui/state/app_state.hpp"
#include "ui/ui_support.hpp"

namespace tavolinex {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_support::write_file;
using ui_support::dst_design;
using ui_support::Shop;

// The tests write real design files, pass them to the import and transfer commands, and compare
// the resulting lines, status and folders. Cases that would disturb one another build their own
// Shop instead of using the shared one.
class ImportTest : public ::testing::Test {
protected:
    // A design (12 stitches, 2 colour changes: 1.1 x 0.9 mm) with an optional sidecar.
    fs::path design(const std::string& name, std::optional<std::string> sidecar = std::nullopt,
                    const fs::path& folder = {}) {
        // By default the design lies outside the incoming folder, so it is imported where it is
        // and no scan lists it.
        const fs::path dir = folder.empty() ? shop.tmp / "ricami" : folder;
        const fs::path p = dir / name;
        write_file(p, dst_design(12, 2));
        // The sidecar shares the design's name: logo.dst goes with logo.txt. Passing no text
        // writes no file, while an empty text writes an empty one.
        if (sidecar) write_file(fs::path(p).replace_extension("txt"), *sidecar);
        return p;
    }
    // Must stay above the state: members are initialized in declaration order, and the state is
    // started from the shop.
    Shop shop;
    AppState s = shop.start();
};

TEST_F(ImportTest, SidecarKeysFillTheNewLineAndTheQuote) {
    struct Case {
        const char* name;
        std::string sidecar;
        std::string customer_before;  // the open quote's customer name
        std::string customer, oggetto, nome, notes;
        std::uint64_t customer_id;
        std::uint32_t quantita, posizioni;
    };
    // One text covers several tolerances: keys in any ASCII case, spaces around "=", a CRLF line
    // end, a plus sign and a count of zero. The last line has no key and becomes a colour note.
    const std::string four_lines = "Cliente = Bianchi\r\nQUANTITA=+24\nposizioni=0\n1: Madeira 1000 nero";
    // "mario ROSSI" finds customer 5 and takes the book's spelling, but "èrica NERI" does not find
    // "Èrica Neri", because è and È are not matched, so the name stays as typed with id 0. A count
    // that cannot be read leaves the default 1: -3, 12a, and 4294967296, which is one more than 32
    // bits hold. After the bad "quantita=12a" the later "quantita=5" is not used either. In the
    // last case "colore 1=rosso" is kept as a note, "colore=rosso" is not, and the trailing spaces
    // go.
    const Case cases[] = {
        {"four lines", four_lines, "", "Bianchi", "", "logo ovale", "1: Madeira 1000 nero", 0, 24, 0},
        {"customer kept", four_lines, "Rossi", "Rossi", "", "logo ovale", "1: Madeira 1000 nero", 0, 24, 0},
        {"customer from the book", "cliente=mario ROSSI", "", "Mario Rossi", "", "logo ovale", "", 5, 1, 1},
        {"only ASCII letters ignore case", "cliente=èrica NERI", "", "èrica NERI", "", "logo ovale", "", 0, 1, 1},
        {"bad numbers", "quantita=-3\nposizioni=12a", "", "", "", "logo ovale", "", 0, 1, 1},
        {"first key line only", "quantita=12a\nquantita=5\nposizioni=4294967296", "", "", "", "logo ovale", "", 0, 1,
         1},
        {"largest count", "posizioni=4294967295", "", "", "", "logo ovale", "", 0, 1, 4294967295u},
        {"name and subject", "ricamo=Logo petto\noggetto=Polo con logo", "", "", "Polo con logo", "Logo petto", "", 0,
         1, 1},
        {"notes joined", "colore 1=rosso\ncolore=rosso\n2: blu  ", "", "", "", "logo ovale", "colore 1=rosso\n2: blu",
         0, 1, 1},
    };
    for (const auto& c : cases) {
        Shop fresh;
        AppState st = fresh.start();
        // Ids 1..4 first, so the match has to copy the id, not invent one.
        for (const char* other : {"Anna", "Bruno", "Carla", "Dario"})
            ASSERT_TRUE(upsert_customer(st.store, Cliente{0, other, "", "", "", "", ""}));
        // Four customers come before this one, hence id 5. The e-mail shows whether the rest of
        // the card is copied along with the name.
        ASSERT_EQ(*upsert_customer(st.store, Cliente{0, "Mario Rossi", "Via Po 3", "", "", "m@example.it", ""}), 5u);
        ASSERT_TRUE(upsert_customer(st.store, Cliente{0, "Èrica Neri", "", "", "", "", ""}));
        // A customer already on the quote wins over the sidecar: "Rossi" stays, and its id stays
        // 0.
        st.open_quote.cliente.nome = c.customer_before;
        st.screen = Screen::Incoming;
        const fs::path p = fresh.tmp / "ricami" / "logo_ovale.dst";
        write_file(p, dst_design(12, 2));
        write_file(fresh.tmp / "ricami" / "logo_ovale.txt", c.sidecar);

        import_design_file(st, p, LineTarget{});
        ASSERT_EQ(st.open_quote.righe.size(), 1u) << c.name;
        const Riga& r = st.open_quote.righe[0];
        EXPECT_EQ(st.open_quote.cliente.nome, c.customer) << c.name;
        EXPECT_EQ(st.open_quote.cliente.id, c.customer_id) << c.name;
        EXPECT_EQ(st.open_quote.cliente.email, c.customer_id ? "m@example.it" : "") << c.name;
        EXPECT_EQ(st.open_quote.oggetto, c.oggetto) << c.name;
        // Without a "ricamo" key the name comes from the file: logo_ovale.dst gives "logo ovale".
        EXPECT_EQ(r.nome, c.nome) << c.name;
        EXPECT_EQ(r.note_colori, c.notes) << c.name;
        EXPECT_EQ(r.quantita, c.quantita) << c.name;
        EXPECT_EQ(r.posizioni, c.posizioni) << c.name;
        EXPECT_EQ(r.file, p.string());
        EXPECT_EQ(r.punti, 12u);
        // Two colour changes separate three colours.
        EXPECT_EQ(r.colori, 3u);
        EXPECT_DOUBLE_EQ(r.larghezza_mm, 1.1);
        EXPECT_DOUBLE_EQ(r.altezza_mm, 0.9);
        EXPECT_EQ(r.punt_forfait, "Logo medio");
        // The file browser follows the import to the design's folder.
        EXPECT_EQ(st.browser_folder, (fresh.tmp / "ricami").string());
        EXPECT_EQ(st.screen, Screen::Quote);
    }
}

TEST_F(ImportTest, ATargetedLineIsFilledInPlace) {
    // The lines carry values the import must replace, such as notes and threads, next to ones it
    // must keep, such as the name and the digitizing mode.
    for (const char* name : {"A", "B", "C"}) {
        Riga r = new_line(s.open_quote.listino);
        r.nome = name;
        r.note_colori = "vecchie note";
        r.fili = {{"Nero", "", {0, 0, 0}}};
        r.fili_da_scheda = true;
        r.punt_modo = DigitizingMode::Manuale;
        s.open_quote.righe.push_back(r);
    }
    const std::vector<Riga> before = s.open_quote.righe;
    // "ricamo" does not rename a line that already exists, while "quantita" does apply to it.
    const fs::path p = design("nuovo.dst", "ricamo=Altro nome\nquantita=3");
    import_design_file(s, p, LineTarget{1});

    ASSERT_EQ(s.open_quote.righe.size(), 3u);
    EXPECT_EQ(s.open_quote.righe[0], before[0]);
    EXPECT_EQ(s.open_quote.righe[2], before[2]);
    // Starting from the old line and changing just the fields the import owns makes the whole-line
    // comparison catch any other change.
    Riga expected = before[1];
    expected.file = p.string();
    expected.punti = 12;
    expected.colori = 3;
    // The size is copied from the result, so this comparison covers the other fields. The sidecar
    // test checks the measurements themselves.
    expected.larghezza_mm = s.open_quote.righe[1].larghezza_mm;
    expected.altezza_mm = s.open_quote.righe[1].altezza_mm;
    expected.quantita = 3;
    // The new sidecar has no notes, yet the old ones go: they and the threads described the
    // previous design.
    expected.note_colori.clear();
    expected.fili.clear();
    expected.fili_da_scheda = false;
    EXPECT_EQ(s.open_quote.righe[1], expected);  // name and digitizing kept

    // A target beyond the lines adds a new one.
    import_design_file(s, p, LineTarget{7});
    ASSERT_EQ(s.open_quote.righe.size(), 4u);
    EXPECT_EQ(s.open_quote.righe[3].nome, "Altro nome");
}

TEST_F(ImportTest, StatusNamesTheFileWithGroupedStitches) {
    const fs::path p = shop.tmp / "ricami" / "logo_grande.dst";
    // Successive stitches add 0.1 mm of width, so 12450 of them span 1244.9 mm, just as 12 span
    // 1.1 mm. In the message a dot groups the thousands of the count, while the sizes use it as
    // the decimal point.
    write_file(p, dst_design(12450, 2));
    import_design_file(s, p, LineTarget{});
    EXPECT_EQ(s.status->text, "Letto logo_grande.dst: 12.450 punti, 3 colori, 1244.9 x 0.9 mm.");
    EXPECT_FALSE(s.status->is_error);

    // Covers both sides of the first separator, 999 and 1000, and the largest 32-bit count, which
    // needs three.
    const std::pair<std::uint32_t, const char*> counts[] = {
        {0, "0"}, {999, "999"}, {1000, "1.000"}, {123456, "123.456"}, {4294967295u, "4.294.967.295"}};
    for (const auto& [n, text] : counts) EXPECT_EQ(stitch_count_text(n), text);
}

TEST_F(ImportTest, AnUnreadableDesignChangesNothing) {
    const fs::path gone = shop.tmp / "ricami" / "sparito.dst";
    const fs::path broken = design("rotto.dst");
    // Overwrites the valid design with five bytes, so the file opens but cannot be parsed. The
    // other path was never created and fails on opening.
    write_file(broken, "corto");
    s.open_quote.righe.push_back(new_manual_line(s.open_quote));
    s.screen = Screen::Incoming;
    // A folder no import would set, so any update made before the design is known to be readable
    // shows up below.
    s.browser_folder = "/altrove";
    const Preventivo before = s.open_quote;
    for (const auto& [path, error] :
         {std::pair{gone, std::string("non riesco ad aprire il file (No such file or directory)")},
          std::pair{broken, std::string("file DST troppo corto")}}) {
        // Aims at the existing line, where a half-finished import would leave traces.
        import_design_file(s, path, LineTarget{0});
        EXPECT_EQ(s.status->text, path.string() + ": " + error);
        EXPECT_TRUE(s.status->is_error);
        EXPECT_EQ(s.open_quote, before);
        EXPECT_EQ(s.browser_folder, "/altrove");
        EXPECT_EQ(s.screen, Screen::Incoming);
    }
}

TEST_F(ImportTest, PipesAndDevicesNeverStallTheWindow) {
    // Dropped on the window, taken into a line or waiting in the incoming folder, a pipe
    // named like a design (no writer: a plain open would wait forever) and a link to
    // /dev/zero (never ends) are refused at once; a design whose sidecar is a pipe is read
    // without it.
    const fs::path ricami = shop.tmp / "ricami";
    // mkfifo does not create parent folders, so this one has to exist first.
    fs::create_directories(ricami);
    ASSERT_EQ(::mkfifo((ricami / "a.dst").c_str(), 0644), 0);
    fs::create_symlink("/dev/zero", ricami / "x.dst");
    const fs::path waiting = design("logo.dst", std::nullopt, shop.incoming());
    ASSERT_EQ(::mkfifo((shop.incoming() / "logo.txt").c_str(), 0644), 0);
    ASSERT_EQ(::mkfifo((shop.incoming() / "tubo.dst").c_str(), 0644), 0);
    fs::create_symlink("/dev/zero", shop.incoming() / "zero.dst");
    s.open_quote.righe.push_back(new_manual_line(s.open_quote));
    const Preventivo before = s.open_quote;

    // The work runs in a child with a limit of 20, so a read that blocks fails the test instead of
    // hanging the whole run. What is to be checked is gathered into the returned text.
    const std::string seen = testing_support::in_child_within(20, [&] {
        std::string out;
        for (const char* name : {"a.dst", "x.dst"}) {
            const std::string path = (ricami / name).string();
            const std::vector<std::string> dropped = {path};
            // A dropped file and a targeted import are separate ways in, so both are tried on the
            // pipe and on the device link.
            take_dropped_files(s, dropped);
            out += s.status->text + "\n";
            import_design_file(s, ricami / name, LineTarget{0});
            out += s.status->text + "\n";
        }
        // Compared in here because this is where the commands act on the state. The text carries
        // the verdict out.
        out += s.open_quote == before ? "quote unchanged\n" : "quote changed\n";
        // Forces a scan of a folder that also holds a pipe and an endless device under design
        // names.
        refresh_incoming(s, true);
        for (const IncomingDesign& d : s.incoming)
            out += d.path.filename().string() + ": " +
                   (d.design ? fmt::format("{} punti, note \"{}\"", d.design->stitches, d.design->notes)
                             : d.design.error()) +
                   "\n";
        return out;
    });
    const std::string refused = ": non riesco ad aprire il file (non e' un file normale)\n";
    const std::string a = (ricami / "a.dst").string(), x = (ricami / "x.dst").string();
    // Each path is refused twice, first as a drop and then as an import. From the incoming folder
    // just logo.dst is listed: the pipe and the link do not appear even as errors, and the sidecar
    // pipe leaves the notes empty.
    EXPECT_EQ(seen, a + refused + a + refused + x + refused + x + refused + "quote unchanged\n" +
                        "logo.dst: 12 punti, note \"\"\n");
    EXPECT_TRUE(fs::exists(waiting));
}

TEST_F(ImportTest, AFileNameThatIsNotUtf8IsRefused) {
    // A Latin-1 "è" in the name: the line's stored path would come back with a replacement
    // character and no longer find the design.
    const std::string name = "logo\xE8.dst";
    const fs::path p = design(name, "ricamo=Logo petto");
    const fs::path waiting = design(name, "cliente=Bianchi", shop.incoming());
    // The message has to be valid text itself, so it shows U+FFFD in place of the bad byte.
    const auto refusal = [](const fs::path& folder) {
        return (folder / "logo\uFFFD.dst").string() +
               ": il nome del file contiene caratteri non validi; rinomina il file e riprova.";
    };
    s.open_quote.righe.push_back(new_manual_line(s.open_quote));
    s.screen = Screen::Incoming;
    const Preventivo before = s.open_quote;
    // Both adding a line and filling an existing one must be refused, with the quote left equal to
    // the copy taken above.
    for (const LineTarget target : {LineTarget{}, LineTarget{0}}) {
        import_design_file(s, p, target);
        EXPECT_EQ(s.status->text, refusal(shop.tmp / "ricami"));
        EXPECT_TRUE(s.status->is_error);
        EXPECT_EQ(s.open_quote, before);
        EXPECT_EQ(s.screen, Screen::Incoming);
    }

    // Taken from the incoming folder, it is refused before anything moves.
    refresh_incoming(s, true);
    // The scan does list the file, so the refusal comes when it is used, not when it is found.
    ASSERT_EQ(s.incoming.size(), 1u);
    add_incoming_to_open_quote(s, waiting);
    EXPECT_EQ(s.status->text, refusal(shop.incoming()));
    EXPECT_EQ(s.open_quote, before);
    EXPECT_TRUE(fs::exists(waiting));
    // is_empty throws if the folder is missing, so this also relies on PREVENTIVATI having been
    // created already.
    EXPECT_TRUE(fs::is_empty(shop.incoming() / "PREVENTIVATI"));
    EXPECT_EQ(s.incoming.size(), 1u);
}

TEST_F(ImportTest, IncomingListIsRescannedEveryFiveSeconds) {
    // With false the folder is read only when a scan is due. This call finds nothing, and the five
    // seconds are counted from it.
    refresh_incoming(s, false);
    EXPECT_TRUE(s.incoming.empty());
    const fs::path a = design("a.dst", std::nullopt, shop.incoming());
    // A colour sheet next to the design, named after it: a_colori.txt goes with a.dst. Its threads
    // must be marked as coming from a sheet.
    write_file(shop.incoming() / "a_colori.txt", "1\t#FF0000\tMadeira\t1147\tRosso\n");

    // At 4999 ms the new design is still not listed. One more millisecond reaches 5000 and the
    // scan runs.
    shop.clock.advance(4999ms);
    refresh_incoming(s, false);
    EXPECT_TRUE(s.incoming.empty());
    shop.clock.advance(1ms);
    refresh_incoming(s, false);
    ASSERT_EQ(s.incoming.size(), 1u);
    EXPECT_EQ(s.incoming[0].path, a);
    ASSERT_TRUE(s.incoming[0].design);
    EXPECT_TRUE(s.incoming[0].design->threads_from_sheet);

    // A listed design whose size and time are unchanged is not read again (here its stitches
    // change behind the program's back); a new one is read when it first shows up.
    const auto stamp = fs::last_write_time(a);
    write_file(a, dst_design(14));  // as long as dst_design(12, 2)
    // Puts the old time back. With the size equal too, the design looks unchanged, so the 12
    // stitches read earlier are expected below, not the 14 now in the file.
    fs::last_write_time(a, stamp);
    // An upper-case extension counts as a design too. Its content is too short to parse, and it
    // must be listed with its error, not left out.
    const fs::path b = shop.incoming() / "B.DST";
    write_file(b, "corto");
    shop.clock.advance(1ms);
    // Just 1 ms has passed, so without true this scan would be skipped.
    refresh_incoming(s, true);
    ASSERT_EQ(s.incoming.size(), 2u);
    EXPECT_EQ(s.incoming[0].path, b);
    EXPECT_EQ(s.incoming[0].design.error(), "file DST troppo corto");
    EXPECT_EQ(s.incoming[1].path, a);
    ASSERT_TRUE(s.incoming[1].design);
    EXPECT_EQ(s.incoming[1].design->stitches, 12u);

    // Turning the exchange off empties the list at once, whatever the time.
    s.store.settings.usa_scambio = false;
    refresh_incoming(s, false);
    EXPECT_TRUE(s.incoming.empty());
}

TEST_F(ImportTest, AnIncomingDesignThatChangesIsReadAgain) {
    // The digitizing program was still writing the design at the first scan.
    const fs::path p = shop.incoming() / "logo.dst";
    // Ten bytes stand for a half-written file, which is listed with an error.
    write_file(p, "0123456789");
    refresh_incoming(s, true);
    ASSERT_EQ(s.incoming.size(), 1u);
    EXPECT_FALSE(s.incoming[0].design);

    // The size changes, so the file is read again. A remembered failure must not stick once the
    // design is complete.
    write_file(p, dst_design(12, 2));
    refresh_incoming(s, true);
    ASSERT_EQ(s.incoming.size(), 1u);
    ASSERT_TRUE(s.incoming[0].design) << s.incoming[0].design.error();
    EXPECT_EQ(s.incoming[0].design->stitches, 12u);
    EXPECT_EQ(s.incoming[0].design->colour_changes, 2u);

    // The same size with a later time counts as a change as well.
    const auto stamp = fs::last_write_time(p);
    write_file(p, dst_design(14));
    // 14 stitches take as many bytes as 12 with 2 colour changes, so the later time is the one
    // sign of change. It is set explicitly because two quick writes could end up with the same
    // timestamp.
    fs::last_write_time(p, stamp + 1s);
    refresh_incoming(s, true);
    ASSERT_EQ(s.incoming.size(), 1u);
    ASSERT_TRUE(s.incoming[0].design);
    EXPECT_EQ(s.incoming[0].design->stitches, 14u);
}

TEST_F(ImportTest, ANewQuoteIsRefusedWhileTheOpenOneHasUnsavedChanges) {
    const fs::path p = design("logo.dst", "cliente=Bianchi", shop.incoming());
    refresh_incoming(s, true);
    // This single edit makes the quote count as modified.
    s.open_quote.oggetto = "in corso";
    const Preventivo before = s.open_quote;
    use_incoming_in_new_quote(s, p);
    EXPECT_EQ(s.status->text,
              "Il preventivo aperto ha modifiche non salvate: salvalo prima, oppure usa \"Aggiungi al preventivo "
              "aperto\".");
    EXPECT_TRUE(s.status->is_error);
    EXPECT_EQ(s.open_quote, before);
    // The check comes before any file is moved: the design and its sidecar stay put, PREVENTIVATI
    // stays empty and the list keeps its entry, so the user can save and try again.
    EXPECT_TRUE(fs::exists(p));
    EXPECT_TRUE(fs::exists(shop.incoming() / "logo.txt"));
    EXPECT_TRUE(fs::is_empty(shop.incoming() / "PREVENTIVATI"));
    EXPECT_EQ(s.incoming.size(), 1u);
}

TEST_F(ImportTest, UsingAnIncomingDesignMovesItAndImportsIt) {
    struct Case {
        const char* name;
        bool new_quote;
        // When set, the design cannot be moved, and it must still be imported from where it lies.
        bool used_folder_blocked;  // a file where PREVENTIVATI should be
        std::size_t lines;
        bool moved;
    };
    const Case cases[] = {
        {"new quote", true, false, 1, true},
        {"added to the open quote", false, false, 2, true},
        {"cannot move: imported where it lies", false, true, 2, false},
    };
    for (const auto& c : cases) {
        Shop fresh;
        AppState st = fresh.start();
        // The existing line tells adding from replacing: two lines are expected here, one for a
        // new quote.
        if (!c.new_quote) st.open_quote.righe.push_back(new_manual_line(st.open_quote));
        if (c.used_folder_blocked) {
            // remove_all has to come first, since the folder already exists and a file cannot be
            // written over it.
            fs::remove_all(fresh.incoming() / "PREVENTIVATI");
            write_file(fresh.incoming() / "PREVENTIVATI", "occupato");
        }
        const fs::path p = fresh.incoming() / "logo.dst";
        write_file(p, dst_design(12));
        write_file(fresh.incoming() / "logo.txt", "ricamo=Logo petto");
        refresh_incoming(st, true);
        ASSERT_EQ(st.incoming.size(), 1u);

        if (c.new_quote)
            use_incoming_in_new_quote(st, p);
        else
            add_incoming_to_open_quote(st, p);

        ASSERT_EQ(st.open_quote.righe.size(), c.lines) << c.name;
        const Riga& r = st.open_quote.righe.back();
        // The line must store the path after the move. The old one would no longer lead to the
        // design.
        const fs::path now_at = c.moved ? fresh.incoming() / "PREVENTIVATI" / "logo.dst" : p;
        EXPECT_EQ(r.file, now_at.string()) << c.name;
        // The name comes from the sidecar, so its keys must be applied whether or not the design
        // was moved.
        EXPECT_EQ(r.nome, "Logo petto") << c.name;
        EXPECT_TRUE(fs::exists(now_at)) << c.name;
        // A moved design leaves the list at once, with no further scan called here. One that
        // stayed is still waiting and remains listed.
        EXPECT_EQ(st.incoming.size(), c.moved ? 0u : 1u) << c.name;
        // Failing to move the design is not reported as an error, because the import itself
        // succeeded.
        EXPECT_FALSE(st.status->is_error) << st.status->text;
    }
}

TEST_F(ImportTest, SendingToTheMachineReportsTheCount) {
    struct Case {
        const char* name;
        // Lines without a file and lines whose file is missing are skipped, not treated as
        // failures. With "", "manca.dst" nothing is left to copy, which is an error; with "a.dst",
        // "", "b.dst" the count is 2, not 3.
        std::vector<std::string> files;  // "" for a line typed by hand
        bool exchange_blocked;
        std::string message;
        bool error;
    };
    const Case cases[] = {
        {"nothing to send", {"", "manca.dst"}, false, "Nessun ricamo con il file da mandare.", true},
        {"two designs", {"a.dst", "", "b.dst"}, false, "2 ricami copiati in PER_MACCHINA.", false},
        {"no exchange folder", {"a.dst"}, true, "non riesco a creare ", true},
    };
    for (const auto& c : cases) {
        Shop fresh;
        AppState st = fresh.start();
        if (c.exchange_blocked) {
            // A plain file takes the exchange folder's place, so no folder can be created under
            // that name.
            fs::remove_all(fresh.tmp / "SCAMBIO_RICAMI");
            write_file(fresh.tmp / "SCAMBIO_RICAMI", "occupato");
        }
        st.open_quote.numero = "P001";
        st.open_quote.stato = QuoteState::Accettato;
        for (const auto& f : c.files) {
            Riga r = new_manual_line(st.open_quote);
            if (!f.empty()) r.file = (fresh.tmp / "ricami" / f).string();
            // The path of manca.dst is stored in its line, but the file is not written.
            if (f == "a.dst" || f == "b.dst") write_file(r.file, dst_design(12));
            st.open_quote.righe.push_back(r);
        }
        const Preventivo before = st.open_quote;
        send_open_quote_to_machine(st);
        // Compares just the beginning, because the folder error goes on after the expected text.
        EXPECT_TRUE(st.status->text.starts_with(c.message)) << c.name << ": " << st.status->text;
        EXPECT_EQ(st.status->is_error, c.error) << c.name;
        // Sending copies files and must not change the quote, whether it succeeds or fails.
        EXPECT_EQ(st.open_quote, before);
    }
}

}  // namespace
}  // namespace tavolinex
