#pragma once
// The screens drawn by the shell, one file each.

#include <cstddef>

#include "costing/calcolo.hpp"
#include "ui/screens/line_card.hpp"
#include "ui/screens/quote_screen.hpp"
#include "ui/state/app_state.hpp"

namespace tavolinex::gui {

// The quote editor: the body in the central panel and the summary in the right panel.
void draw_quote_body(AppState& s, const QuoteCost& cost);
void draw_quote_summary(AppState& s, const QuoteCost& cost);

// One line card of the quote body; its buttons write the line's index into `actions`.
void draw_line_card(AppState& s, std::size_t index, const LineCost& cost, LineActions& actions);

// The customer screen: the book (left panel) and the customer card (centre).
void draw_customer_list(AppState& s);
void draw_customer_card(AppState& s);

// The fiscal data: the settings screen's section with its own save, and the customer card's
// collapsing part, saved with the card.
void draw_shop_fiscal_data(AppState& s);
void draw_card_fiscal_data(AppState& s);
// The width of the card's label column, the same for its fields and its fiscal part.
float card_label_width();
// The archive screen.
void draw_archive(AppState& s);

// The price list and settings screen, and its save bar (bottom panel).
void draw_settings(AppState& s);
void draw_settings_bar(AppState& s);

// The production tab, the delivery question of an accepted quote (a floating window) and the
// machines' section of the settings screen.
void draw_production(AppState& s);
void draw_delivery_question(AppState& s);
void draw_machine_settings(AppState& s);

// The "Fatture" tab: the register and what is still to invoice, or the invoice being prepared
// (drawn by draw_invoice_editor) while there is one.
void draw_invoices(AppState& s);
void draw_invoice_editor(AppState& s);

// The incoming designs screen.
void draw_incoming(AppState& s);

// The first start's window asking for the shop's own company header.
void draw_welcome(AppState& s);

// The "Credits" content.
void draw_about(AppState& s);

// The "Fili..." window of a line, while open.
void draw_thread_window(AppState& s);

// The "Apri un ricamo" window while the browser is open.
struct Services;
void draw_sfoglia(AppState& s, const Services& services);

}  // namespace tavolinex::gui
