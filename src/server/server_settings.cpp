// Reading and writing server.json, and the keywords libpq is given.

#include "server/server_settings.hpp"

#include <cstdlib>
#include <system_error>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "storage/archivio.hpp"
#include "storage/data_files.hpp"
#include "util/strict_json.hpp"

namespace tavolinex::server {

namespace {

using Json = nlohmann::json;

// Turns server.json into ServerSettings and back, and turns those settings into the keywords for
// libpq. Reading goes from read_server_settings through parse_server_settings, which stops at the
// first problem and returns it as a sentence for the user, starting with this text. A connection
// over the network must verify the server's certificate, a rule kept both when the file is parsed
// and when the keywords are built. Passwords are refused in the file and are not among the
// keywords.
constexpr const char* kSettingsProblem = "le impostazioni del server non si leggono";

// A missing key gives the fallback, but a key that is present with another type, null included, is
// an error.
std::expected<std::string, std::string> text_field(const Json& j, const char* key, std::string fallback) {
    const auto it = j.find(key);
    if (it == j.end()) return fallback;
    if (!it->is_string()) return std::unexpected(fmt::format("{}: \"{}\" deve essere un testo", kSettingsProblem, key));
    return it->get<std::string>();
}

}  // namespace

// libpq takes a host starting with a slash as the directory of a Unix socket. An empty host is not
// local, so settings with only a service follow the network rules.
bool is_local_socket(std::string_view host) { return host.starts_with('/'); }

std::filesystem::path server_settings_file() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    std::filesystem::path base;
    // A relative or empty XDG_CONFIG_HOME is ignored, as the XDG rules ask. With HOME=/home/shop
    // the result is /home/shop/.config/tavolinex/server.json; without HOME it starts from the
    // current folder.
    if (config != nullptr && config[0] == '/') {
        base = config;
    } else {
        const char* home = std::getenv("HOME");
        base = std::filesystem::path(home != nullptr && home[0] != '\0' ? home : ".") / ".config";
    }
    return base / "tavolinex" / "server.json";
}

std::expected<ServerSettings, std::string> parse_server_settings(std::string_view text) {
    auto parsed = parse_strict_json<Json>(text);
    if (!parsed) return std::unexpected(fmt::format("{}: {}", kSettingsProblem, parsed.error().message()));
    const Json& j = *parsed;
    if (!j.is_object()) return std::unexpected(fmt::format("{}: non sono un oggetto JSON", kSettingsProblem));
    // The key alone is enough to refuse the file, even with an empty value.
    if (j.contains("password") || j.contains("passfile"))
        return std::unexpected(fmt::format("{}: contengono una password, che va solo nel file delle password "
                                           "(~/.pgpass): toglila",
                                           kSettingsProblem));
    ServerSettings s;
    for (auto [key, field] : {std::pair{"host", &s.host}, {"database", &s.database}, {"user", &s.user},
                              {"sslmode", &s.sslmode}, {"sslrootcert", &s.sslrootcert}, {"service", &s.service}}) {
        // The field's present value is the fallback, so a key left out keeps the default of
        // ServerSettings.
        auto value = text_field(j, key, *field);
        if (!value) return std::unexpected(value.error());
        if (value->find('\0') != std::string::npos)
            return std::unexpected(fmt::format("{}: \"{}\" contiene un carattere nullo", kSettingsProblem, key));
        *field = std::move(*value);
    }
    if (const auto it = j.find("port"); it != j.end()) {
        // Negative numbers, fractions and quoted numbers fail the first test. The range is checked
        // before the cast to 16 bits, where 65537 would become 1.
        if (!it->is_number_unsigned() || it->get<std::uint64_t>() == 0 || it->get<std::uint64_t>() > 65535)
            return std::unexpected(fmt::format("{}: \"port\" deve essere un numero da 1 a 65535", kSettingsProblem));
        s.port = static_cast<std::uint16_t>(it->get<std::uint64_t>());
    }
    if (s.host.empty() && s.service.empty())
        return std::unexpected(fmt::format("{}: manca \"host\", il nome del server", kSettingsProblem));
    // On a local socket any sslmode text is accepted, because connection_keywords then leaves it
    // out.
    if (!is_local_socket(s.host) && s.sslmode != "verify-full")
        return std::unexpected(fmt::format("{}: \"sslmode\" deve essere \"verify-full\" (il certificato del server "
                                           "viene sempre controllato in rete)",
                                           kSettingsProblem));
    return s;
}

