// Feeds arbitrary text to the reader of an invoice file (fatture/{anno}/{NNNNN}.json), then
// everything the register, the XML and the courtesy copy do with what it read. What reads
// must write text that reads back as the same record.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "invoicing/invoice_json.hpp"
#include "invoicing/invoice_xml.hpp"
#include "pdf/invoice_copy.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tavolinex::invoicing;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto f = invoice_from_json(text);
    if (!f) return 0;
    const std::string written = invoice_to_json(*f);
    const auto again = invoice_from_json(written);
    if (!again || invoice_to_json(*again) != written) __builtin_trap();
    (void)check_invoice(*f);
    (void)summary(*f);
    (void)invoice_xml(*f);
    const std::vector<Fattura> one{*f};
    (void)register_csv(one, {});
    if (f->righe.size() < 200) (void)tavolinex::build_invoice_pdf(*f);
    return 0;
}
