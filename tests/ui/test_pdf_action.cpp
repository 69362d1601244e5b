/*
 * Drives create_quote_pdf on a quote with one customer and one manual line, through one success
 * and two failures. On success the quote is saved under P001 and the PDF's path is kept both in
 * the open quote and in the archived one. When the PDF folder cannot be made, the quote stays
 * saved, without a path. When the save itself fails, no number is kept and no folder appears. The
 * failing tests break one thing before the single call, then read the status, the open quote and
 * the store.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "support/temp_dir.hpp"
#include "ui/app_state.hpp"
#include "ui_support.hpp"

namespace tavolinex {
namespace {

namespace fs = std::filesystem;
using testing_support::read_file;
using testing_support::write_file;
using ui_support::ScopedEnv;
using ui_support::Shop;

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
    // Needs shop.tmp, so it must stay below shop: members are built in the order they are
    // declared.
    ScopedEnv path{"PATH", (shop.tmp / "bin").string()};
    AppState state;
};

TEST_F(CreateQuotePdf, SavesWritesRecordsAndReports) {
    create_quote_pdf(state);

    // The space, the ampersand and the space each become an underscore, hence three in a row.
    const fs::path expected = fs::path(state.store.settings.cartella_pdf) / "Preventivo_P001_Rossi___Figli.pdf";
    ASSERT_TRUE(state.status);
    EXPECT_FALSE(state.status->is_error) << state.status->text;
    EXPECT_EQ(state.status->text, "PDF creato: " + expected.string());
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
    // A regular file as the parent makes creating the folder fail whatever the user's rights.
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
    // The save comes first, so its failure leaves even the PDF folder unmade.
    EXPECT_FALSE(fs::exists(state.store.settings.cartella_pdf));
    EXPECT_TRUE(state.open_quote.numero.empty());
}

}  // namespace
}  // namespace tavolinex
