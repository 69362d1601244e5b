#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>

#include "exchange/scambio.hpp"
#include "support/temp_dir.hpp"
#include "ui/commands/design_import.hpp"
#include "ui/commands/documents.hpp"
#include "ui/screens/quote_screen.hpp"
#include "ui/state/app_state.hpp"
#include "ui/state/unsaved_work.hpp"
#include "ui_support.hpp"

namespace tavolinex {
namespace {

namespace fs = std::filesystem;
using testing_support::read_file;
using testing_support::write_file;
using ui_support::ScopedEnv;
using ui_support::Shop;

// The fixture's shop keeps the starting example header: its documents go out without it, and
// every message about one says so.
const std::string kNoHeader = "Senza intestazione: mancano i dati della ditta (in \"Listino e impostazioni\"). ";

class CreateQuotePdf : public ::testing::Test {
protected:
    CreateQuotePdf() {
        // A silent stand-in for the desktop's opener, so no real viewer is started.
        write_file(shop.tmp / "bin" / "xdg-open", "#!/bin/sh\nexit 0\n");
        fs::permissions(shop.tmp / "bin" / "xdg-open", fs::perms::owner_all);
        state = shop.start();
        state.open_quote.cliente.nome = "Rossi & Figli";
        state.open_quote.righe.push_back(new_manual_line(state.open_quote));
    }

