/*
 * Pins down the JSON form of settings, price lists, quotes and client books in both directions.
 * Writing is compared with exact text, or with the path of the number it refuses; reading is
 * checked for starting values, accepted spellings and refusal messages; the last tests send
 * records through both. Writers and readers hand back std::expected, so a result is compared
 * directly with a record or an error, and is tested with ASSERT_TRUE before it is dereferenced.
 * Expected records start from a default-constructed one and set only what the text sets.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <expected>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "costing/listino.hpp"
#include "costing/preventivo.hpp"

namespace tavolinex {
namespace {

using namespace std::string_literals;

// Handed to the quote reader as the date for a text without a "data" key. A fixed day keeps the
// expected records independent of the clock.
constexpr const char* TODAY = "2025-03-07";

// The whole impostazioni.json of a first start.
constexpr std::string_view STARTING_SETTINGS = R"json({
  "listino": {
    "tariffa_1000": 1.5,
    "minimo_posizione": 7.5,
    "avvio_incornicio": 1.0,
    "costo_cambio": 0.1,
    "minimo_ordine": 25.0,
    "sconti": [
      {
        "da_pezzi": 10,
        "sconto": 5.0
      },
      {
        "da_pezzi": 25,
        "sconto": 10.0
      },
      {
        "da_pezzi": 50,
        "sconto": 15.0
      },
      {
        "da_pezzi": 100,
        "sconto": 20.0
      }
    ],
    "supplementi": [
      {
        "nome": "Cappello",
        "prezzo": 1.5
      },
      {
        "nome": "Tessuto difficile",
        "prezzo": 1.0
      },
      {
        "nome": "Posizione scomoda",
        "prezzo": 1.0
      },
      {
        "nome": "Filo speciale",
        "prezzo": 1.0
      },
      {
        "nome": "Applicazione",
        "prezzo": 3.0
      },
      {
        "nome": "Ricamo 3D (puff)",
        "prezzo": 3.0
      }
    ],
    "forfait": [
      {
        "nome": "Testo",
        "prezzo": 20.0
      },
      {
        "nome": "Logo medio",
        "prezzo": 35.0
      },
      {
        "nome": "Logo complesso",
        "prezzo": 60.0
      },
      {
        "nome": "Dorso",
        "prezzo": 90.0
      }
    ],
    "punt_tariffa_1000": 3.0,
    "punt_minimo": 20.0,
    "prezzo_modifica": 10.0,
    "punt_gratis_da": 0,
    "punti_ora": 20000.0,
    "costo_orario": 20.0,
    "filo_1000": 0.1,
    "stabilizzatore": 0.4,
    "min_cambio": 0.5,
    "min_incornicio": 2.0,
    "iva": 22.0
  },
  "ditta": {
    "nome": "Ricami Dolomiti di Marta Zanella",
    "righe": "Via Roma 12, 38122 Trento (TN) - tel. 0461 123456\nwww.ricamidolomiti.it - info@ricamidolomiti.it",
    "piede": "Ricami Dolomiti di Marta Zanella - P.IVA 01234567890"
  },
  "prefisso": "P",
  "cartella_pdf": "",
  "cartella_scambio": "",
  "usa_scambio": true,
  "intestazione": true,
  "validita_giorni": 30,
  "mostra_margine": true,
  "note_fisse": "Prezzi IVA esclusa salvo dove indicato. I tempi di consegna decorrono dall'approvazione della prova di ricamo."
})json";

// Every line of `text` indented by two more spaces after the first, as when nested one level.
std::string nested(std::string_view text) {
    // A line break inside a JSON string is written as an escape, so the real breaks found here are
    // only layout and the indenting cannot alter a value. The first line stays as it is because it
    // follows its key on the same line.
    std::string out;
    for (char c : text) {
        out += c;
        if (c == '\n') out += "  ";
    }
    return out;
}

// The text fixes key order, indentation and number form: fractional fields keep a decimal part
// even when whole, as in 20.0, while counts such as 10 have none. Changing a starting value, or
// the order in which the writer puts the fields, means changing STARTING_SETTINGS with it.
TEST(JsonWrite, StartingSettingsGiveTheFirstFile) {
    EXPECT_EQ(impostazioni_to_json(Impostazioni{}).value(), STARTING_SETTINGS);
    EXPECT_EQ(impostazioni_from_json(STARTING_SETTINGS), Impostazioni{});
}

TEST(JsonWrite, QuoteKeysInOrderWithNestedRecords) {
    Preventivo q;
    q.numero = "P001";
    q.data = "2025-03-07";
    q.cliente.id = 4;
    q.cliente.nome = "Bar \"Centrale\"";
    Riga r;
    r.nome = "logo";
    r.supplementi = {"Cappello"};
    // The braces follow the order of the record (nome, marca, rgb), while the text below has rgb
    // before marca.
    r.fili = {{"Rosso", "Madeira", {200, 16, 46}}};
    q.righe = {r};
    q.totale = 61.0;

    // The price list is taken from listino_to_json and not spelled out, so this test checks only
    // its place and its extra indentation; its keys and numbers are fixed by STARTING_SETTINGS.
    const std::string expected = R"({
  "numero": "P001",
  "data": "2025-03-07",
  "cliente": {
    "id": 4,
    "nome": "Bar \"Centrale\"",
    "indirizzo": "",
    "piva_cf": "",
    "telefono": "",
    "email": "",
    "note": ""
  },
  "oggetto": "",
  "righe": [
    {
      "nome": "logo",
      "file": "",
      "punti": 0,
      "colori": 1,
      "larghezza_mm": 0.0,
      "altezza_mm": 0.0,
      "quantita": 1,
      "posizioni": 1,
      "supplementi": [
        "Cappello"
      ],
      "punt_modo": "Forfait",
      "punt_forfait": "Logo medio",
      "punt_manuale": 0.0,
      "n_modifiche": 0,
      "punt_addebito": "VoceUnica",
      "punt_terzi": 0.0,
      "capi_forniti": false,
      "descr_capo": "",
      "prezzo_capo": 0.0,
      "costo_capo": 0.0,
      "note_colori": "",
      "fili": [
        {
          "nome": "Rosso",
          "rgb": [
            200,
            16,
            46
          ],
          "marca": "Madeira"
        }
      ],
      "fili_da_scheda": false
    }
  ],
  "avvio_ordine": 0.0,
  "consegna": "",
  "note": "",
  "firma": true,
  "stato": "Bozza",
  "listino": )" + nested(listino_to_json(Listino{}).value()) +
                                 R"(,
  "pdf": "",
  "totale": 61.0
})";
    EXPECT_EQ(preventivo_to_json(q).value(), expected);
    // An empty book is a list without line breaks, not an empty text.
    EXPECT_EQ(clienti_to_json({}).value(), "[]");
}

TEST(JsonWrite, NumbersJsonCannotHoldAreRefusedByTheirPath) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    Listino l;
    // Index 1 exists because the starting price list has four discount bands.
    l.sconti[1].sconto = -inf;
    l.iva = nan;  // later in writing order: the first one is named
    // A refused record gives no text at all, only the error, so the whole message can be compared.
    // That NaN is unequal to itself plays no part here.
    EXPECT_EQ(listino_to_json(l), std::unexpected(std::string("numero non valido in sconti[1].sconto")));

    Preventivo q;
    q.righe = {Riga{}, Riga{}};
    // The second of two lines is spoiled, so the index in the message has to come from the
    // position and cannot be a constant 0.
    q.righe[1].costo_capo = inf;
    EXPECT_EQ(preventivo_to_json(q), std::unexpected(std::string("numero non valido in righe[1].costo_capo")));
    // Lines are written before the price list, so this value must be finite again or it would
    // still be the one named.
    q.righe[1].costo_capo = 0;
    q.listino.punti_ora = nan;
    EXPECT_EQ(preventivo_to_json(q), std::unexpected(std::string("numero non valido in listino.punti_ora")));

    // The largest finite numbers are written as they are.
    q.listino.punti_ora = std::numeric_limits<double>::max();
    // The lowest value is max() with a minus sign, because min() of a floating-point type is the
    // smallest positive normal number.
    q.totale = -std::numeric_limits<double>::max();
    const auto text = preventivo_to_json(q);
    ASSERT_TRUE(text.has_value()) << text.error();
    // The text carries its own "data" key, so TODAY must not replace the date of q.
    EXPECT_EQ(preventivo_from_json(*text, TODAY), q);
}

TEST(JsonRead, EmptyObjectGivesStartingRecords) {
    EXPECT_EQ(impostazioni_from_json("{}"), Impostazioni{});
    EXPECT_EQ(listino_from_json("{}"), Listino{});
    // White space around the outer value is allowed.
    EXPECT_EQ(cliente_from_json(" {} "), Cliente{});

    Preventivo empty;
    // The date is the one field of an empty quote that does not come from a default-constructed
    // record.
    empty.data = TODAY;
    EXPECT_EQ(preventivo_from_json("{}", TODAY), empty);
    EXPECT_EQ(clienti_from_json("[]"), std::vector<Cliente>{});
}

TEST(JsonRead, MissingKeysTakeStartValuesOneByOne) {
    Impostazioni settings;
    settings.listino.tariffa_1000 = 2.0;
    // A list present in the text replaces the starting one even when it is empty; only an absent
    // key brings the four starting bands back.
    settings.listino.sconti.clear();
    // The text writes 22 without a decimal part: fractional fields take integers too, while count
    // fields refuse 5.0.
    settings.listino.iva = 22.0;
    settings.ditta.nome = "Ricamificio";
    // Zero is a given value and must not be mistaken for an absent key, which would give 30.
    settings.validita_giorni = 0;
    // Unknown keys, also nested, are read past.
    EXPECT_EQ(impostazioni_from_json(R"({"listino": {"tariffa_1000": 2.0, "sconti": [], "iva": 22,
                                          "nuovo": {"x": [1, {"y": null}]}},
                                         "ditta": {"nome": "Ricamificio"}, "validita_giorni": 0,
                                         "tema": "scuro"})"),
              settings);

    Preventivo q;
    // A date in the text wins over TODAY.
    q.data = "2024-12-01";
    q.cliente.nome = "Rossi";
    Riga line;
    line.punti = 12000;
    // An empty object inside the list is a whole line made of starting values, not an element to
    // drop.
    q.righe = {line, Riga{}};
    // One price in the text leaves one price, since lists are replaced as a whole and not merged
    // with the four starting entries.
    q.listino.forfait = {{"Testo", 20.0}};
    EXPECT_EQ(preventivo_from_json(R"({"data": "2024-12-01", "cliente": {"nome": "Rossi"},
                                       "righe": [{"punti": 12000}, {}],
                                       "listino": {"forfait": [{"nome": "Testo", "prezzo": 20}]}})",
                                   TODAY),
              q);
}

TEST(JsonRead, AcceptedValueForms) {
    struct Case {
        std::string_view json;
        std::function<void(Preventivo&)> expect;
    };
    // Each text is paired with the change it should make to a starting quote. An enumeration may
    // be its name, or an object with that name as the only key and null as the value. A count
    // takes -0 as 0 and goes up to 4294967295. Keys may come in an order other than the writer's,
    // and a leading byte order mark is skipped. The two escapes at the end of the last note are a
    // surrogate pair that must join into one character.
    const Case cases[] = {
        {R"({"stato": "Accettato"})", [](Preventivo& q) { q.stato = QuoteState::Accettato; }},
        {R"({"stato": {"Rifiutato": null}})", [](Preventivo& q) { q.stato = QuoteState::Rifiutato; }},
        {R"({"righe": [{"punt_modo": {"APunti": null}, "punt_addebito": "Ripartita"}]})",
         [](Preventivo& q) {
             q.righe.resize(1);
             q.righe[0].punt_modo = DigitizingMode::APunti;
             q.righe[0].punt_addebito = DigitizingCharge::Ripartita;
         }},
        {R"({"righe": [{"quantita": 4294967295, "punti": -0, "punt_manuale": 7}]})",
         [](Preventivo& q) {
             q.righe.resize(1);
             q.righe[0].quantita = 4294967295u;
             q.righe[0].punti = 0;
             q.righe[0].punt_manuale = 7.0;
         }},
        {R"({"righe": [{"fili": [{"marca": "", "rgb": [0, 128, 255], "nome": "Blu"}]}]})",
         [](Preventivo& q) {
             q.righe = {Riga{}}, q.righe[0].fili = {{"Blu", "", {0, 128, 255}}};
         }},
        {R"({"cliente": {"id": 18446744073709551615}, "totale": 1e300, "avvio_ordine": -2.5E-3})",
         [](Preventivo& q) {
             // Above 2^53 a double no longer holds every integer, so this id survives only if it
             // is read as an integer throughout.
             q.cliente.id = std::numeric_limits<std::uint64_t>::max();
             q.totale = 1e300;
             q.avvio_ordine = -2.5e-3;
         }},
        {"\xEF\xBB\xBF{\"note\": \"\\u00e8 \\ud83e\\uddf5\"}", [](Preventivo& q) { q.note = "è 🧵"; }},
    };
    for (const auto& c : cases) {
        Preventivo expected;
        // None of the texts above has a "data" key, so the reader fills in TODAY.
        expected.data = TODAY;
        c.expect(expected);
        EXPECT_EQ(preventivo_from_json(c.json, TODAY), expected) << c.json;
    }
}

// Selects the reader for a table row; the three return different record types, so a row cannot
// simply hold a pointer to its function.
enum class Reader { Settings, Quote, Book };

// Turns each reader's result into plain text so that one check serves all three. An accepted text
// gives a phrase that contains none of the expected messages, so its row fails and says why.
template <class T>
std::string error_of(const std::expected<T, std::string>& r) {
    return r ? std::string("(letto senza errori)") : r.error();
}

// Messages name the key and, in brackets, the record around it: an absent sconto in the first band
// is reported in listino.sconti[0]. An element without a key of its own, such as the 5 put into
// sconti, is named by its whole path.
TEST(JsonRead, FailuresNameTheField) {
    struct Case {
        Reader reader;
        std::string_view json;
        std::string_view message;
    };
    // The common ending of the message for 32-bit counts; the rows that use it leave the field
    // name unchecked.
    constexpr std::string_view count = "atteso un numero intero da 0 a 4294967295";
    const Case cases[] = {
        // Bands, items and threads need every key.
        {Reader::Settings, R"({"listino": {"sconti": [{"da_pezzi": 10}]}})",
         "campo 'sconto' mancante (in listino.sconti[0])"},
        {Reader::Settings, R"({"listino": {"forfait": [{"prezzo": 1.0}]}})", "campo 'nome' mancante"},
        {Reader::Quote, R"({"righe": [{}, {"fili": [{"nome": "Rosso", "marca": ""}]}]})",
         "campo 'rgb' mancante (in righe[1].fili[0])"},
        // Counts.
        {Reader::Settings, R"({"listino": {"punt_gratis_da": 2.5}})", count},
        {Reader::Settings, R"({"listino": {"punt_gratis_da": -1}})", count},
        {Reader::Settings, R"({"validita_giorni": 4294967296})", count},
        {Reader::Settings, R"({"validita_giorni": 5.0})", count},
        {Reader::Settings, R"({"validita_giorni": 1e3})", count},
        {Reader::Settings, R"({"validita_giorni": "30"})", count},
        {Reader::Quote, R"({"righe": [{"quantita": -0.0}]})", count},
        {Reader::Quote, R"({"cliente": {"id": -1}})",
         "campo 'id': atteso un numero intero da 0 a 18446744073709551615"},
        {Reader::Quote, R"({"cliente": {"id": 18446744073709551616}})", "campo 'id': atteso un numero intero"},
        {Reader::Quote, R"({"cliente": {"id": 1.0}})", "campo 'id': atteso un numero intero"},
        // Other types.
        {Reader::Settings, R"({"listino": {"iva": "22"}})", "campo 'iva': atteso un numero"},
        {Reader::Settings, R"({"listino": {"iva": null}})", "campo 'iva': atteso un numero"},
        {Reader::Settings, R"({"prefisso": null})", "campo 'prefisso': atteso un testo"},
        {Reader::Settings, R"({"usa_scambio": 1})", "campo 'usa_scambio': atteso true o false"},
        {Reader::Settings, R"({"listino": {"supplementi": {}}})", "campo 'supplementi': attesa una lista"},
        {Reader::Settings, R"({"listino": []})", "campo 'listino': atteso un oggetto"},
        {Reader::Settings, R"({"listino": {"sconti": [5]}})", "campo 'listino.sconti[0]': atteso un oggetto"},
        {Reader::Quote, R"({"data": 20250307})", "campo 'data': atteso un testo"},
        {Reader::Quote, R"({"righe": [{"supplementi": ["Cappello", 3]}]})", "campo 'supplementi'"},
        {Reader::Quote, R"({"listino": {"forfait": [{"nome": 1, "prezzo": 2}]}})", "campo 'nome': atteso un testo"},
        // Thread colours.
        {Reader::Quote, R"({"righe": [{"fili": [{"nome": "", "marca": "", "rgb": [255, 0]}]}]})",
         "campo 'rgb': attesi tre numeri interi da 0 a 255"},
        {Reader::Quote, R"({"righe": [{"fili": [{"nome": "", "marca": "", "rgb": [0, 0, 0, 0]}]}]})", "'rgb'"},
        {Reader::Quote, R"({"righe": [{"fili": [{"nome": "", "marca": "", "rgb": [256, 0, 0]}]}]})", "'rgb'"},
        {Reader::Quote, R"({"righe": [{"fili": [{"nome": "", "marca": "", "rgb": [-1, 0, 0]}]}]})", "'rgb'"},
        {Reader::Quote, R"({"righe": [{"fili": [{"nome": "", "marca": "", "rgb": [1.0, 0, 0]}]}]})", "'rgb'"},
        {Reader::Quote, R"({"righe": [{"fili": [{"nome": "", "marca": "", "rgb": "#ff0000"}]}]})", "'rgb'"},
        // Enumerations.
        {Reader::Quote, R"({"stato": "bozza"})", "campo 'stato': atteso uno tra Bozza, Inviato, Accettato, Rifiutato"},
        {Reader::Quote, R"({"stato": null})", "campo 'stato'"},
        {Reader::Quote, R"({"stato": {"Bozza": 1}})", "campo 'stato'"},
        {Reader::Quote, R"({"stato": {"Bozza": null, "Inviato": null}})", "campo 'stato'"},
        {Reader::Quote, R"({"stato": ["Bozza"]})", "campo 'stato'"},
        {Reader::Quote, R"({"righe": [{"punt_modo": "Punti"}]})", "campo 'punt_modo': atteso uno tra Nessuna"},
        {Reader::Quote, R"({"righe": [{"punt_addebito": {"voceunica": null}}]})", "campo 'punt_addebito'"},
        // Repeated keys, at any depth, also where the key itself is unknown.
        {Reader::Settings, R"({"prefisso": "P", "prefisso": "Q"})", "campo 'prefisso' ripetuto"},
        {Reader::Settings, R"({"listino": {"sconti": [{"da_pezzi": 1, "sconto": 2, "sconto": 2}]}})",
         "campo 'sconto' ripetuto"},
        {Reader::Quote, R"({"extra": [{"a": 1}, {"b": {"a": 1, "a": 1}}]})", "campo 'a' ripetuto"},
        // Wrong outer shape and text that is no JSON.
        {Reader::Settings, "[]", "il testo JSON non contiene un oggetto"},
        {Reader::Book, "{}", "il testo JSON non contiene una lista di clienti"},
        {Reader::Book, R"([{"id": 1}, {"id": "2"}])",
         "campo 'id': atteso un numero intero da 0 a 18446744073709551615 (in [1])"},
        {Reader::Book, "[1]", "campo '[0]': atteso un oggetto"},
        {Reader::Settings, "", "JSON non valido alla riga 1, colonna 1"},
        {Reader::Settings, "{\n  \"iva\": 22,\n}", "JSON non valido alla riga 3, colonna 1"},
        {Reader::Settings, "{} {}", "JSON non valido"},
        {Reader::Quote, R"({"totale": 1e400})", "JSON non valido: numero fuori dall'intervallo"},
        {Reader::Quote, "{\"note\": \"Citt\xE0\"}", "JSON non valido"},
        {Reader::Quote, R"({"note": "\ud800"})", "JSON non valido"},
    };
    for (const auto& c : cases) {
        std::string error;
        // There is no default branch, so compilers can warn about an unhandled Reader value; such
        // a row would leave the error empty and fail the check below.
        switch (c.reader) {
            case Reader::Settings:
                error = error_of(impostazioni_from_json(c.json));
                break;
            case Reader::Quote:
                error = error_of(preventivo_from_json(c.json, TODAY));
                break;
            case Reader::Book:
                error = error_of(clienti_from_json(c.json));
                break;
        }
        // The expected text needs only to occur somewhere in the message, so a row can give just
        // the part it is about, and a failure prints the whole.
        EXPECT_NE(error.find(c.message), std::string::npos) << c.json << "\n  gave: " << error;
    }
}

// A quote using every field, with texts that need escaping and floats that need all digits.
Preventivo awkward_quote() {
    Preventivo q;
    q.numero = "P 12/3";
    // The date is kept as free text: the reader must give it back without checking its form.
    q.data = "7 marzo";
    q.cliente = {std::numeric_limits<std::uint64_t>::max(),
                 "Caffè \"Roma\"",
                 "Via C:\\dati\\",
                 "IT0123",
                 "+39 0461",
                 "a@b.it",
                 "riga 1\nriga 2\ttab"};
    q.oggetto = "Ricamo 🧵 — «speciale»";
    // In binary this sum is 0.30000000000000004 and not 0.3, so a writer that rounds to fewer than
    // 17 digits loses it.
    q.avvio_ordine = 0.1 + 0.2;
    // The explicit length counts 3 + 1 + 6 characters; without it the string would end at the zero
    // byte.
    q.consegna = std::string("nul\0dentro", 10);
    // Among control characters JSON demands escapes only below 0x20, so 0x7f may stay as it is,
    // and so may the slash. The round-trip test looks for this form in the text.
    q.note = "\x01\x1f\x7f/";
    q.firma = false;
    q.stato = QuoteState::Rifiutato;
    q.listino.sconti.clear();
    // Two entries share a name but not a price: the list must keep both, in order, and cannot pass
    // through a map keyed by name.
    q.listino.supplementi = {{"Cappello", 1.5}, {"Cappello", 2.5}};
    q.listino.punt_gratis_da = std::numeric_limits<std::uint32_t>::max();
    q.listino.iva = 1e-7;
    q.pdf = "/home/Città/Preventivo_P001.pdf";
    q.totale = 123456789012.345;
    // One line per digitizing mode, so that each name is written and read back. APunti is paired
    // with the other charge, which brings in both VoceUnica and Ripartita.
    for (DigitizingMode m :
         {DigitizingMode::Nessuna, DigitizingMode::Forfait, DigitizingMode::APunti, DigitizingMode::Manuale}) {
        Riga r;
        r.nome = "r";
        r.punt_modo = m;
        r.punt_addebito = m == DigitizingMode::APunti ? DigitizingCharge::Ripartita : DigitizingCharge::VoceUnica;
        q.righe.push_back(r);
    }
    // The reference is taken only after the loop, because push_back may move the lines and leave
    // an earlier reference dangling.
    Riga& r = q.righe[0];
    r.file = "C:\\ricami\\logo.dst";
    r.punti = 4294967295u;
    r.colori = 0;
    r.larghezza_mm = 84.35000000000001;
    // -0.0 compares equal to 0.0, so comparing records cannot show a sign lost in reading;
    // comparing the texts of a first and a second writing can.
    r.altezza_mm = -0.0;
    r.quantita = 0;
    r.posizioni = 3;
    r.supplementi = {"Cappello", "", "Cappello"};
    r.punt_forfait = "";
    r.punt_manuale = 1e21;
    r.n_modifiche = 2;
    r.punt_terzi = 35.5;
    r.capi_forniti = true;
    r.descr_capo = "Polo piquet blu";
    r.prezzo_capo = 12.9;
    r.costo_capo = 6.45;
    r.note_colori = "1 rosso\r\n2 bianco";
    r.fili = {{"Rosso", "Madeira 1147", {255, 0, 128}}, {"", "", {0, 0, 0}}};
    r.fili_da_scheda = true;
    return q;
}

TEST(JsonRoundTrip, RecordsComeBackEqual) {
    const Preventivo q = awkward_quote();
    const std::string text = preventivo_to_json(q).value();
    // The text ends with the closing brace, without a final line break.
    EXPECT_EQ(text.back(), '}');
    EXPECT_NE(text.find("\"note\": \"\\u0001\\u001f\x7f/\""), std::string::npos);
    EXPECT_NE(text.find("Caffè \\\"Roma\\\""), std::string::npos);  // non-ASCII left as it is
    const auto back = preventivo_from_json(text, TODAY);
    ASSERT_TRUE(back.has_value()) << back.error();
    EXPECT_EQ(*back, q);
    // Writing the record again must give the same bytes, which also catches differences that ==
    // passes over, such as the sign of zero.
    EXPECT_EQ(preventivo_to_json(*back).value(), text);

    Impostazioni s;
    s.listino = q.listino;
    // The starting list has four prices, so getting an empty one back shows that [] is not taken
    // for an absent key.
    s.listino.forfait.clear();
    s.ditta = {"Ditta \\ \"x\"", "", "piede\n"};
    s.prefisso = "";
    s.cartella_pdf = "/tmp/pdf";
    s.usa_scambio = false;
    s.intestazione = false;
    s.validita_giorni = 4294967295u;
    s.mostra_margine = false;
    s.note_fisse = "";
    const std::string settings_text = impostazioni_to_json(s).value();
    EXPECT_NE(settings_text.find("\"forfait\": [],"), std::string::npos);
    EXPECT_EQ(impostazioni_from_json(settings_text), s);

    // A default client between two filled ones checks that an empty record keeps its place in the
    // book.
    const std::vector<Cliente> book{q.cliente, Cliente{}, {7, "Zeta", "", "", "", "", ""}};
    EXPECT_EQ(clienti_from_json(clienti_to_json(book).value()), book);
}

// The reader refuses bytes that are not UTF-8, as FailuresNameTheField shows, so the writer has to
// repair them for its own text to be readable. Such a record does not come back equal: the damaged
// bytes are U+FFFD from then on.
TEST(JsonRoundTrip, InvalidUtf8IsReplacedOnWriting) {
    Preventivo q;
    q.data = "2025-03-07";
    // 0xE0 opens a three-byte character whose other bytes never come; it becomes one replacement
    // character.
    q.cliente.nome = "Citt\xE0";
    q.righe = {Riga{}};
    // 0xFF and 0xFE occur nowhere in UTF-8, so each gets a replacement character of its own
    // instead of one for the pair.
    q.righe[0].file = "/ricami/\xFF\xFE.dst";
    const auto back = preventivo_from_json(preventivo_to_json(q).value(), TODAY);
    ASSERT_TRUE(back.has_value()) << back.error();
    EXPECT_EQ(back->cliente.nome, "Citt\uFFFD");
    EXPECT_EQ(back->righe[0].file, "/ricami/\uFFFD\uFFFD.dst");

    // A two-byte character cut after its first byte, at the very end of the text, where there is
    // no further byte to look at.
    const std::vector<Cliente> book{{1, "\xC3", "", "", "", "", ""}};
    const auto book_back = clienti_from_json(clienti_to_json(book).value());
    ASSERT_TRUE(book_back.has_value()) << book_back.error();
    EXPECT_EQ((*book_back)[0].nome, "\uFFFD");
}

}  // namespace
}  // namespace tavolinex
