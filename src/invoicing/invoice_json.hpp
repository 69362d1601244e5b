#pragma once
// The JSON forms of the invoicing files: one issued invoice, the shop's fiscal data with
// the numbering state (fatturazione.json), the customers' fiscal data by id
// (clienti_fiscali.json) and the payments (incassi.json). Amounts are whole cents, rates
// text as the invoice writes them ("22.00"). Readers are strict: a missing key takes its
// start value, a key of the wrong kind or a repeated key makes the whole file unread.

#include <cstdint>
#include <expected>
#include <map>
#include <string>
#include <string_view>

#include "invoicing/invoice.hpp"
#include "invoicing/fiscal_data.hpp"

namespace tavolinex::invoicing {

std::string invoice_to_json(const Fattura& f);
[[nodiscard]] std::expected<Fattura, std::string> invoice_from_json(std::string_view text);

// fatturazione.json: the shop and, per year, the last number issued.
struct FileFatturazione {
    DatiNegozio negozio;
    std::map<std::uint32_t, std::uint32_t> numerazione;  // year -> last sequence
    bool operator==(const FileFatturazione&) const = default;
};
std::string fatturazione_to_json(const FileFatturazione& f);
[[nodiscard]] std::expected<FileFatturazione, std::string> fatturazione_from_json(std::string_view text);

using ClientiFiscali = std::map<std::uint64_t, DatiCliente>;
std::string clienti_fiscali_to_json(const ClientiFiscali& c);
[[nodiscard]] std::expected<ClientiFiscali, std::string> clienti_fiscali_from_json(std::string_view text);

std::string incassi_to_json(const Incassi& i);
[[nodiscard]] std::expected<Incassi, std::string> incassi_from_json(std::string_view text);

}  // namespace tavolinex::invoicing
