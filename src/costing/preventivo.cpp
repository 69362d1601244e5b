/*
 * Builds quotes and quote lines in memory and gives the texts of their enumerations. The line
 * makers all start from new_line, which picks the flat price name from the quote's own price list,
 * and then fill in what they know. New quotes and reorders hold their own copy of the current
 * list, so later edits to that list do not reach them.
 */
#include "costing/preventivo.hpp"

#include <limits>

#include <fmt/format.h>

#include "util/dates.hpp"
#include "util/text.hpp"

namespace tavolinex {

std::string_view to_text(DigitizingMode m) {
    switch (m) {
        case DigitizingMode::Nessuna:
            return "Nessuna";
        case DigitizingMode::Forfait:
            return "Forfait";
        case DigitizingMode::APunti:
            return "APunti";
        case DigitizingMode::Manuale:
            return "Manuale";
    }
    // Reached only by a value outside the enumeration. With no default case, compilers can warn
    // when a new enumerator lacks a text.
    return "";
}

std::string_view to_text(DigitizingCharge c) {
    switch (c) {
        case DigitizingCharge::VoceUnica:
            return "VoceUnica";
        case DigitizingCharge::Ripartita:
            return "Ripartita";
    }
    return "";
}

std::string_view to_text(QuoteState s) {
    switch (s) {
        case QuoteState::Bozza:
            return "Bozza";
        case QuoteState::Inviato:
            return "Inviato";
        case QuoteState::Accettato:
            return "Accettato";
        case QuoteState::Rifiutato:
            return "Rifiutato";
    }
    return "";
}

Preventivo new_quote(const Listino& current, const std::string& today_iso) {
    Preventivo q;
    q.data = today_iso;
    q.listino = current;
    return q;
}

Riga new_line(const Listino& quote_listino) {
    Riga r;
    // The second flat price is the everyday choice ("Logo medio" in the starting list).
    r.punt_forfait = quote_listino.forfait.size() >= 2 ? quote_listino.forfait[1].nome : std::string();
    return r;
}

Riga new_manual_line(const Preventivo& q) {
    Riga r = new_line(q.listino);
    // q is only read, so the caller adds the line; a quote with three lines gives "Ricamo 4".
    r.nome = fmt::format("Ricamo {}", q.righe.size() + 1);
    return r;
}

Riga line_from_design(const Listino& quote_listino, const Design& d, const std::string& path, const std::string& name) {
    Riga r = new_line(quote_listino);
    r.nome = name;
    r.file = path;
    r.punti = d.stitches;
    // Colours are the changes plus the first one; a corrupt count must not wrap to zero.
    r.colori = d.colour_changes == std::numeric_limits<std::uint32_t>::max() ? d.colour_changes : d.colour_changes + 1;
    r.larghezza_mm = d.width_mm;
    r.altezza_mm = d.height_mm;
    r.note_colori = d.notes;
    r.fili = d.threads;
    r.fili_da_scheda = d.threads_from_sheet;
    return r;
}

// Copies everything first and then resets what belongs to the old order, so a field added to
// Preventivo carries over unless it is reset here.
Preventivo reorder_copy(const Preventivo& source, const Listino& current, const std::string& today_iso) {
    Preventivo q = source;
    q.numero.clear();
    q.data = today_iso;
    q.stato = QuoteState::Bozza;
    q.pdf.clear();
    q.listino = current;
    // Digitizing is paid once per design; a repeat order does not charge it again.
    for (auto& r : q.righe) {
        // The copied punt_forfait and punt_manuale stay as they were; only the mode is switched
        // off.
        r.punt_modo = DigitizingMode::Nessuna;
        r.n_modifiche = 0;
        r.punt_terzi = 0.0;
    }
    // Number and date come from source because q has already lost them. Reordering a reorder keeps
    // the earlier sentence after the new one.
    const std::string note =
        fmt::format("Riordino del preventivo {} del {}. {}", source.numero, iso_to_display(source.data), source.note);
    // Removes the space left at the end when the source has no note.
    q.note = std::string(trim(note));
    return q;
}

}  // namespace tavolinex
