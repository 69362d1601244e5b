// Undo and redo for the open quote.

#include "ui/commands/undo.hpp"

#include "ui/state/app_state.hpp"
#include "ui/state/quote_history.hpp"
#include "util/text.hpp"

namespace tavolinex {

namespace {

// Keeps the open quote's history as whole copies in `steps`, with `at` marking the copy last taken
// from the quote or put back into it. Noting an edit compares the quote with that copy, drops the
// redoable copies after it, appends a new one and trims the oldest by count and estimated bytes.
// Undo and redo move `at` and copy that step into the quote. A changed generation makes the next
// note start the history afresh.
std::size_t text_bytes(const std::string& t) {
    // Short texts live inside the string itself.
    return t.capacity() > 15 ? t.capacity() + 1 : 0;
}

std::size_t items_bytes(const std::vector<Voce>& items) {
    std::size_t n = items.capacity() * sizeof(Voce);
    for (const Voce& v : items) n += text_bytes(v.nome);
    return n;
}

std::size_t listino_bytes(const Listino& l) {
    return l.sconti.capacity() * sizeof(Fascia) + items_bytes(l.supplementi) + items_bytes(l.forfait);
}

std::size_t cliente_bytes(const Cliente& c) {
    return text_bytes(c.nome) + text_bytes(c.indirizzo) + text_bytes(c.piva_cf) + text_bytes(c.telefono) +
           text_bytes(c.email) + text_bytes(c.note);
}

std::size_t riga_bytes(const Riga& r) {
    std::size_t n = text_bytes(r.nome) + text_bytes(r.file) + text_bytes(r.punt_forfait) + text_bytes(r.descr_capo) +
                    text_bytes(r.note_colori);
    n += r.supplementi.capacity() * sizeof(std::string);
    for (const std::string& t : r.supplementi) n += text_bytes(t);
    n += r.fili.capacity() * sizeof(Filo);
    for (const Filo& f : r.fili) n += text_bytes(f.nome) + text_bytes(f.marca);
    return n;
}

void trim(QuoteHistory& h) {
    // The step at `at` is never dropped, so a quote larger than kUndoBytes still keeps its current
    // copy. The count allows one more than kUndoSteps because the current state takes a place
    // beside those that can be undone.
    while (h.steps.size() > 1 && (h.steps.size() > kUndoSteps + 1 || h.bytes > kUndoBytes) && h.at > 0) {
        // Sizes are measured on the stored copy both when adding and when dropping, not on the
        // live quote, whose strings may have other capacities; otherwise `bytes` would drift.
        h.bytes -= approximate_bytes(h.steps.front());
        h.steps.pop_front();
        --h.at;
    }
}

// A step's content with the open quote's identity, which undoing never changes.
Preventivo with_identity(Preventivo step, const Preventivo& current) {
    step.numero = current.numero;
    step.pdf = current.pdf;
    step.totale = current.totale;
    return step;
}

}  // namespace

std::size_t approximate_bytes(const Preventivo& q) {
    std::size_t n = sizeof(Preventivo) + text_bytes(q.numero) + text_bytes(q.data) + cliente_bytes(q.cliente) +
                    text_bytes(q.oggetto) + text_bytes(q.consegna) + text_bytes(q.note) + text_bytes(q.pdf) +
                    listino_bytes(q.listino);
    n += q.righe.capacity() * sizeof(Riga);
    for (const Riga& r : q.righe) n += riga_bytes(r);
    return n;
}

// An edit to a field that is not compared here adds no step of its own, so a new content field of
// the quote belongs in this list.
bool same_quote_content(const Preventivo& a, const Preventivo& b) {
    return a.data == b.data && a.cliente == b.cliente && a.oggetto == b.oggetto && a.righe == b.righe &&
           a.avvio_ordine == b.avvio_ordine && a.consegna == b.consegna && a.note == b.note && a.firma == b.firma &&
           a.stato == b.stato && a.listino == b.listino;
}

QuoteEdits quote_edits(AppState& s) {
    return {s.open_quote, s.quote_generation, s.history};
}

void note_quote_edits(QuoteEdits q, bool editing) {
    QuoteHistory& h = q.history;
    // Starting over happens even while a widget is held, so the state before the first edit is
    // there to go back to.
    if (h.generation != q.generation || h.steps.empty()) {
        h.steps.clear();
        h.steps.push_back(q.quote);
        h.at = 0;
        h.bytes = approximate_bytes(h.steps.back());
        h.generation = q.generation;
        return;
    }
    // After an undo or redo the quote equals the step at `at`, so the next call finds nothing new
    // and the redoable steps survive.
    if (editing || same_quote_content(h.steps[h.at], q.quote)) return;
    // A new edit: whatever was undone before it cannot be redone any more.
    while (h.steps.size() > h.at + 1) {
        h.bytes -= approximate_bytes(h.steps.back());
        h.steps.pop_back();
    }
    h.steps.push_back(q.quote);
    h.bytes += approximate_bytes(h.steps.back());
    // With 5 steps and `at` 2, steps 3 and 4 were dropped, the new one sits at index 3 and `at`
    // becomes 3.
    h.at = h.steps.size() - 1;
    ++h.serial;
    trim(h);
}

bool can_undo(const QuoteHistory& h, std::uint64_t generation) {
    return h.generation == generation && h.at > 0 && h.at < h.steps.size();
}

// Adding to `at` rather than subtracting from size() keeps an empty history from wrapping around.
bool can_redo(const QuoteHistory& h, std::uint64_t generation) {
    return h.generation == generation && h.at + 1 < h.steps.size();
}

void undo(QuoteEdits q) {
    // An edit made in this frame and not yet taken as a step becomes one first, so that redo
    // can bring it back.
    note_quote_edits(q, false);
    if (!can_undo(q.history, q.generation)) return;
    QuoteHistory& h = q.history;
    --h.at;
    q.quote = with_identity(h.steps[h.at], q.quote);
}

void redo(QuoteEdits q) {
    if (!can_redo(q.history, q.generation)) return;
    QuoteHistory& h = q.history;
    ++h.at;
    q.quote = with_identity(h.steps[h.at], q.quote);
}

void note_quote_edits(AppState& s, bool editing) {
    note_quote_edits(quote_edits(s), editing);
}

bool can_undo(const AppState& s) {
    return can_undo(s.history, s.quote_generation);
}

bool can_redo(const AppState& s) {
    return can_redo(s.history, s.quote_generation);
}

void undo(AppState& s) {
    undo(quote_edits(s));
}

void redo(AppState& s) {
    redo(quote_edits(s));
}

}  // namespace tavolinex
