// The quick quote reader against the complete one, on a large corpus of valid and damaged
// texts: the same record for every text, the same message for every refusal, and the quick
// reader taking every text the writer makes.

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "costing/json/json_read.hpp"
#include "costing/preventivo.hpp"
#include "support/temp_dir.hpp"

namespace tavolinex {
namespace {

namespace fs = std::filesystem;
using OJson = nlohmann::ordered_json;
// All three readers get this same date, because a text without "data" takes it and differing dates
// would show up as differing records.
const std::string kToday = "2025-03-07";

// Draws random quotes and spoils their text. Everything comes from one generator, so a seed
// repeats a run, but an extra draw or a changed order of draws alters all that follows. The
// standard leaves the algorithm of uniform_int_distribution open, so another standard library may
// give other texts from the same seed; checks on the results need wide bounds and not exact
// numbers.
class Corpus {
public:
    explicit Corpus(unsigned seed) : rng_(seed) {}

    // Gives 0 to n - 1. n must be at least 1, so callers rule out empty containers, or add 1 to a
    // size, before drawing.
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

    std::string text() {
        static const char* kTexts[] = {"", "Rossi", "Èrica Neri \"la sarta\"", "a\\b\nc\td", "€ 1.234,50",
                                       "日本語", "\x01\x1f", "P 12/3", "Logo medio", "Cappello"};
        // Here and in number() and count() the bound must match the number of entries in the
        // table; a larger one would read past its end.
        return kTexts[pick(10)];
    }
    double number() {
        // Every value must be finite: the writer refuses NaN and infinity, and value() on its
        // result would then throw.
        static const double kNumbers[] = {0, -0.0, 1, 1.5, -2.25, 1e-300, 1.7976931348623157e308, 22, 0.1, 123456789.125};
        return kNumbers[pick(10)];
    }
    std::uint32_t count() {
        static const std::uint32_t kCounts[] = {0, 1, 7, 255, 100000, 4294967295u};
        return kCounts[pick(6)];
    }

    Preventivo quote() {
        Preventivo q;
        q.numero = text();
        q.data = pick(2) ? "2024-03-05" : text();
        // One id in three is the largest 64-bit value, which a reader going through double would
        // spoil.
        q.cliente = {static_cast<std::uint64_t>(pick(3) == 0 ? 18446744073709551615ull : pick(500)), text(), text(),
                     text(), text(), text(), text()};
        q.oggetto = text();
        for (int i = pick(4); i > 0; --i) {
            Riga r;
            r.nome = text();
            r.file = text();
            r.punti = count();
            r.colori = count();
            r.larghezza_mm = number();
            r.altezza_mm = number();
            r.quantita = count();
            r.posizioni = count();
            for (int k = pick(3); k > 0; --k) r.supplementi.push_back(text());
            // The cast relies on the modes being numbered 0 to 3; the charge and the state below
            // are drawn in the same way, from two and four values.
            r.punt_modo = static_cast<DigitizingMode>(pick(4));
            r.punt_forfait = text();
            r.punt_manuale = number();
            r.n_modifiche = count();
            r.punt_addebito = static_cast<DigitizingCharge>(pick(2));
            r.punt_terzi = number();
            r.capi_forniti = pick(2);
            r.descr_capo = text();
            r.prezzo_capo = number();
            r.costo_capo = number();
            r.note_colori = text();
            for (int k = pick(3); k > 0; --k)
                r.fili.push_back({text(), text(), {static_cast<std::uint8_t>(pick(256)), 0, 255}});
            r.fili_da_scheda = pick(2);
            q.righe.push_back(std::move(r));
        }
        q.avvio_ordine = number();
        q.consegna = text();
        q.note = text();
        q.firma = pick(2);
        q.stato = static_cast<QuoteState>(pick(4));
        // About half of the quotes keep the starting price list; the others get new numbers and
        // zero to three bands, and may lose their forfait entries or gain a supplement.
        if (pick(2)) {
            q.listino.iva = number();
            q.listino.punt_gratis_da = count();
            q.listino.sconti.resize(static_cast<std::size_t>(pick(4)));
            if (pick(2)) q.listino.forfait.clear();
            if (pick(2)) q.listino.supplementi.push_back({text(), number()});
        }
        q.pdf = text();
        q.totale = number();
        return q;
    }

