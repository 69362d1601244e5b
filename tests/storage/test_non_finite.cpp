// A number JSON cannot hold (NaN, infinity) is refused at saving: the message names the field
// and the file on disk stays exactly as it was.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <limits>
#include <set>
#include <string>

#include "storage/archivio.hpp"
#include "storage/storage_support.hpp"
#include "support/temp_dir.hpp"

namespace tavolinex {
namespace {

namespace fs = std::filesystem;
using storage_support::names_in;
using storage_support::start_in;
using testing_support::read_file;
using testing_support::TempDir;

// Puts NaN or an infinity into one field of a valid record, saves it, and checks the message, the
// old file and the folder listing. Settings go through save_settings, quotes through save_quote,
// both for a quote that has its file already and for one that still needs a number. In each case
// the state on disk is recorded before the field is spoiled, so that a refusal can be told from a
// partial write.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Stitches, quantity and the other values are finite, so the spoiled field is the one reason for a
// refusal.
Riga priced_line(const Listino& l) {
    Riga r = new_line(l);
    r.nome = "Logo";
    r.punti = 8000;
    r.quantita = 12;
    return r;
}

TEST(NonFiniteNumbers, SettingsAreNotWrittenAndTheOldFileStays) {
    struct Case {
        std::function<void(Listino&)> spoil;
        const char* field;
    };
    // The lambdas index into the starting price list, which must keep at least three sconti and
    // four forfait entries. Indices in the message count from zero.
    const Case cases[] = {
        {[](Listino& l) { l.tariffa_1000 = kNaN; }, "listino.tariffa_1000"},
        {[](Listino& l) { l.sconti[2].sconto = kInf; }, "listino.sconti[2].sconto"},
        {[](Listino& l) { l.forfait[3].prezzo = -kInf; }, "listino.forfait[3].prezzo"},
        {[](Listino& l) { l.iva = kNaN; }, "listino.iva"},
    };
    for (const auto& c : cases) {
        TempDir tmp;
        DataStore store = start_in(tmp);
        const fs::path file = store.data_folder / "impostazioni.json";
        const std::string before = read_file(file);
        // Comparing two empty texts further down would prove nothing, so the start must have
        // written the file.
        ASSERT_FALSE(before.empty());
        const auto names_before = names_in(store.data_folder);

        c.spoil(store.settings.listino);
        const auto saved = save_settings(store);
        ASSERT_FALSE(saved.has_value()) << c.field;
        EXPECT_EQ(saved.error(), "non riesco a salvare " + file.string() + " (numero non valido in " + c.field + ")");
        EXPECT_EQ(read_file(file), before) << c.field;
        EXPECT_EQ(names_in(store.data_folder), names_before) << c.field;  // no temporary left
    }
}

TEST(NonFiniteNumbers, QuotesAreNotWrittenAndTheOldFileStays) {
    struct Case {
        std::function<void(Preventivo&)> spoil;
        const char* field;
    };
    // The last case works by overflow: 1.7e308 is below the largest double, about 1.8e308, but
    // leaves too little room for the rest of the sum. The message then names totale, a computed
    // field.
    const Case cases[] = {
        {[](Preventivo& q) { q.avvio_ordine = kNaN; }, "avvio_ordine"},
        {[](Preventivo& q) { q.righe[1].prezzo_capo = kInf; }, "righe[1].prezzo_capo"},
        {[](Preventivo& q) { q.righe[0].larghezza_mm = -kInf; }, "righe[0].larghezza_mm"},
        {[](Preventivo& q) { q.listino.supplementi[0].prezzo = kNaN; }, "listino.supplementi[0].prezzo"},
        {[](Preventivo& q) { q.listino.min_incornicio = kInf; }, "listino.min_incornicio"},
        // Every amount is finite, but the total computed at saving is not.
        {[](Preventivo& q) { q.avvio_ordine = 1.7e308; }, "totale"},
    };
    for (const auto& c : cases) {
        for (const bool numbered : {true, false}) {
            TempDir tmp;
            DataStore store = start_in(tmp);
            Preventivo q = new_quote(store.settings.listino, "2025-03-07");
            q.righe = {priced_line(q.listino), priced_line(q.listino)};
            // Saving writes the number P001 back into q, so q is a numbered quote from here on.
            ASSERT_TRUE(save_quote(store, q));  // P001 on disk
            const fs::path old_file = quote_file_path(store, "P001");
            const std::string before = read_file(old_file);
            const auto names_before = names_in(store.data_folder / "preventivi");

            // A numbered quote replaces its own file; one without a number would claim P002.
            if (!numbered) q.numero.clear();
            const fs::path target = quote_file_path(store, numbered ? "P001" : "P002");
            c.spoil(q);
            // save_quote may change the quote it receives, so it gets a copy and q keeps the
            // values from before the call.
            Preventivo attempt = q;
            const auto saved = save_quote(store, attempt);
            ASSERT_FALSE(saved.has_value()) << c.field;
            EXPECT_EQ(saved.error(),
                      "non riesco a salvare " + target.string() + " (numero non valido in " + c.field + ")");
            EXPECT_EQ(read_file(old_file), before) << c.field;
            EXPECT_EQ(names_in(store.data_folder / "preventivi"), names_before) << c.field;
            // For the quote without a number this means still empty: P002, which the message
            // names, must not stick after a failure. Whole quotes cannot be compared here, because
            // one holding NaN is not equal to itself.
            EXPECT_EQ(attempt.numero, q.numero) << c.field;
            // The list in memory must not gain the refused quote either.
            ASSERT_EQ(store.quotes.size(), 1u);
        }
    }
}

TEST(NonFiniteNumbers, ANewFileIsNotCreated) {
    TempDir tmp;
    DataStore store = start_in(tmp);
    Preventivo q = new_quote(store.settings.listino, "2025-03-07");
    // A number given by hand with no file yet: neither a replacement nor a claim of the next free
    // number. It holds a space and a slash, so the test asks quote_file_path for the file name
    // instead of spelling it out.
    q.numero = "P 9/1";
    q.righe = {priced_line(q.listino)};
    q.righe[0].punt_terzi = kNaN;
    const auto saved = save_quote(store, q);
    ASSERT_FALSE(saved.has_value());
    EXPECT_EQ(saved.error(), "non riesco a salvare " + quote_file_path(store, "P 9/1").string() +
                                 " (numero non valido in righe[0].punt_terzi)");
    EXPECT_FALSE(fs::exists(quote_file_path(store, "P 9/1")));
}

}  // namespace
}  // namespace tavolinex
