// Feeds arbitrary text to the settings, quote, customer-book and production readers. Whatever
// reads must write back to text that reads as an equal record and writes the same text again.
// The quick quote reader must give what the complete one gives, record or message.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "costing/json/json_read.hpp"
#include "costing/listino.hpp"
#include "costing/preventivo.hpp"
#include "production/produzione.hpp"

namespace {

template <class Read, class Write>
void check_round_trip(std::string_view text, Read read, Write write) {
    const auto first = read(text);
    if (!first) return;
    // Every number that reads is finite, so whatever reads must write.
    const auto written = write(*first);
    if (!written) __builtin_trap();
    const auto second = read(*written);
    if (!second || *second != *first || write(*second) != written) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tavolinex;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    check_round_trip(text, impostazioni_from_json, impostazioni_to_json);
    check_round_trip(
        text, [](std::string_view t) { return preventivo_from_json(t, "2025-03-07"); }, preventivo_to_json);
    check_round_trip(text, clienti_from_json, clienti_to_json);
    check_round_trip(text, produzione_from_json, produzione_to_json);
    const auto complete = jsonio::complete_preventivo(text, "2025-03-07");
    if (const auto quick = jsonio::quick_preventivo(text, "2025-03-07"); quick && (!complete || *quick != *complete))
        __builtin_trap();
    if (preventivo_from_json(text, "2025-03-07") != complete) __builtin_trap();
    return 0;
}