    // Any JSON value, small, sometimes nested.
    OJson value(int depth = 0) {
        // From depth 3 on only the first seven kinds are drawn, and none of these has children, so
        // the recursion ends: a container at depth 2 can hold only plain values and empty arrays.
        switch (pick(depth > 2 ? 7 : 9)) {
            case 0: return nullptr;
            case 1: return pick(2) == 1;
            case 2: return -1 - pick(1000);
            case 3: return static_cast<std::uint64_t>(pick(300));
            case 4: return 0.5 * pick(20);
            case 5: return text();
            case 6: return OJson::array();
            case 7: {
                OJson a = OJson::array();
                for (int i = pick(4); i > 0; --i) a.push_back(value(depth + 1));
                return a;
            }
            default: {
                OJson o = OJson::object();
                // Assigning through [] overwrites a key drawn twice, so an object built here has
                // no repeated keys.
                for (int i = pick(4); i > 0; --i) o[pick(2) ? "nome" : fmt::format("x{}", pick(5))] = value(depth + 1);
                return o;
            }
        }
    }

    // A random place in the tree: an object member or an array element.
    OJson* somewhere(OJson& root) {
        // Walks zero to four steps down and stops early at a plain value or an empty container.
        // The result can be the root itself or a value of any kind, which is why callers that add
        // or remove keys test is_object first. The pointer leads into the tree and is good only
        // until the container around it changes.
        OJson* at = &root;
        for (int steps = pick(5); steps > 0; --steps) {
            if (at->is_object() && !at->empty()) {
                auto it = at->begin();
                std::advance(it, pick(static_cast<int>(at->size())));
                at = &it.value();
            } else if (at->is_array() && !at->empty()) {
                at = &(*at)[static_cast<std::size_t>(pick(static_cast<int>(at->size())))];
            } else {
                break;
            }
        }
        return at;
    }

