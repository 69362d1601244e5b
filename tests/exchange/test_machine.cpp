// Copies of accepted designs in PER_MACCHINA: names, job sidecars, colour sheets, faults.

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "exchange/exchange_support.hpp"
#include "exchange/scambio.hpp"
#include "support/child.hpp"
#include "support/temp_dir.hpp"

namespace tavolinex {
namespace {

namespace fs = std::filesystem;
using exchange_support::names_in;
using exchange_support::store_in;
using exchange_support::tree_of;
using testing_support::read_file;
using testing_support::TempDir;
using testing_support::write_file;
using Names = std::set<std::string>;

// Only the name and the source path are set, and the rest of the Riga keeps its defaults, which
// the first test sees in the sidecar as punti=0, colori=1 and a size of 0.0 x 0.0. An empty path
// makes a line without a design file.
Riga line(std::string nome, const fs::path& file) {
    Riga r;
    r.nome = std::move(nome);
    r.file = file.string();
    return r;
}

// The order of the lines matters: a line's place in the vector, counted from 1, becomes the number
// after the quote number in the copy's name.
Preventivo quote(std::string numero, std::vector<Riga> righe) {
    Preventivo q;
    q.numero = std::move(numero);
    q.stato = QuoteState::Accettato;
    q.righe = std::move(righe);
    return q;
}

// Four lines go in and two can be sent. Skipped lines still use up their number, so the copies are
// called P001_2 and P001_3 and can be matched to the lines of the quote.
TEST(MachineSend, PresentDesignsAreCopiedWithJobSidecarsAndSheets) {
    TempDir tmp;
    const DataStore store = store_in(tmp);
    write_file(tmp / "lavori" / "logo.pes", "PES bytes\r\n\x00\xff");
    write_file(tmp / "lavori" / "petto.DST", "DST bytes");
    // The sheet is found beside the design although its name goes on after "_colori"; its copy
    // drops that ending and takes the stem of the copied design plus "_colori.txt".
    write_file(tmp / "lavori" / "petto_colori_Filoventa.txt", "1. Nero #000000 100 punti Madeira 1000\n");

    Riga plain = line("Logo", tmp / "lavori" / "logo.pes");
    plain.quantita = 24;
    plain.posizioni = 2;
    plain.punti = 12345;
    plain.colori = 3;
    plain.larghezza_mm = 95;
    // The sidecar gives sizes with one decimal, so 80.46 must come out as 80.5 and the whole
    // number 95 as 95.0.
    plain.altezza_mm = 80.46;
    // Space, slash and space each turn into one underscore and are not merged, hence the three in
    // "petto___fronte". The sidecar keeps the name as typed, because only the file name needs the
    // replacement.
    Riga noted = line("Logo petto / fronte", tmp / "lavori" / "petto.DST");
    noted.quantita = 0;
    noted.posizioni = 0;
    // A note adds the [colori] section at the end of the sidecar, and its bare line feed is
    // written there as CR LF like the other line ends. The line without a note gets no such
    // section.
    noted.note_colori = "1: Madeira 1000 nero\n2: Madeira 1147 rosso";
    // The missing file comes first and the line without a file last, which shows that neither one
    // stops the sending or counts as an error.
    Preventivo q = quote("P001", {line("Sparito", tmp / "lavori" / "sparito.pes"), plain, noted, line("A mano", "")});
    q.cliente.nome = "Bianchi";
    q.consegna = "entro venerdì 12";

    const auto sent = send_to_machine(store, q);
    ASSERT_TRUE(sent.has_value()) << sent.error();
    EXPECT_EQ(*sent, 2u);

    const fs::path out = machine_folder(store);
    EXPECT_EQ(names_in(out), (Names{"P001_2_Logo.pes", "P001_2_Logo.txt", "P001_3_Logo_petto___fronte.DST",
                                    "P001_3_Logo_petto___fronte.txt", "P001_3_Logo_petto___fronte_colori.txt"}));
    EXPECT_EQ(read_file(out / "P001_2_Logo.pes"), read_file(tmp / "lavori" / "logo.pes"));
    EXPECT_EQ(read_file(out / "P001_3_Logo_petto___fronte.DST"), "DST bytes");
    EXPECT_EQ(read_file(out / "P001_3_Logo_petto___fronte_colori.txt"), "1. Nero #000000 100 punti Madeira 1000\n");
    EXPECT_EQ(read_file(out / "P001_2_Logo.txt"),
              "preventivo=P001\r\ncliente=Bianchi\r\nricamo=Logo\r\nquantita=24\r\nposizioni=2\r\n"
              "punti=12345\r\ncolori=3\r\nmisura_mm=95.0 x 80.5\r\nconsegna=entro venerdì 12\r\n");
    EXPECT_EQ(read_file(out / "P001_3_Logo_petto___fronte.txt"),
              "preventivo=P001\r\ncliente=Bianchi\r\nricamo=Logo petto / fronte\r\nquantita=0\r\nposizioni=0\r\n"
              "punti=0\r\ncolori=1\r\nmisura_mm=0.0 x 0.0\r\nconsegna=entro venerdì 12\r\n"
              "\r\n[colori]\r\n1: Madeira 1000 nero\r\n2: Madeira 1147 rosso\r\n");
    EXPECT_EQ(names_in(tmp / "lavori"), (Names{"logo.pes", "petto.DST", "petto_colori_Filoventa.txt"}));
}

// The rows all travel in one quote, so row i is line i + 1. The stem comes from the line's name
// and the extension from the source file, keeping its case.
TEST(MachineSend, CopyNameComesFromTheLineNameAndTheSourceExtension) {
    struct Case {
        std::string source;  // file name in the source folder
        std::string nome;
        std::string name_after_number_and_k;
    };
    const auto times = [](std::string_view s, int n) {
        std::string out;
        for (int i = 0; i < n; ++i) out += s;
        return out;
    };
    // Names with nothing left after trimming the underscores fall back to "ricamo". The extension
    // falls back to ".pes" when there is none, when a leading dot makes the whole name the stem
    // (".jef"), when only a dot is left, or when its bytes are not valid UTF-8. In row i, 39
    // letters plus "_bcd" are cut at 40 characters, so an underscore stays at the end.
    const std::vector<Case> table = {
        {"a.pes", "Logo petto / fronte", "Logo_petto___fronte.pes"},
        {"b.pes", "***", "ricamo.pes"},
        {"c.pes", "", "ricamo.pes"},
        {"d.pes", "__ ! __", "ricamo.pes"},
        {"e.pes", "_Über-Café_", "Über-Café.pes"},
        {"f.pes", "कि २½", "कि_२½.pes"},  // a letter with its vowel sign, a Devanagari digit, a fraction
        {"g.pes", times("a", 41) + "!", times("a", 40) + ".pes"},
        {"h.pes", times("é", 45), times("é", 40) + ".pes"},            // characters are counted, not bytes
        {"i.pes", times("a", 39) + " bcd", times("a", 39) + "_.pes"},  // ends trimmed before the cut
        {"logo.DST", "x", "x.DST"},
        {"senza", "x", "x.pes"},
        {".jef", "x", "x.pes"},
        {"punto.", "x", "x.pes"},
        {"strano.\xff\xfe", "x", "x.pes"},
        {"doppia.tar.Jef", "x", "x.Jef"},
    };

    TempDir tmp;
    const DataStore store = store_in(tmp);
    std::vector<Riga> righe;
    for (const auto& c : table) {
        // Each source holds its own name, so a copy made from the wrong line would show up in the
        // comparison below.
        write_file(tmp / "lavori" / c.source, "bytes of " + c.source);
        righe.push_back(line(c.nome, tmp / "lavori" / c.source));
    }
    const auto sent = send_to_machine(store, quote("Q", righe));
    ASSERT_TRUE(sent.has_value()) << sent.error();
    EXPECT_EQ(*sent, table.size());
    for (std::size_t i = 0; i < table.size(); ++i) {
        const std::string name = "Q_" + std::to_string(i + 1) + "_" + table[i].name_after_number_and_k;
        EXPECT_EQ(read_file(machine_folder(store) / name), "bytes of " + table[i].source) << name;
    }
    // Four rows end in x.pes and three in ricamo.pes, and only the line number keeps them apart. A
    // clash would have brought in a numbered suffix and failed the name check above.
    EXPECT_EQ(names_in(machine_folder(store)).size(), 2 * table.size());  // each copy with its sidecar
}

// The suffix goes on the stem, before "_colori" and the extension, so the second design, its
// sidecar and its sheet still belong together by name.
TEST(MachineSend, SendingAgainTakesTheNextFreeNames) {
    TempDir tmp;
    const DataStore store = store_in(tmp);
    write_file(tmp / "logo.pes", "ricamo");
    write_file(tmp / "logo_colori.txt", "1\t#FF0000\tMadeira\t1147\tRosso");
    const Preventivo q = quote("P001", {line("Logo petto", tmp / "logo.pes")});

    for (int round = 0; round < 2; ++round) {
        const auto sent = send_to_machine(store, q);
        ASSERT_TRUE(sent.has_value()) << sent.error();
        EXPECT_EQ(*sent, 1u);
    }
    EXPECT_EQ(names_in(machine_folder(store)),
              (Names{"P001_1_Logo_petto.pes", "P001_1_Logo_petto.txt", "P001_1_Logo_petto_colori.txt",
                     "P001_1_Logo_petto_2.pes", "P001_1_Logo_petto_2.txt", "P001_1_Logo_petto_2_colori.txt"}));
    EXPECT_EQ(read_file(machine_folder(store) / "P001_1_Logo_petto_2.txt"),
              read_file(machine_folder(store) / "P001_1_Logo_petto.txt"));
}

TEST(MachineSend, QuoteNumberNeverLeadsOutOfTheFolder) {
    struct Case {
        std::string numero;
        std::string stem;
    };
    // Slashes and the NUL byte become underscores while dots stay, since dots without a slash
    // cannot climb to another folder. The last number is built with its length, 7, because a plain
    // C string would end at the NUL.
    const std::vector<Case> cases = {
        {"../x", ".._x_1_Logo"},
        {"a/b", "a_b_1_Logo"},
        {"/etc/passwd", "_etc_passwd_1_Logo"},
        {"../../..", ".._.._.._1_Logo"},
        {std::string("P\0/../z", 7), "P__.._z_1_Logo"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stem);
        TempDir tmp;
        const DataStore store = store_in(tmp);
        write_file(tmp / "lavori" / "logo.pes", "ricamo");
        // The folders must exist before the tree is listed; otherwise those made by the sending
        // would appear as differences too.
        ASSERT_TRUE(ensure_exchange_tree(store).has_value());
        const Names before = tree_of(tmp.path());

        const auto sent = send_to_machine(store, quote(c.numero, {line("Logo", tmp / "lavori" / "logo.pes")}));
        ASSERT_TRUE(sent.has_value()) << sent.error();
        EXPECT_EQ(*sent, 1u);
        Names after = before;
        after.insert("SCAMBIO_RICAMI/PER_MACCHINA/" + c.stem + ".pes");
        after.insert("SCAMBIO_RICAMI/PER_MACCHINA/" + c.stem + ".txt");
        // Comparing the whole temporary tree, not just the machine folder, also catches a copy
        // that landed one or more levels higher.
        EXPECT_EQ(tree_of(tmp.path()), after);
    }
}

TEST(MachineSend, FailuresAreReportedAndEarlierCopiesStay) {
    struct Case {
        const char* what;
        std::function<void(const fs::path& ex)> prepare;
        std::string message_start;  // {ex} and {src} stand for the folders of the case
        Names copied;
    };
    // A folder named due.pes exists, so it is not skipped like a missing file but fails as a copy.
    // The sending stops there: the first design and its sidecar stay, and the third is not copied.
    const std::vector<Case> cases = {
        {"PER_MACCHINA is a file",
         [](const fs::path& ex) { write_file(ex / "PER_MACCHINA", "un file"); },
         "non riesco a creare {ex} (Not a directory)",
         {}},
        {"the second design is a folder",
         [](const fs::path& ex) { fs::create_directories(ex.parent_path() / "lavori" / "due.pes"); },
         "non riesco a copiare {src}/due.pes (",
         {"P001_1_Uno.pes", "P001_1_Uno.txt"}},
        {"PER_MACCHINA leads where nothing can be written",
         [](const fs::path& ex) {
             // The parent has to be there first, because creating a symlink does not create the
             // folders above it.
             fs::create_directories(ex);
             // /proc/self is a directory in which no file can be created, even by root, so the
             // failure does not depend on who runs the tests. The folder itself passes as present,
             // and the error comes from the first copy.
             fs::create_symlink("/proc/self", ex / "PER_MACCHINA");
         },
         "non riesco a copiare {src}/uno.pes (",
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir tmp;
        const DataStore store = store_in(tmp);
        const fs::path ex = exchange_folder(store), src = tmp / "lavori";
        write_file(src / "uno.pes", "uno");
        write_file(src / "tre.pes", "tre");
        // Runs after the sources are written and before the sending, and gets the exchange folder,
        // whose parent is the temporary folder that also holds "lavori".
        c.prepare(ex);

        const auto sent = send_to_machine(
            store,
            quote("P001", {line("Uno", src / "uno.pes"), line("Due", src / "due.pes"), line("Tre", src / "tre.pes")}));
        ASSERT_FALSE(sent.has_value());
        std::string want = c.message_start;
        // The folders differ at each run, so the placeholders are filled in here; 4 and 5 are the
        // lengths of "{ex}" and "{src}".
        if (const auto at = want.find("{ex}"); at != std::string::npos) want.replace(at, 4, ex.string());
        if (const auto at = want.find("{src}"); at != std::string::npos) want.replace(at, 5, src.string());
        EXPECT_TRUE(sent.error().starts_with(want)) << sent.error();
        EXPECT_TRUE(sent.error().ends_with(")")) << sent.error();
        // is_directory follows links, so without the second test the case with the symlink would
        // list /proc/self. Where PER_MACCHINA is a plain file there is nothing to list.
        if (fs::is_directory(machine_folder(store)) && !fs::is_symlink(machine_folder(store))) {
            EXPECT_EQ(names_in(machine_folder(store)), c.copied);
        }
        EXPECT_EQ(read_file(src / "uno.pes"), "uno");
        EXPECT_EQ(read_file(src / "tre.pes"), "tre");
    }
}

// The machine program may pick up a design the moment it shows up under its name, so a
// copy cut short (here by a file-size limit, as by a full disk) must never appear there; the
// message names the real cause.
TEST(MachineSend, CopyCutShortNeverShowsUnderItsName) {
    TempDir tmp;
    const DataStore store = store_in(tmp);
    // The watch below can only be set on a folder that already exists.
    ASSERT_TRUE(ensure_exchange_tree(store).has_value());
    write_file(tmp / "lavori" / "piccolo.pes", "piccolo");
    // The limit of 4096 bytes lies between the two designs: 7 bytes pass and 20000 do not.
    write_file(tmp / "lavori" / "grande.pes", std::string(20000, 'g'));
    const Preventivo q =
        quote("P001", {line("Piccolo", tmp / "lavori" / "piccolo.pes"), line("Grande", tmp / "lavori" / "grande.pes")});

    // Every name that shows up in the folder while the copies run, however briefly.
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    // Both events are needed: one reports files created in the folder, the other files renamed
    // into it.
    ASSERT_GE(::inotify_add_watch(watch, machine_folder(store).c_str(), IN_CREATE | IN_MOVED_TO), 0);

    const std::string msg = testing_support::with_file_size_limit(4096, [&] {
        const auto sent = send_to_machine(store, q);
        return sent ? std::to_string(*sent) : sent.error();
    });
    EXPECT_EQ(msg, "non riesco a copiare " + (tmp / "lavori" / "grande.pes").string() + " (File too large)");
    // The exact listing also rules out a partial file left behind under a temporary name.
    EXPECT_EQ(names_in(machine_folder(store)), (Names{"P001_1_Piccolo.pes", "P001_1_Piccolo.txt"}));

    Names shown;
    alignas(inotify_event) char buf[16384];
    // The kernel has queued the events, so they can be read after the copies. The descriptor does
    // not block, so once the queue is empty read returns -1 and the loop ends.
    for (ssize_t n; (n = ::read(watch, buf, sizeof buf)) > 0;)
        for (ssize_t at = 0; at < n;) {
            const auto* ev = reinterpret_cast<const inotify_event*>(buf + at);
            if (ev->len > 0) shown.insert(ev->name);
            // Records vary in length: the fixed part is followed by len bytes of name, padding
            // included. With a len of 32 the next record starts 48 bytes on.
            at += static_cast<ssize_t>(sizeof(inotify_event) + ev->len);
        }
    ::close(watch);
    // Proves that the watch did record names; with an empty set the loop below would pass without
    // checking anything.
    EXPECT_TRUE(shown.contains("P001_1_Piccolo.pes"));
    for (const auto& name : shown) EXPECT_FALSE(name.starts_with("P001_2_")) << name;
}

TEST(MachineSend, CompanionFailuresAreIgnored) {
    TempDir tmp;
    const DataStore store = store_in(tmp);
    write_file(tmp / "logo.pes", "ricamo");
    write_file(tmp / "logo_colori.txt", "1\t#FF0000\tMadeira\t1147\tRosso");
    const fs::path out = machine_folder(store);
    // The folders are not empty, so neither a rename over them nor a plain remove can clear the
    // way for the sidecar and the sheet.
    fs::create_directories(out / "P001_1_Logo.txt" / "dentro");
    fs::create_directories(out / "P001_1_Logo_colori.txt" / "dentro");

    const auto sent = send_to_machine(store, quote("P001", {line("Logo", tmp / "logo.pes")}));
    ASSERT_TRUE(sent.has_value()) << sent.error();
    EXPECT_EQ(*sent, 1u);
    // No "_2" appears: the taken companion names do not push the design to another name, since its
    // own was free.
    EXPECT_EQ(names_in(out), (Names{"P001_1_Logo.pes", "P001_1_Logo.txt", "P001_1_Logo_colori.txt"}));
    EXPECT_EQ(read_file(out / "P001_1_Logo.pes"), "ricamo");
    EXPECT_EQ(names_in(out / "P001_1_Logo.txt"), Names{"dentro"});
    EXPECT_EQ(names_in(out / "P001_1_Logo_colori.txt"), Names{"dentro"});
}

// Companions are replaced, not written through: a link planted under a sidecar's name is
// itself replaced and its target left alone.
TEST(MachineSend, LinksUnderCompanionNamesAreReplaced) {
    TempDir tmp;
    const DataStore store = store_in(tmp);
    write_file(tmp / "logo.pes", "ricamo");
    write_file(tmp / "altrove.txt", "non toccare");
    const fs::path out = machine_folder(store);
    fs::create_directories(out);
    // The target exists with known text, so anything written through the link would show up in
    // altrove.txt.
    fs::create_symlink(tmp / "altrove.txt", out / "P001_1_Logo.txt");

    const auto sent = send_to_machine(store, quote("P001", {line("Logo", tmp / "logo.pes")}));
    ASSERT_TRUE(sent.has_value()) << sent.error();
    EXPECT_EQ(read_file(tmp / "altrove.txt"), "non toccare");
    EXPECT_FALSE(fs::is_symlink(out / "P001_1_Logo.txt"));
    EXPECT_TRUE(read_file(out / "P001_1_Logo.txt").starts_with("preventivo=P001\r\n"));
}

}  // namespace
}  // namespace tavolinex
