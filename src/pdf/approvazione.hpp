#pragma once
// The approval sheet of a quote: each design at real size (or a marked scale) with its
// measures and thread chart, for the customer to sign before the order is stitched.

#include <expected>
#include <filesystem>
#include <span>
#include <string>

#include "costing/listino.hpp"
#include "costing/preventivo.hpp"
#include "designs/ricamo.hpp"
#include "pdf/documento.hpp"

namespace tavolinex {

// One page per line whose design is given (`designs[i]` belongs to `quote.righe[i]`; null or
// missing entries have no page), more when a thread chart runs over. The company header of
// each page carries the logo when one is given. Pure: writes nothing.
std::string build_approval_pdf(const Preventivo& quote, const Impostazioni& settings,
                               std::span<const Design* const> designs, const DocumentLogo& logo = nullptr);

// "Approvazione_{numero}_{customer}.pdf", with the rules of the quote's file name.
std::string approval_pdf_file_name(const Preventivo& quote);

// Writes the sheet into `folder`; the path, or the Italian message for the status line.
[[nodiscard]] std::expected<std::filesystem::path, std::string> write_approval_pdf(
    const Preventivo& saved_quote, const Impostazioni& settings, std::span<const Design* const> designs,
    const std::filesystem::path& folder, const DocumentLogo& logo = nullptr);

// The reduction a design of `width` x `height` points needs to fit a box of `room_width` x
// `room_height` points: 1 when it fits at real size, else the smallest of 1.25, 1.5, 2, 2.5,
// 3, 4, 5, 6, 8, 10, 12.5, ... that makes it fit.
double approval_scale(double width, double height, double room_width, double room_height);

// "Scala 1:1", "Scala 1:2,5".
std::string scale_text(double reduction);

}  // namespace tavolinex