    // A damaged or unusual form of a valid text.
    std::string damaged(const std::string& valid) {
        // Branches that edit the tree end at the dump at the bottom; changes that a tree cannot
        // hold, such as the spelling of a number, are made in the text and returned at once. The
        // result may still be a valid quote, since some branches can find nothing to change or
        // touch only the layout.
        OJson tree = OJson::parse(valid);
        switch (pick(12)) {
            case 0: *somewhere(tree) = value(); break;  // another kind of value anywhere
            case 1: {  // a key taken away
                OJson* at = somewhere(tree);
                if (at->is_object() && !at->empty()) {
                    auto it = at->begin();
                    std::advance(it, pick(static_cast<int>(at->size())));
                    at->erase(it);
                }
                break;
            }
            case 2: {  // a key nobody knows, or a known key in the wrong record
                OJson* at = somewhere(tree);
                if (at->is_object()) (*at)[pick(2) ? "sconto" : "sconosciuto"] = value();
                break;
            }
            case 3: {  // an enumeration in its object form
                static const char* kEnums[] = {"stato", "punt_modo", "punt_addebito"};
                OJson* at = somewhere(tree);
                // A pair whose first part is a string makes nlohmann build an object, here
                // {"Bozza": null}. The name need not belong to the chosen key, nor the key to the
                // record, so refusals are exercised as well.
                if (at->is_object()) (*at)[kEnums[pick(3)]] = OJson{{pick(2) ? "Bozza" : "Forfait", nullptr}};
                break;
            }
            case 4: {  // numbers written another way
                static const char* kNumbers[] = {"-0", "5.0", "1e3", "-7", "256", "4294967296", "18446744073709551616",
                                                 "1e400", "-1e400", "0.0"};
                std::string text = tree.dump(pick(2) ? 2 : -1);
                std::size_t at = 0;
                // Passes over up to 29 numbers and settles on the next. Digits inside strings
                // count as well, so "P 12/3" offers 12 and 3.
                for (int skip = pick(30); skip >= 0; --skip) {
                    const std::size_t found = text.find_first_of("0123456789", at);
                    if (found == std::string::npos) break;
                    at = found;
                    if (skip > 0) at = text.find_first_not_of("0123456789.e+-", at);
                    if (at == std::string::npos) break;
                }
                if (at == std::string::npos) return text;
                // npos is the largest size_t, so min turns a number that runs to the end into the
                // length of the text.
                const std::size_t end = std::min(text.find_first_not_of("0123456789.e+-", at), text.size());
                return text.replace(at, end - at, kNumbers[pick(10)]);
            }
            case 5: {  // a key given twice, at any depth
                // The tree keeps one value per key, so a repeated key has to be put into the text.
                std::string text = tree.dump(pick(2) ? 2 : -1);
                std::size_t brace = 0;
                // Starts from the quote's own brace at 0 and moves on by one to twenty braces,
                // staying at the last when they run out.
                for (int skip = pick(20); skip >= 0; --skip) {
                    const std::size_t found = text.find('{', brace + 1);
                    if (found == std::string::npos) break;
                    brace = found;
                }
                static const char* kKeys[] = {"\"nome\": 1,", "\"numero\": \"x\",", "\"x1\": 0, \"x1\": 0,",
                                              "\"rgb\": [1, 2, 3],", "\"x\": {\"a\": 1, \"a\": 2},"};
                const std::string key = kKeys[pick(5)];
                // One insertion repeats a key only if the record already has it or the snippet
                // repeats one itself; a second insertion makes sure of it. The snippet's final
                // comma relies on another member following.
                text.insert(brace + 1, key);
                if (pick(2)) text.insert(brace + 1, key);
                return text;
            }
            case 6: {  // cut short
                const std::string text = tree.dump(2);
                // The + 1 lets the cut fall at the very end, so both the empty and the whole text
                // can come out.
                return text.substr(0, static_cast<std::size_t>(pick(static_cast<int>(text.size()) + 1)));
            }
            case 7: {  // bytes changed
                std::string text = tree.dump(2);
                // The literal has 13 characters and index 13 is its closing zero byte, so a NUL
                // can be written too. 0xff is never valid in UTF-8.
                for (int i = 1 + pick(3); i > 0 && !text.empty(); --i)
                    text[static_cast<std::size_t>(pick(static_cast<int>(text.size())))] =
                        "{}[]\",:0a\\\xff\xc3 "[pick(14)];
                return text;
            }
            case 8: return "\xEF\xBB\xBF" + tree.dump(2);            // a byte order mark
            // A line break after the value is still valid JSON; a second value is not.
            case 9: return tree.dump(2) + (pick(2) ? " {}" : "\n");  // something after the value
            case 10: {  // a thread colour of the wrong length or out of range
                static const OJson kColours[] = {OJson{1, 2}, OJson{1, 2, 256}, OJson{1, 2, 3, 4}, OJson::array()};
                // Works through the threads of every line, each with an even chance of a bad
                // colour; a quote without threads comes out unchanged.
                for (auto& line : tree["righe"])
                    for (auto& thread : line["fili"])
                        if (pick(2)) thread["rgb"] = kColours[pick(4)];
                break;
            }
            default: return tree.dump(-1);  // compact
        }
        return tree.dump(pick(2) ? 2 : -1);
    }

private:
    std::mt19937 rng_;
};

// Counts the texts compared, the records the complete reader accepted and those the quick one
// accepted.
struct Tally {
    int texts = 0, records = 0, quick = 0;
};

// The quick reader may decline a text, which is no failure; when it accepts, the complete reader
// must accept too and give an equal record. preventivo_from_json must match the complete reader
// either way, and comparing std::expected covers the message as well as the record. ASSERT leaves
// only this function, so a caller that wants to stop has to ask HasFatalFailure itself.
void expect_same(const std::string& text, Tally& tally) {
    const auto complete = jsonio::complete_preventivo(text, kToday);
    const auto quick = jsonio::quick_preventivo(text, kToday);
    const auto read = preventivo_from_json(text, kToday);
    ++tally.texts;
    tally.records += complete.has_value();
    tally.quick += quick.has_value();
    if (quick) {
        ASSERT_TRUE(complete.has_value()) << "quick reader took a text the complete one refuses (" << complete.error()
                                          << "):\n"
                                          << text;
        ASSERT_EQ(*quick, *complete) << text;
    }
    ASSERT_EQ(read, complete) << text;
}

TEST(QuickQuoteReader, GivesTheCompleteReadersRecordsAndMessages) {
    Corpus corpus(20250307);
    Tally valid, damaged;
    for (int i = 0; i < 1000; ++i) {
        const std::string text = preventivo_to_json(corpus.quote()).value();
        expect_same(text, valid);
        for (int k = 0; k < 12; ++k) expect_same(corpus.damaged(text), damaged);
        // Ends the test at the first quote with a mismatch, after its twelve damaged forms,
        // instead of repeating the failure for the remaining quotes.
        if (HasFatalFailure()) return;
    }
    // Everything the writer makes goes the quick way.
    EXPECT_EQ(valid.quick, valid.texts);
    // The damage is varied: some still read (some of those the quick way), most do not.
    EXPECT_GT(damaged.records, damaged.texts / 10);
    // With 12000 damaged texts the bounds come to more than 1200 and fewer than 10800 records, and
    // more than 600 of them read the quick way.
    EXPECT_LT(damaged.records, damaged.texts * 9 / 10);
    EXPECT_GT(damaged.quick, damaged.texts / 20);
    // The quick reader never accepts a text that the complete one refuses, so this asks for at
    // least one damaged text that only the complete reader takes.
    EXPECT_LT(damaged.quick, damaged.records);
}

TEST(QuickQuoteReader, AgreesOnHandPickedTexts) {
    const std::string cases[] = {
        "", "{}", "[]", "null", "{\"numero\": \"P1\"}", "{\"numero\": \"P1\", \"numero\": \"P2\"}",
        "{\"stato\": {\"Accettato\": null}}", "{\"stato\": {\"Accettato\": 1}}", "{\"stato\": \"accettato\"}",
        "{\"righe\": [{}]}", "{\"righe\": [{\"fili\": [{\"nome\": \"a\", \"rgb\": [1, 2, 3]}]}]}",
        "{\"righe\": [{\"fili\": [{\"nome\": \"a\", \"rgb\": [1, 2, 3], \"marca\": \"m\"}]}]}",
        "{\"righe\": [{\"fili\": [{\"nome\": \"a\", \"rgb\": [1, 2], \"marca\": \"m\"}]}]}",
        "{\"righe\": [{\"punti\": -0, \"quantita\": 5.0}]}", "{\"righe\": [{\"punti\": -0}]}",
        "{\"listino\": {\"sconti\": [{\"da_pezzi\": 1}]}}", "{\"listino\": {\"sconti\": []}, \"listino\": {}}",
        "{\"listino\": {\"sconti\": [{\"da_pezzi\": 1, \"sconto\": 2}]}}", "{\"cliente\": null}",
        "{\"cliente\": {\"id\": 18446744073709551615}}", "{\"cliente\": {\"id\": 18446744073709551616}}",
        "{\"totale\": 1e400}", "{\"totale\": -5}", "{\"x\": [[[{\"a\": 1, \"a\": 2}]]]}",
        "{\"x\": [[[{\"a\": 1, \"b\": 2}]]], \"x\": 1}", "{\"x\": 1, \"y\": 1, \"x\": 1}", "{\"numero\": \"\\ud800\"}",
        "{\"numero\": \"\xc3\x28\"}", "{\"firma\": 0}", "{\"righe\": {}}", "{\"righe\": [[]]}", "{\"righe\": [1]}",
        "{\"righe\": [{\"supplementi\": [\"a\", 1]}]}", "{\"righe\": [{\"supplementi\": [\"a\", \"b\"]}]}",
        "{\"data\": \"2024-01-01\"} x", " \n{\"oggetto\": \"é\"}\n ",
    };
    // Only agreement counts here: the table does not say which texts should be accepted, and the
    // tally is not looked at.
    Tally tally;
    for (const auto& text : cases) expect_same(text, tally);
}

TEST(QuickQuoteReader, AgreesOnTheFuzzCorpus) {
    // The texts are taken from the folder "json" next to the path in the macro. If it does not
    // exist, directory_iterator throws and the test fails.
    const fs::path folder = fs::path(TAVOLINEX_FUZZ_CORPUS).parent_path() / "json";
    Tally tally;
    for (const auto& e : fs::directory_iterator(folder)) expect_same(testing_support::read_file(e.path()), tally);
    // Keeps the test from passing on an empty or nearly empty folder, where the loop would compare
    // little or nothing.
    EXPECT_GT(tally.texts, 100);
}

}  // namespace
}  // namespace tavolinex
