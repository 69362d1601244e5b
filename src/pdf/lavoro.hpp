#pragma once
// "Foglio di lavoro": the machine room's sheet of one job, in the house style of the quote
// and the approval sheet.

#include <expected>
#include <filesystem>
#include <span>
#include <string>

#include "costing/listino.hpp"
#include "costing/preventivo.hpp"
#include "production/produzione.hpp"
#include "designs/ricamo.hpp"
#include "pdf/documento.hpp"

namespace tavolinex {

// Customer, number, delivery, machine, garments and pieces, then per design (`designs[i]`
// belongs to `quote.righe[i]`; null when unreadable) a picture drawn from its stitches, its
// size and stitches, the needle order with thread names and chips, the thread the whole job
// needs, the garment notes and a box to tick per round of the heads. The company header
// carries the logo when one is given. Pure: writes nothing.
std::string build_work_order_pdf(const Preventivo& quote, const Lavoro& job, const Macchina& machine,
                                 const Impostazioni& settings, std::span<const Design* const> designs,
                                 const DocumentLogo& logo = nullptr);

// "Lavoro_{numero}_{cliente}.pdf", with the rules of the quote's file name.
std::string work_order_file_name(const Preventivo& quote);

[[nodiscard]] std::expected<std::filesystem::path, std::string> write_work_order_pdf(
    const Preventivo& quote, const Lavoro& job, const Macchina& machine, const Impostazioni& settings,
    std::span<const Design* const> designs, const std::filesystem::path& folder, const DocumentLogo& logo = nullptr);

}  // namespace tavolinex
