// Feeds arbitrary text, as one of the data files that the server keeps one record at a time
// (the first byte chooses which), to the cut into records and the join back: whatever is
// cut must join into the same JSON, every record in its place.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "server/folder_copy.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tavolinex::server;
    static constexpr std::string_view kNames[] = {"clienti.json", "clienti_fiscali.json", "incassi.json", "invii.json",
                                                  "produzione.json"};
    if (size == 0) return 0;
    const std::string_view name = kNames[data[0] % std::size(kNames)];
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    const auto cut = cut_into_records(name, text);
    if (!cut) return 0;
    std::map<Kind, std::vector<StoredRecord>> records;
    for (const Piece& p : cut->records) records[p.kind].push_back(StoredRecord{p.key, p.body, 1, p.columns, 0});
    const auto joined = join_records(name, cut->rest, records);
    const auto expected = nlohmann::ordered_json::parse(text, nullptr, false);
    if (!joined || expected.is_discarded() ||
        *joined != expected.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace))
        __builtin_trap();
    return 0;
}