std::string server_settings_text(const ServerSettings& s) {
    nlohmann::ordered_json j;
    j["host"] = s.host;
    j["port"] = s.port;
    j["database"] = s.database;
    j["user"] = s.user;
    j["sslmode"] = s.sslmode;
    j["sslrootcert"] = s.sslrootcert;
    if (!s.service.empty()) j["service"] = s.service;
    // The replace handler writes invalid UTF-8 as the replacement character, where the default one
    // would throw.
    return j.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

std::expected<std::optional<ServerSettings>, std::string> read_server_settings(const std::filesystem::path& file) {
    const DataFile f = read_data_file(file, SERVER_SETTINGS_LIMIT);
    switch (f.state) {
        // No file is a success with no settings, so the caller can tell "not set up" from "cannot
        // be read".
        case DataFile::State::Missing: return std::optional<ServerSettings>{};
        case DataFile::State::TooLarge:
        case DataFile::State::Unreadable:
            return std::unexpected(fmt::format("{} ({}): {}", kSettingsProblem, file.string(), f.why));
        case DataFile::State::Read: break;
    }
    auto s = parse_server_settings(f.text);
    if (!s) return std::unexpected(fmt::format("{} ({})", s.error(), file.string()));
    return std::optional<ServerSettings>(std::move(*s));
}

// The settings are not checked here: the caller passes ones that parse_server_settings would
// accept, or the next read refuses the file.
std::expected<void, std::string> write_server_settings(const std::filesystem::path& file, const ServerSettings& s) {
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    if (ec) return std::unexpected(save_error_text(file, ec.message()));
    return replace_file_safely(file, server_settings_text(s));
}

// Empty values are left out so that libpq can take them from the service or its own defaults. The
// port is always given, and so wins over the service's.
std::vector<std::pair<std::string, std::string>> connection_keywords(const ServerSettings& s) {
    std::vector<std::pair<std::string, std::string>> k;
    if (!s.service.empty()) k.emplace_back("service", s.service);
    if (!s.host.empty()) k.emplace_back("host", s.host);
    k.emplace_back("port", std::to_string(s.port));
    if (!s.database.empty()) k.emplace_back("dbname", s.database);
    if (!s.user.empty()) k.emplace_back("user", s.user);
    // A local socket never carries TLS; libpq's own "prefer" then does nothing.
    if (!is_local_socket(s.host)) {
        // Written as a constant, not taken from s.sslmode, so settings that did not come through
        // the parser are verified as well.
        k.emplace_back("sslmode", "verify-full");
        if (!s.sslrootcert.empty()) k.emplace_back("sslrootcert", s.sslrootcert);
    }
    k.emplace_back("application_name", "tavolinex");
    k.emplace_back("connect_timeout", "5");
    // A server that vanished (a cable pulled) is noticed within half a minute, not hours.
    k.emplace_back("keepalives", "1");
    // After 10 seconds of silence come 3 probes 5 seconds apart: 10 + 3 * 5 = 25 seconds.
    k.emplace_back("keepalives_idle", "10");
    k.emplace_back("keepalives_interval", "5");
    k.emplace_back("keepalives_count", "3");
    return k;
}

// The service stands in for a missing host, and a socket path is shown without the port.
std::string server_name(const ServerSettings& s) {
    if (s.host.empty()) return s.service;
    if (is_local_socket(s.host)) return s.host;
    return fmt::format("{}:{}", s.host, s.port);
}

}  // namespace tavolinex::server