    Shop shop;
    ScopedEnv path{"PATH", (shop.tmp / "bin").string()};
    AppState state;
};

TEST_F(CreateQuotePdf, SavesWritesRecordsAndReports) {
    create_quote_pdf(state);

    const fs::path expected = fs::path(state.store.settings.cartella_pdf) / "Preventivo_P001_Rossi___Figli.pdf";
    ASSERT_TRUE(state.status);
    EXPECT_FALSE(state.status->is_error) << state.status->text;
    EXPECT_EQ(state.status->text, kNoHeader + "PDF creato: " + expected.string());
    ASSERT_TRUE(fs::is_regular_file(expected));
    EXPECT_EQ(read_file(expected).substr(0, 8), "%PDF-1.4");

    EXPECT_EQ(state.open_quote.numero, "P001");
    EXPECT_EQ(state.open_quote.pdf, expected.string());
    EXPECT_FALSE(quote_is_modified(state));
    const Preventivo* archived = find_quote(state.store, "P001");
    ASSERT_NE(archived, nullptr);
    EXPECT_EQ(archived->pdf, expected.string());
}

TEST_F(CreateQuotePdf, FolderThatCannotBeCreatedLeavesTheQuoteSavedWithoutPdf) {
    const fs::path blocker = shop.tmp / "un_file";
    write_file(blocker, "non sono una cartella");
    state.store.settings.cartella_pdf = (blocker / "PDF").string();

    create_quote_pdf(state);

    ASSERT_TRUE(state.status);
    EXPECT_TRUE(state.status->is_error);
    EXPECT_EQ(state.status->text.rfind("Non riesco a creare la cartella dei PDF (", 0), 0u) << state.status->text;
    const Preventivo* archived = find_quote(state.store, "P001");
    ASSERT_NE(archived, nullptr);
    EXPECT_TRUE(archived->pdf.empty());
    EXPECT_TRUE(state.open_quote.pdf.empty());
    EXPECT_FALSE(quote_is_modified(state));
}

TEST_F(CreateQuotePdf, FailedSaveWritesNoDocument) {
    fs::remove_all(state.store.data_folder / "preventivi");
    write_file(state.store.data_folder / "preventivi", "al posto della cartella");

    create_quote_pdf(state);

    ASSERT_TRUE(state.status);
    EXPECT_TRUE(state.status->is_error);
    EXPECT_EQ(state.status->text.rfind("non riesco a salvare ", 0), 0u) << state.status->text;
    EXPECT_FALSE(fs::exists(state.store.settings.cartella_pdf));
    EXPECT_TRUE(state.open_quote.numero.empty());
}

// Runs the rest of the scope in another working folder.
class ScopedWorkingFolder {
public:
    explicit ScopedWorkingFolder(const fs::path& folder) : old_(fs::current_path()) { fs::current_path(folder); }
    ~ScopedWorkingFolder() {
        std::error_code ec;
        fs::current_path(old_, ec);
    }
    ScopedWorkingFolder(const ScopedWorkingFolder&) = delete;
    ScopedWorkingFolder& operator=(const ScopedWorkingFolder&) = delete;

private:
    fs::path old_;
};

TEST_F(CreateQuotePdf, EmptyFolderSettingsMeanTheDefaultsNotTheWorkingFolder) {
    // A user saved both folders empty after start; nothing may land where the program runs.
    const fs::path cwd = shop.tmp / "lavoro";
    fs::create_directories(cwd);
    ScopedWorkingFolder in_cwd(cwd);
    fs::remove_all(shop.tmp / "SCAMBIO_RICAMI");
    state.store.settings.cartella_pdf.clear();
    state.store.settings.cartella_scambio.clear();

    create_quote_pdf(state);
    const fs::path pdf = state.store.data_folder / "PDF" / "Preventivo_P001_Rossi___Figli.pdf";
    ASSERT_TRUE(state.status);
    EXPECT_EQ(state.status->text, kNoHeader + "PDF creato: " + pdf.string());
    EXPECT_TRUE(fs::is_regular_file(pdf));

    ASSERT_TRUE(ensure_exchange_tree(state.store));
    const fs::path exchange = shop.tmp / "SCAMBIO_RICAMI";
    EXPECT_EQ(exchange_folder(state.store), exchange);
    EXPECT_TRUE(fs::is_directory(exchange / "DA_PREVENTIVARE" / "PREVENTIVATI"));
    EXPECT_TRUE(fs::is_directory(exchange / "PER_MACCHINA"));
    EXPECT_TRUE(fs::is_regular_file(exchange / "LEGGIMI_SCAMBIO.txt"));

    write_file(exchange / "DA_PREVENTIVARE" / "logo.dst", ui_support::dst_design(12));
    refresh_incoming(state, true);
    ASSERT_EQ(state.incoming.size(), 1u);
    EXPECT_EQ(state.incoming[0].path, exchange / "DA_PREVENTIVARE" / "logo.dst");

    EXPECT_TRUE(fs::is_empty(cwd));
    // The empty settings stay empty: the defaults are not written into them.
    EXPECT_TRUE(state.store.settings.cartella_pdf.empty());
    EXPECT_TRUE(state.store.settings.cartella_scambio.empty());
}

TEST_F(CreateQuotePdf, ApprovalSheetOfTheLinesWithADesign) {
    EXPECT_FALSE(can_create_approval_sheet(state));  // the manual line has no design
    create_approval_sheet(state);
    ASSERT_TRUE(state.status);
    EXPECT_TRUE(state.status->is_error);
    EXPECT_EQ(state.status->text, "Nessuna riga ha un ricamo leggibile: non c'è niente da approvare.");
    EXPECT_TRUE(state.open_quote.numero.empty());  // nothing saved for nothing

    write_file(shop.tmp / "logo.dst", ui_support::dst_design(300, 2));
    import_design_file(state, shop.tmp / "logo.dst", LineTarget{});
    ASSERT_TRUE(can_create_approval_sheet(state));
    const ThreadUsage* usage = cached_thread_usage(state, (shop.tmp / "logo.dst").string());
    ASSERT_NE(usage, nullptr);
    EXPECT_EQ(usage->total.stitches, 300u);

    create_approval_sheet(state);
    const fs::path expected = fs::path(state.store.settings.cartella_pdf) / "Approvazione_P001_Rossi___Figli.pdf";
    ASSERT_TRUE(state.status);
    EXPECT_FALSE(state.status->is_error) << state.status->text;
    // The save claimed P001, and the status line says so.
    EXPECT_EQ(state.status->text,
              kNoHeader + "Preventivo P001 salvato. Foglio di approvazione creato: " + expected.string());
    EXPECT_EQ(read_file(expected).substr(0, 8), "%PDF-1.4");
    // Saved first; the quote's own document is not the sheet.
    EXPECT_EQ(state.open_quote.numero, "P001");
    EXPECT_FALSE(quote_is_modified(state));
    EXPECT_TRUE(state.open_quote.pdf.empty());
    ASSERT_NE(find_quote(state.store, "P001"), nullptr);
    EXPECT_TRUE(find_quote(state.store, "P001")->pdf.empty());

    // Nothing changed since: nothing to say about saving.
    create_approval_sheet(state);
    EXPECT_EQ(state.status->text, kNoHeader + "Foglio di approvazione creato: " + expected.string());
}

// The digitizer saves logo.dst again with more stitches: the card, its thread estimate and the
// sheet the customer signs follow the file, not the first reading of its path.
TEST_F(CreateQuotePdf, ADesignRewrittenOnDiskIsReadAgainWhereverItIsShownOrPrinted) {
    const fs::path logo = shop.tmp / "logo.dst";
    write_file(logo, ui_support::dst_design(300, 2));
    import_design_file(state, logo, LineTarget{});
    ASSERT_EQ(cached_design(state, logo.string())->stitches, 300u);

    write_file(logo, ui_support::dst_design(700, 2));
    // "Cambia file..." with the same file: the line and its picture both say 700.
    import_design_file(state, logo, LineTarget{1});
    EXPECT_EQ(state.open_quote.righe.at(1).punti, 700u);
    EXPECT_EQ(cached_design(state, logo.string())->stitches, 700u);
    EXPECT_EQ(cached_thread_usage(state, logo.string())->total.stitches, 700u);

    // Rewritten once more and only drawn: seen within a few seconds, at once for printing.
    write_file(logo, ui_support::dst_design(900, 3));
    EXPECT_EQ(cached_design(state, logo.string())->stitches, 700u) << "not a look at the disk every frame";
    shop.clock.advance(std::chrono::seconds(3));
    EXPECT_EQ(cached_design(state, logo.string())->stitches, 900u);
    EXPECT_EQ(cached_thread_usage(state, logo.string())->total.stitches, 900u);
    write_file(logo, ui_support::dst_design(1100, 3));
    EXPECT_EQ(cached_design(state, logo.string(), true)->stitches, 1100u);
}

TEST_F(CreateQuotePdf, ApprovalSheetThatCannotBeWrittenSaysSoAndLeavesNoFile) {
    write_file(shop.tmp / "logo.dst", ui_support::dst_design(50));
    import_design_file(state, shop.tmp / "logo.dst", LineTarget{});
    // A folder already holds the sheet's name: the finished file cannot take its place.
    const fs::path folder = state.store.settings.cartella_pdf;
    fs::create_directories(folder / "Approvazione_P001_Rossi___Figli.pdf");

    create_approval_sheet(state);
    ASSERT_TRUE(state.status);
    EXPECT_TRUE(state.status->is_error);
    EXPECT_EQ(state.status->text.rfind("Non riesco a scrivere il PDF (Is a directory)", 0), 0u) << state.status->text;
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
    EXPECT_EQ(state.open_quote.numero, "P001");  // the quote itself was saved
}

}  // namespace
}  // namespace tavolinex
