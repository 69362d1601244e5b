// The exchange folder tree and its read-me.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "exchange/exchange_support.hpp"
#include "exchange/scambio.hpp"
#include "support/temp_dir.hpp"

namespace tavolinex {
namespace {

namespace fs = std::filesystem;
using exchange_support::names_in;
using exchange_support::store_in;
using testing_support::read_file;
using testing_support::TempDir;
using testing_support::write_file;

// The read-me as the shop reads it, with plain line feeds.
constexpr std::string_view README_LINES = R"(CARTELLA DI SCAMBIO RICAMI - TAVOLINEX / Filoventa / Guidatela-PLUS
=====================================================================

DA_PREVENTIVARE
  Metti qui un ricamo (.pes, .dst, .jef, .exp, .hus, .vp3 e altri) da preventivare. TAVOLINEX lo mostra
  nella scheda "Ricami in arrivo": premi "Usa" e diventa un nuovo preventivo
  con punti, colori e misure gia' scritti.
  Accanto al ricamo puo' esserci un file .txt con lo stesso nome
  (es. logo.pes + logo.txt). Le righe scritte cosi' vengono lette:
      cliente=Mario Rossi
      oggetto=Polo con logo
      ricamo=Logo petto
      quantita=12
      posizioni=1
  Tutte le altre righe (per esempio i colori Madeira scritti da Filoventa)
  finiscono nelle note colori del ricamo.
  Dopo l'uso TAVOLINEX sposta i file in DA_PREVENTIVARE\PREVENTIVATI.

PER_MACCHINA
  Quando un preventivo e' accettato, il pulsante "Manda a Guidatela"
  copia qui i ricami con un nome tipo  P001_1_Logo_petto.pes  e accanto un
  .txt con preventivo, cliente, quantita', posizioni, punti e colori.
  Da qui Guidatela-PLUS li puo' aprire e mandare alla macchina.
)";

// Puts a '\r' before each '\n', so "a\nb" becomes "a\r\nb". The input must have bare line feeds: a
// text that already has "\r\n" would come out with "\r\r\n".
std::string crlf(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

TEST(ExchangeTree, FreshTreeGetsItsFoldersAndTheReadMe) {
    TempDir tmp;
    const DataStore store = store_in(tmp);
    ASSERT_TRUE(ensure_exchange_tree(store).has_value());

    const fs::path ex = tmp / "SCAMBIO_RICAMI";
    // The sets are compared whole, so a stray extra entry fails here just as a missing one does.
    EXPECT_EQ(names_in(ex), (std::set<std::string>{"DA_PREVENTIVARE", "LEGGIMI_SCAMBIO.txt", "PER_MACCHINA"}));
    EXPECT_EQ(names_in(ex / "DA_PREVENTIVARE"), std::set<std::string>{"PREVENTIVATI"});
    // names_in gives names only; these two checks tell a folder from a plain file of the same
    // name.
    EXPECT_TRUE(fs::is_directory(ex / "DA_PREVENTIVARE" / "PREVENTIVATI"));
    EXPECT_TRUE(fs::is_directory(ex / "PER_MACCHINA"));
    const std::string readme = read_file(ex / "LEGGIMI_SCAMBIO.txt");
    // The file is held against the wording spelled out above as well as against EXCHANGE_README,
    // so a change to the constant alone shows up here, and so does any change of line ends while
    // writing.
    EXPECT_EQ(readme, crlf(README_LINES));
    EXPECT_EQ(readme, EXCHANGE_README);
    // The line ends on both sides pin the rule under the title to exactly 69 signs, with an empty
    // line after it.
    EXPECT_NE(readme.find("\r\n" + std::string(69, '=') + "\r\n\r\n"), std::string::npos);

    // A second call keeps everything as it is.
    ASSERT_TRUE(ensure_exchange_tree(store).has_value());
    EXPECT_EQ(read_file(ex / "LEGGIMI_SCAMBIO.txt"), readme);
}

TEST(ExchangeTree, ExistingReadMeIsNeverRewritten) {
    struct Case {
        const char* what;
        // put prepares what stands at the read-me's path before the tree is made, and check looks
        // at it afterwards. The second path lies beside the exchange folder and matters only to
        // the link case.
        std::function<void(const fs::path& readme, const fs::path& outside)> put;
        std::function<void(const fs::path& readme, const fs::path& outside)> check;
    };
    const std::vector<Case> cases = {
        {"edited by the shop", [](const fs::path& r, const fs::path&) { write_file(r, "nostre istruzioni\n"); },
         [](const fs::path& r, const fs::path&) { EXPECT_EQ(read_file(r), "nostre istruzioni\n"); }},
        {"a folder of that name", [](const fs::path& r, const fs::path&) { fs::create_directories(r / "dentro"); },
         [](const fs::path& r, const fs::path&) { EXPECT_EQ(names_in(r), std::set<std::string>{"dentro"}); }},
        {"a link that points out of the folder",
         [](const fs::path& r, const fs::path& outside) {
             // create_symlink does not make missing parent folders, and the exchange folder does
             // not exist yet at this point.
             fs::create_directories(r.parent_path());
             // The target is never created, so the link dangles. fs::exists follows links and
             // would report such a read-me as missing, and a plain write would then create the
             // file at the far end.
             fs::create_symlink(outside, r);
         },
         [](const fs::path& r, const fs::path& outside) {
             // is_symlink looks at the link itself and not at its target. Together with the next
             // check it shows that the link is still there and that nothing was written through
             // it.
             EXPECT_TRUE(fs::is_symlink(r));
             EXPECT_FALSE(fs::exists(outside));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir tmp;
        const fs::path readme = tmp / "SCAMBIO_RICAMI" / "LEGGIMI_SCAMBIO.txt";
        c.put(readme, tmp / "altrove.txt");
        // Whatever stands at the read-me's path, the call must succeed: being unable to write the
        // read-me is no error here.
        ASSERT_TRUE(ensure_exchange_tree(store_in(tmp)).has_value());
        c.check(readme, tmp / "altrove.txt");
    }
}

TEST(ExchangeTree, FolderThatCannotBeCreatedIsReported) {
    // A file where a folder of the tree should be; "" is the exchange folder itself.
    for (const char* file_in_the_way : {"", "DA_PREVENTIVARE", "DA_PREVENTIVARE/PREVENTIVATI", "PER_MACCHINA"}) {
        SCOPED_TRACE(file_in_the_way);
        TempDir tmp;
        const DataStore store = store_in(tmp);
        const fs::path ex = tmp / "SCAMBIO_RICAMI";
        // The first character is '\0' for an empty name. That case needs ex itself, because ex /
        // "" would end in a separator and could not name a plain file.
        const fs::path blocker = *file_in_the_way ? ex / file_in_the_way : ex;
        write_file(blocker, "non una cartella");

        const auto made = ensure_exchange_tree(store);
        ASSERT_FALSE(made.has_value());
        // The message names the exchange folder even when the obstacle is further down, for
        // example at PER_MACCHINA. The words in brackets are the system's own text for a path
        // component that is not a folder.
        EXPECT_EQ(made.error(), "non riesco a creare " + ex.string() + " (Not a directory)");
        EXPECT_EQ(read_file(blocker), "non una cartella");
        // The read-me must not appear when any of the folders fails, so it may only be written
        // once the whole tree stands.
        EXPECT_FALSE(fs::exists(ex / "LEGGIMI_SCAMBIO.txt"));
    }

    // Where nothing can be created at all.
    DataStore store;
    // On Linux /proc is kept by the kernel and takes no new folders, whatever rights the test runs
    // with.
    store.settings.cartella_scambio = "/proc/self/SCAMBIO_RICAMI";
    const auto made = ensure_exchange_tree(store);
    ASSERT_FALSE(made.has_value());
    EXPECT_TRUE(made.error().starts_with("non riesco a creare /proc/self/SCAMBIO_RICAMI (")) << made.error();
}

}  // namespace
}  // namespace tavolinex
