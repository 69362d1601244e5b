// The first start's decisions: reading a typed VAT number, the header the welcome window's
// fields make, and when the window is wanted.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ui/screens/welcome.hpp"
#include "ui/state/app_state.hpp"
#include "ui/ui_support.hpp"

namespace tavolinex {
namespace {

namespace fs = std::filesystem;
using testing_support::write_file;
using ui_support::Shop;

// An empty or blank field reads successfully as an empty string, since the number may be left out;
// a refusal is the error side of the result and carries the reason. The last digit is a check on
// the ten before it. For 0123456789 the digits in odd places add up to 20 and the doubled ones in
// even places, less 9 when above 9, to 23; 43 needs 7 more to reach a multiple of ten, so
// 01234567897 is read and 01234567890 refused.
TEST(PartitaIva, TypedNumbersAreReadOrRefusedWithTheReason) {
    struct Case {
        const char* typed;
        std::optional<std::string> read;  // nothing: refused
        const char* in_message = "";
    };
    const std::vector<Case> cases = {
        {"", ""},
        {"   ", ""},
        {"00159560366", "00159560366"},
        {"IT00159560366", "00159560366"},
        {" it 001 595 603 66 ", "00159560366"},
        {"01234567897", "01234567897"},
        // the starting example's number, whose last digit does not fit the others
        {"01234567890", std::nullopt, "La partita IVA 01234567890 non torna"},
        {"00159560367", std::nullopt, "non torna"},
        {"0015956036", std::nullopt, "11 cifre e \"0015956036\" non le ha"},
        {"001595603666", std::nullopt, "11 cifre"},
        {"0015956036A", std::nullopt, "11 cifre"},
        {"IT", std::nullopt, "11 cifre e \"IT\""},
        {"RSSMRA80A01H501U", std::nullopt, "11 cifre"},  // a tax code is not a VAT number
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const auto read = read_partita_iva(c.typed);
        // This has to be an ASSERT: the lines below read *c.read or read.error(), which exist only
        // when both sides agree. A failure here ends the whole test, so later rows are not tried.
        ASSERT_EQ(read.has_value(), c.read.has_value()) << (read ? *read : read.error());
        if (read)
            EXPECT_EQ(*read, *c.read);
        else
            EXPECT_NE(read.error().find(c.in_message), std::string::npos) << read.error();
    }
}

// Only the name is required. The footer is derived from the trimmed name and, when a number is
// given, the number as read, without its IT prefix and spaces.
TEST(WelcomeForm, TheFieldsMakeTheHeaderTheDocumentsPrint) {
    struct Case {
        const char* name;
        WelcomeForm form;
        Ditta made;
    };
    const std::vector<Case> cases = {
        {"all three",
         {"  Ricami Bianchi di Anna Bianchi ", "Via Verdi 3\n20121 Milano (MI)", "IT00159560366"},
         {"Ricami Bianchi di Anna Bianchi", "Via Verdi 3\n20121 Milano (MI)",
          "Ricami Bianchi di Anna Bianchi - P.IVA 00159560366"}},
        {"no number: the footer is the name", {"Ricami Bianchi", "", ""}, {"Ricami Bianchi", "", "Ricami Bianchi"}},
        {"blank lines around the address go, those inside stay; each line is trimmed",
         {"Ricami Bianchi", "\n  \nVia Verdi 3  \r\n\n  tel. 02 123456\n\n", ""},
         {"Ricami Bianchi", "Via Verdi 3\n\ntel. 02 123456", "Ricami Bianchi"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto made = ditta_from_welcome(c.form);
        ASSERT_TRUE(made) << made.error();
        EXPECT_EQ(*made, c.made);
        // A header made from the form must not count as the example one, the state in which the
        // window is offered at the start.
        EXPECT_FALSE(is_starting_ditta(*made));
    }

    // A name of spaces counts as missing even when the other fields are good. A number that fails
    // its check also stops the header from being made, so it never reaches the footer.
    const auto no_name = ditta_from_welcome({"   ", "Via Verdi 3", "00159560366"});
    ASSERT_FALSE(no_name);
    EXPECT_EQ(no_name.error(), "Scrivi il nome della ditta, oppure premi \"Più tardi\".");
    EXPECT_FALSE(ditta_from_welcome({"Ricami Bianchi", "", "01234567890"}));
}

TEST(WelcomeWanted, OnlyWhileTheHeaderIsTheExampleAndTheShopNeverPutItOff) {
    struct Case {
        const char* name;
        // The null pointer and "{}" are different starts: with the first no settings file is
        // written at all, with the second there is a readable file that holds no header.
        const char* settings;  // impostazioni.json before the start; nothing: a first start
        bool postponed;
        bool wanted;
    };
    // One changed field is enough to make the header the shop's own, and so are fields stored as
    // empty: only a header that is wholly the example's leaves the window wanted.
    const std::vector<Case> cases = {
        {"a first start", nullptr, false, true},
        {"an older folder still holding the example", "{}", false, true},
        {"put off with \"Più tardi\"", "{}", true, false},
        {"the shop's own name", R"({"ditta": {"nome": "Ricami Bianchi"}})", false, false},
        {"the example's name with another footer", R"({"ditta": {"piede": "Ricami Bianchi"}})", false, false},
        {"a header left empty on purpose", R"({"ditta": {"nome": "", "righe": "", "piede": ""}})", false, false},
        // The shop's header is in the damaged file, which the start names and the first save
        // puts aside.
        {"a damaged settings file", R"({"ditta": {"nome": "Ricami Bianchi", righe": ""}})", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own temporary folder, so no settings or marker pass from one to the
        // next. The shop is declared before the state because the state's clock function points
        // into shop.clock, which must outlive it.
        Shop shop;
        // This is the data folder inside the program folder that shop.start() loads, so both files
        // have to be written before that call.
        const fs::path data = shop.tmp / "prog" / "TAVOLINEX_DATI";
        if (c.settings) write_file(data / "impostazioni.json", c.settings);
        if (c.postponed) write_file(data / "benvenuto_rimandato.txt", "x");
        AppState s = shop.start();
        EXPECT_EQ(wants_welcome(s.store), c.wanted);
        offer_welcome(s);
        EXPECT_EQ(s.welcome.has_value(), c.wanted);
    }
}

}  // namespace
}  // namespace tavolinex
