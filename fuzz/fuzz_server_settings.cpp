// Feeds arbitrary text to the reader of server.json (the user's own file, which a shop's
// administrator may edit by hand) and to the reader of the server's change notices (which any
// client of the database can send on the channel). Settings that read write as text that reads
// back the same; a notice that reads gives back its own payload.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "server/server_settings.hpp"
#include "server/server_store.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tavolinex::server;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (const auto s = parse_server_settings(text)) {
        if (!s->service.empty() || !s->host.empty()) {
            const auto again = parse_server_settings(server_settings_text(*s));
            if (!again || *again != *s) __builtin_trap();
        }
        for (const auto& [k, v] : connection_keywords(*s))
            if (k == "password" || v.find('\0') != std::string::npos) __builtin_trap();
    }
    if (const auto c = parse_change(text)) {
        if (change_payload(c->kind, c->key) != text) __builtin_trap();
    }
    return 0;
}
