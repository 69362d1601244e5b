#pragma once
// Pricing a quote: one pure calculation from the lines and the quote's own price list,
// plus the texts that present its results on screen and on paper.

#include <cstdint>
#include <string>
#include <vector>

#include "costing/preventivo.hpp"

namespace tavolinex {

struct LineCost {
    double discount_pct = 0;
    double rate_per_1000 = 0;
    double base_per_position = 0;
    double supplements_per_position = 0;
    double price_per_position = 0;
    double price_per_piece = 0;
    double embroidery_total = 0;
    double digitizing = 0;
    double garments_price = 0;
    double machine_minutes = 0;
    double internal_cost_per_position = 0;
    double internal_embroidery_cost = 0;
    double garments_cost = 0;
    std::uint32_t colour_changes = 0;
    bool minimum_applied = false;
    // The band lowered the price per position: a minimum can lift the discounted and the full
    // stitch price to the same figure, and then the band changed nothing the customer pays.
    bool discount_applied = false;
    bool digitizing_free = false;
    bool below_cost = false;
};

struct QuoteCost {
    std::vector<LineCost> lines;
    double embroidery = 0;
    double garments = 0;
    double order_start = 0;
    double minimum_topup = 0;
    double digitizing = 0;
    double taxable = 0;
    double vat = 0;
    double total = 0;
    double internal_costs = 0;
    double margin = 0;
    double margin_pct = 0;
    double machine_minutes = 0;
    double loss_threshold = 0;
};

QuoteCost compute_quote(const std::vector<Riga>& lines, const Listino& listino, double avvio_ordine);

// Rounds to cents, halves away from zero, on the product x*100 as computed.
double round_cents(double x);

// Internal cost per 1,000 stitches: machine time plus thread; 0 without a stitch rate.
double loss_threshold(const Listino& l);

// "1.234,50": "." between thousands, "," before two decimals, "-" when below zero.
std::string format_euro(double x);

}  // namespace tavolinex
