#pragma once
// A shop ready to invoice for the invoice screens' tests: its fiscal data saved, a customer
// with fiscal data and one without, and saved quotes of both.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "costing/calcolo.hpp"
#include "invoicing/invoicing_support.hpp"
#include "storage/archivio.hpp"
#include "storage/invoicing/invoice_store.hpp"
#include "ui/state/app_state.hpp"
#include "ui/ui_support.hpp"

namespace invoice_support {

using namespace tavolinex;

struct InvoicingShop {
    ui_support::Shop shop;
    AppState s = shop.start();
    std::uint64_t bar = 0;     // "Bar Sport" with its fiscal data
    std::uint64_t comune = 0;  // "Comune di Rovereto", none yet

    InvoicingShop() {
        EXPECT_TRUE(save_shop_fiscal_data(s.invoicing.store, invoicing_support::shop()).has_value());
        bar = upsert_customer(s.store, Cliente{0, "Bar Sport", "Corso Italia 5/B, Milano", "", "", "", ""}).value();
        comune = upsert_customer(s.store, Cliente{0, "Comune di Rovereto", "", "", "", "", ""}).value();
        EXPECT_TRUE(save_customer_fiscal_data(s.invoicing.store, invoicing_support::company(bar)).has_value());
    }

    // Saves a quote of the customer in that state; its number.
    std::string quote(std::uint64_t customer, QuoteState state = QuoteState::Accettato, std::uint32_t quantity = 30) {
        Preventivo q = invoicing_support::accepted_quote("", customer, 12000, quantity);
        q.listino = s.store.settings.listino;
        for (const Cliente& c : s.store.customers)
            if (c.id == customer) q.cliente = c;
        q.stato = state;
        q.data = "2027-01-02";
        EXPECT_TRUE(save_quote(s.store, q).has_value());
        return q.numero;
    }
};

// The quote's total in cents, as compute_quote priced it.
inline invoicing::Cents quote_total(const AppState& s, const std::string& numero) {
    const Preventivo* q = find_quote(s.store, numero);
    const QuoteCost c = compute_quote(q->righe, q->listino, q->avvio_ordine);
    return static_cast<invoicing::Cents>(std::llround(c.total * 100.0));
}

}  // namespace invoice_support
