/*
 * Checks how new quotes and lines are made and how an old quote is copied for a reorder. Each test
 * builds the complete expected record and compares it as a whole, so a field that is changed
 * without being named in the test also fails. Prices come in as a Listino and the date as a text,
 * which keeps the results independent of the clock.
 */
#include "costing/preventivo.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace tavolinex {
namespace {

// Start values except for the flat prices, the part of the list that decides a new line's
// punt_forfait.
Listino with_forfait(std::vector<Voce> forfait) {
    Listino l;
    l.forfait = std::move(forfait);
    return l;
}

TEST(PreventivoNew, QuoteTakesTodayAndTheCurrentPrices) {
    Listino current;
    // Set apart from the starting prices, so that a quote built on a default Listino would not
    // pass.
    current.tariffa_1000 = 2.25;
    current.sconti.clear();
    const Preventivo q = new_quote(current, "2025-03-07");

    Preventivo expected;
    expected.data = "2025-03-07";
    expected.listino = current;
    EXPECT_EQ(q, expected);
}

TEST(PreventivoNew, LineNamesTheSecondFlatPrice) {
    struct Case {
        std::vector<Voce> forfait;
        std::string expected;
    };
    // The second entry is taken by its position, not by its name. With fewer than two entries the
    // name stays empty; the single "Testo" is not used instead.
    const Case cases[] = {
        {{}, ""},
        {{{"Testo", 20.0}}, ""},
        {{{"Testo", 20.0}, {"Scritta", 25.0}}, "Scritta"},
        {Listino{}.forfait, "Logo medio"},
    };
    for (const auto& c : cases) {
        const Riga r = new_line(with_forfait(c.forfait));
        Riga expected;
        expected.punt_forfait = c.expected;
        EXPECT_EQ(r, expected) << c.expected;
    }
}

TEST(PreventivoNew, ManualLineIsNumberedAfterAdding) {
    Preventivo q = new_quote(with_forfait({{"A", 1.0}, {"B", 2.0}}), "2025-03-07");
    for (const char* expected : {"Ricamo 1", "Ricamo 2", "Ricamo 3"}) {
        // The number follows from the lines already in the quote, and the push_back below is what
        // makes the next call give the next number.
        const Riga r = new_manual_line(q);
        EXPECT_EQ(r.nome, expected);
        EXPECT_EQ(r.punt_forfait, "B");
        q.righe.push_back(r);
    }
}

TEST(PreventivoNew, LineFromDesignTakesTheDesignsFigures) {
    Design d;
    d.format = "DST";
    d.notes = "Rosso sul petto";
    d.threads = {{"Rosso", "Madeira 1147", {200, 16, 46}}, {"Bianco", "", {255, 255, 255}}};
    d.width_mm = 84.5;
    d.height_mm = 40.25;
    d.stitches = 12345;
    d.jumps = 17;
    d.colour_changes = 1;
    d.threads_from_sheet = true;

    Riga expected;
    expected.nome = "logo";
    expected.file = "/scambio/logo.dst";
    expected.punti = 12345;
    // One colour change means two colours: the count is the changes plus one. The format and the
    // jumps of the design have no place in the line.
    expected.colori = 2;
    expected.larghezza_mm = 84.5;
    expected.altezza_mm = 40.25;
    expected.note_colori = "Rosso sul petto";
    expected.fili = d.threads;
    expected.fili_da_scheda = true;
    expected.punt_forfait = "";
    EXPECT_EQ(line_from_design(with_forfait({}), d, "/scambio/logo.dst", "logo"), expected);

    // A damaged count of colour changes must not wrap the colours round to zero.
    d.colour_changes = std::numeric_limits<std::uint32_t>::max();
    EXPECT_EQ(line_from_design(Listino{}, d, "x", "x").colori, std::numeric_limits<std::uint32_t>::max());
}

// Fields are mostly set away from their start values, so that the reorder test can tell a value
// carried over from one that was reset.
Preventivo archived_quote() {
    Preventivo q;
    q.numero = "P007";
    q.data = "2024-03-05";
    q.cliente = {3, "Bar Centrale", "Via Po 1", "IT0123", "0461 1", "bar@example.it", "paga a 30 giorni"};
    q.oggetto = "12 polo";
    q.avvio_ordine = 15.0;
    q.consegna = "10 giorni";
    q.note = "urgente";
    q.firma = false;
    q.stato = QuoteState::Accettato;
    q.listino.tariffa_1000 = 9.0;
    q.pdf = "/dati/PDF/Preventivo_P007.pdf";
    q.totale = 321.5;
    Riga a;
    a.nome = "logo";
    a.punti = 9000;
    a.punt_modo = DigitizingMode::APunti;
    a.n_modifiche = 2;
    a.punt_terzi = 40.0;
    a.punt_manuale = 12.0;
    a.supplementi = {"Cappello"};
    // Copied from a, so both lines carry changes and outside digitizing costs that the reorder has
    // to clear.
    Riga b = a;
    b.nome = "scritta";
    b.punt_modo = DigitizingMode::Manuale;
    q.righe = {a, b};
    return q;
}

TEST(PreventivoReorder, ZeroesDigitizingAndTakesCurrentPrices) {
    const Preventivo source = archived_quote();
    Listino current;
    current.iva = 21.0;
    const Preventivo copy = reorder_copy(source, current, "2025-06-30");

    // Starting from the source means that what is not overwritten below must be carried over,
    // including the client, the delivery text, the old total of 321.5 and each line's
    // punt_manuale.
    Preventivo expected = source;
    expected.numero = "";
    expected.data = "2025-06-30";
    expected.stato = QuoteState::Bozza;
    expected.pdf = "";
    expected.listino = current;
    expected.note = "Riordino del preventivo P007 del 05/03/2024. urgente";
    for (auto& r : expected.righe) {
        r.punt_modo = DigitizingMode::Nessuna;
        r.n_modifiche = 0;
        r.punt_terzi = 0.0;
    }
    EXPECT_EQ(copy, expected);
}

TEST(PreventivoReorder, NoteIsTrimmedAroundOnly) {
    struct Case {
        std::string numero, data, note, expected;
    };
    // The note is joined to the sentence with one space and the result is trimmed at its ends. Two
    // leading blanks therefore become three after the full stop, and a blank note leaves none. A
    // date not in year-month-day form is shown as it is, and an empty number leaves two spaces in
    // a row.
    const Case cases[] = {
        {"P007", "2024-03-05", "", "Riordino del preventivo P007 del 05/03/2024."},
        {"P007", "2024-03-05", " \n\t", "Riordino del preventivo P007 del 05/03/2024."},
        {"P007", "2024-03-05", "  a  b \n", "Riordino del preventivo P007 del 05/03/2024.   a  b"},
        {"", "7 marzo", "", "Riordino del preventivo  del 7 marzo."},
    };
    for (const auto& c : cases) {
        Preventivo q;
        q.numero = c.numero;
        q.data = c.data;
        q.note = c.note;
        EXPECT_EQ(reorder_copy(q, Listino{}, "2025-01-01").note, c.expected) << c.note;
    }
}

}  // namespace
}  // namespace tavolinex
