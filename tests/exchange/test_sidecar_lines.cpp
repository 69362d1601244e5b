// The key lines of a sidecar as the incoming screen lists them: every key line in file order,
// under the same line rules as the import.

#include <gtest/gtest.h>

#include "exchange/scambio.hpp"

namespace tavolinex {
namespace {

TEST(SidecarKeyLines, EveryKeyLineInFileOrder) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<SidecarKeyLine> want;
    };
    const std::vector<Case> cases = {
        {"known, repeated and unknown keys alike, lower-cased",
         "Cliente = Bianchi\r\nQUANTITA=+24\nquantita=5\ncolore=rosso\n1: Madeira 1000 nero",
         {{"cliente", "Bianchi"}, {"quantita", "+24"}, {"quantita", "5"}, {"colore", "rosso"}}},
        {"colour notes only: no key line", "1: Madeira 1000 nero\ncolore 1=rosso\n=solo valore\n\n", {}},
        {"white space other than the blank inside a key; later equals signs stay in the value",
         "colore\t1=blu\nRICAMO = Logo = petto \n",
         {{"colore\t1", "blu"}, {"ricamo", "Logo = petto"}}},
        {"full Unicode lower-casing, and a last line without line end",
         "QUANTİTA=3\nÈ=sì",
         {{"quanti\u0307ta", "3"}, {"è", "sì"}}},
        {"an empty value is still a key line", "oggetto=", {{"oggetto", ""}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(sidecar_key_lines(c.text), c.want);
    }
}

}  // namespace
}  // namespace tavolinex
