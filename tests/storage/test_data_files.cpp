// The data folder's own files when they cannot be used, as a shop meets them: a file damaged by
// one byte or grown to 64 GiB is said at start and put aside, under a name that never replaces
// an earlier one, before the first save writes over it; a file that cannot be read at all is
// never put aside nor replaced, and its saves say why.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "costing/listino.hpp"
#include "costing/preventivo.hpp"
#include "storage/archivio.hpp"
#include "storage/invii.hpp"
#include "storage/produzione_store.hpp"
#include "ui/commands/email.hpp"
#include "ui/commands/follow_up.hpp"
#include "ui/screens/customers_screen.hpp"
#include "ui/screens/settings_screen.hpp"
#include "ui/state/app_state.hpp"
#include "ui/ui_support.hpp"

namespace tavolinex {
namespace {

namespace fs = std::filesystem;
using testing_support::read_file;
using testing_support::write_file;
using ui_support::Shop;

constexpr std::uintmax_t k64GiB = std::uintmax_t{64} << 30;

// One byte changed: the first colon becomes a semicolon, and the text is no JSON any more.
std::string damaged(std::string text) {
    text[text.find(':')] = ';';
    return text;
}

// A data file, what the start says of it, and the user's action that saves it.
struct Kind {
    const char* file;
    std::string good;        // a file the shop had
    const char* start_says;  // what is used instead
    std::function<bool(AppState&)> save;
    std::function<bool(const fs::path&)> saved;  // the new file holds what the action saved
};

std::vector<Kind> kinds() {
    Impostazioni settings;
    settings.ditta.nome = "Ricami Bianchi";
    settings.listino.tariffa_1000 = 2.25;
    SendMemory sends;
    sends.inviati["P001"] = "2024-03-05";
    sends.stampa["banco1"] = PrinterChoice{"registro", 2};
    return {
        {"impostazioni.json", impostazioni_to_json(settings).value(), "valgono i valori di partenza",
         [](AppState& s) {
             s.settings_edit.listino.iva = 10;
             return save_settings_edit(s);
         },
         [](const fs::path& f) { return impostazioni_from_json(read_file(f)).value().listino.iva == 10; }},
        {"clienti.json",
         clienti_to_json({Cliente{1, "Bar Rosa", "Via Po 3", "", "", "", ""}, Cliente{2, "Zeta", "", "", "", "", ""}})
             .value(),
         "la rubrica dei clienti parte vuota",
         [](AppState& s) {
             s.customer_form = Cliente{0, "Ferramenta Gialli", "", "", "", "", ""};
             return save_customer_form(s);
         },
         [](const fs::path& f) { return clienti_from_json(read_file(f)).value().at(0).nome == "Ferramenta Gialli"; }},
        {"invii.json", send_memory_text(sends), "le date di invio e le stampanti scelte ripartono da zero",
         [](AppState& s) {
             set_follow_up_days(s, 9);
             return !s.status || !s.status->is_error;
         },
         [](const fs::path& f) { return read_send_memory(f.parent_path()).giorni_sollecito == 9; }},
    };
}

fs::path data_of(const Shop& shop) {
    return shop.tmp / "prog" / "TAVOLINEX_DATI";
}

TEST(DataFiles, ADamagedFileIsSaidAtStartAndPutAsideBeforeTheFirstSave) {
    for (const Kind& k : kinds()) {
        for (const bool huge : {false, true}) {
            SCOPED_TRACE(std::string(k.file) + (huge ? ", 64 GiB" : ", one byte"));
            Shop shop;
            const fs::path data = data_of(shop), file = data / k.file;
            const fs::path aside = data / (fs::path(k.file).stem().string() + "_danneggiato.json");
            const std::string bad = damaged(k.good);
            write_file(file, bad);
            if (huge) fs::resize_file(file, k64GiB);  // sparse: nothing but its size is real

            AppState s = shop.start();
            ASSERT_TRUE(s.status && s.status->is_error) << "the start says nothing of the damaged file";
            EXPECT_NE(s.status->text.find(std::string(k.file) + " è danneggiato ("), std::string::npos)
                << s.status->text;
            EXPECT_NE(s.status->text.find(k.start_says), std::string::npos) << s.status->text;
            EXPECT_EQ(fs::file_size(file), huge ? k64GiB : bad.size()) << "the start changed the file";
            EXPECT_FALSE(fs::exists(aside));

            ASSERT_TRUE(k.save(s)) << (s.status ? s.status->text : "");
            EXPECT_NE(s.status->text.find("è stato messo da parte come " + aside.string() + "."), std::string::npos)
                << s.status->text;
            EXPECT_EQ(fs::file_size(aside), huge ? k64GiB : bad.size());
            if (!huge) {
                EXPECT_EQ(read_file(aside), bad);
            }
            EXPECT_TRUE(k.saved(file));

            // Damaged once more: the next copy goes beside the first, which stays as it was.
            write_file(file, damaged(k.good));
            AppState again = shop.start();
            ASSERT_TRUE(k.save(again));
            EXPECT_EQ(read_file(data / (fs::path(k.file).stem().string() + "_danneggiato_2.json")), bad);
            if (!huge) {
                EXPECT_EQ(read_file(aside), bad);
            }
            EXPECT_TRUE(k.saved(file));
        }
    }
}

TEST(DataFiles, AFileThatCannotBeReadIsNeitherPutAsideNorReplaced) {
    // A folder under the file's name: as good as a disk error or no permission for the test,
    // which runs as root.
    for (const Kind& k : kinds()) {
        SCOPED_TRACE(k.file);
        Shop shop;
        const fs::path data = data_of(shop), file = data / k.file;
        write_file(file / "dentro.txt", "qualcosa");

        AppState s = shop.start();
        ASSERT_TRUE(s.status && s.status->is_error);
        EXPECT_NE(s.status->text.find("Non riesco a leggere " + std::string(k.file) + " (non e' un file normale)"),
                  std::string::npos)
            << s.status->text;
        EXPECT_NE(s.status->text.find(k.start_says), std::string::npos) << s.status->text;

        EXPECT_FALSE(k.save(s));
        EXPECT_NE(s.status->text.find("non riesco a salvare " + file.string() +
                                      " (il file che c'è non si legge: non e' un file normale"),
                  std::string::npos)
            << s.status->text;
        EXPECT_EQ(read_file(file / "dentro.txt"), "qualcosa");
        for (const auto& e : fs::directory_iterator(data))
            EXPECT_EQ(e.path().filename().string().find("danneggiato"), std::string::npos) << e.path();
    }
}

TEST(DataFiles, SixtyFourGigabyteFilesInTheDataFolderNeverStopTheStart) {
    // Every file the program reads from its data folder at start, as a sparse file of 64 GiB:
    // read whole, any of them would cost 64 GiB of memory.
    Shop shop;
    const fs::path data = data_of(shop);
    fs::create_directories(data / "preventivi");
    for (const char* name : {"impostazioni.json", "clienti.json", "invii.json", "produzione.json", "fili.json",
                             "preventivi/P001.json", "logo_ditta.png"}) {
        write_file(data / name, "{}");
        fs::resize_file(data / name, k64GiB);
    }
    ui_support::ScopedEnv host("HOSTNAME", "banco1");
    ui_support::ScopedEnv user("USER", "marta");
    for (const char* name : {"ripristino_banco1_marta.json", "cartelle_banco1.txt"}) {
        write_file(data / name, "0;ultima;/tmp\n");
        fs::resize_file(data / name, k64GiB);
    }

    AppState s = shop.start();
    ASSERT_TRUE(s.status && s.status->is_error);
    for (const char* name : {"impostazioni.json", "clienti.json", "invii.json"})
        EXPECT_NE(s.status->text.find(std::string(name) + " è danneggiato (e' piu' grande di "), std::string::npos)
            << name << ": " << s.status->text;
    EXPECT_NE(s.status->text.find("Il file di ripristino"), std::string::npos) << s.status->text;
    EXPECT_NE(s.production.store.load_problem.find("è danneggiato (e' piu' grande di 64 MB)"), std::string::npos)
        << s.production.store.load_problem;
    EXPECT_NE(s.thread_list.problem.find("danneggiato"), std::string::npos) << s.thread_list.problem;
    EXPECT_TRUE(s.store.quotes.empty());
    EXPECT_TRUE(s.store.customers.empty());
    EXPECT_EQ(s.store.settings.listino, starting_listino());
}

}  // namespace
}  // namespace tavolinex
