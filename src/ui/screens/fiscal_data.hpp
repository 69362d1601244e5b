#pragma once
// The decisions of the fiscal data: the shop's section "Dati fiscali" on the settings screen,
// saved by its own button, and the customer card's "Dati per la fattura", saved with the card.
// Every field is checked as typed (the core's named checks); a field left empty shows its
// message once a save was tried. A save refused by a check writes nothing and keeps what was
// typed. The working state is FiscalForms (ui/state/fiscal_forms.hpp).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "invoicing/fiscal_data.hpp"
#include "ui/state/app_state.hpp"

namespace tavolinex {

// ---- What the shop typed elsewhere ---------------------------------------------------------

// An address written as text ("Via Roma 12, 38122 Trento (TN)", or the street and the town on
// lines of their own) in its parts; what it cannot tell stays empty (nazione stays "IT").
invoicing::Sede sede_from_address(std::string_view text);
// The first VAT number in a text: 11 digits after "P.IVA", "P. IVA" or "Partita IVA" (an "IT"
// before them dropped); empty when there is none.
std::string partita_iva_in(std::string_view text);

// What the checks and the files take: blanks around the texts dropped; the codes (P.IVA,
// codice fiscale, IBAN, codice destinatario, provincia, nazione) in capitals without blanks,
// an Italian P.IVA without its "IT".
invoicing::DatiNegozio normalised(invoicing::DatiNegozio d);
invoicing::DatiCliente normalised(invoicing::DatiCliente d);

// The message of a field ("CAP", "P.IVA", ... as the core names them) among the notes, or null.
const std::string* note_for(const std::vector<invoicing::Problema>& notes, std::string_view campo);

// ---- The shop's section --------------------------------------------------------------------

// The section shows the saved fiscal data. While they were never saved, its empty fields are
// filled from the settings' company header (its name, and the P.IVA and address in its lines),
// unless that is still the starting example.
void begin_shop_fiscal_edit(AppState& s);
// Starts the section the first time it is drawn.
void ensure_shop_fiscal_edit(AppState& s);
// The messages to show beside the section's fields now.
std::vector<invoicing::Problema> shop_fiscal_notes(const AppState& s);
// "Salva i dati fiscali": refused with the messages when a check fails (nothing written), else
// written into fatturazione.json. Returns whether it was written.
bool save_shop_fiscal_edit(AppState& s);
// Enabled while the data differ from what the section showed, or were never saved.
bool shop_fiscal_can_save(const AppState& s);
// The grey text in the empty folder field: the folder the XML and PDF files go to.
std::string fiscal_folder_hint(const AppState& s);
// "Esempio: 1/2025" with the pattern as typed; the pattern's own message when it is wrong.
std::string numbering_example(const AppState& s, std::uint32_t anno);

// ---- The customer card's part --------------------------------------------------------------

// The card shows another customer (or a new one): its part is filled from
// clienti_fiscali.json, or, for a customer without fiscal data, from the card (its address in
// parts, its P.IVA or codice fiscale).
void load_card_fiscal(AppState& s);
// Before the card is drawn: loads the part when the card's customer changed, and while the
// customer has no fiscal data keeps the parts the user did not touch following the card's
// address and P.IVA / C.F. as they are typed.
void follow_customer_card(AppState& s);
// The kind of customer: a public administration pays by split payment (on by default), nobody
// else; a foreign customer's codice destinatario is XXXXXXX.
void set_customer_kind(invoicing::DatiCliente& d, invoicing::TipoCliente tipo);
// The date of the dichiarazione d'intento as typed ("gg/mm/aaaa").
void set_declaration_date(FiscalForms& f, std::string text);
// The messages to show beside the part's fields now.
std::vector<invoicing::Problema> customer_fiscal_notes(const AppState& s);

enum class CardFiscalSave { Unchanged, Saved, Refused };
// After the book stored the card (a new customer took `new_id`, it had `old_id`): the part,
// when the user changed it, is checked and written by the customer's id. Refused with the
// message on the status line, keeping what was typed.
CardFiscalSave save_card_fiscal(AppState& s, std::uint64_t old_id, std::uint64_t new_id);

}  // namespace tavolinex
