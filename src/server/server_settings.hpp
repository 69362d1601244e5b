#pragma once
// Where this computer finds the shop's PostgreSQL server: host, port, database, user and how
// the connection is protected, kept in the user's own configuration
// ($XDG_CONFIG_HOME/tavolinex/server.json, else ~/.config/tavolinex/server.json), never in the
// shared data. The password is never part of it: libpq takes it from the user's password file
// (~/.pgpass, or the file PGPASSFILE names) or service file, and this program never writes,
// shows or logs it.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tavolinex::server {

// server.json is a handful of short texts.
inline constexpr std::uint64_t SERVER_SETTINGS_LIMIT = std::uint64_t{64} << 10;

struct ServerSettings {
    std::string host;  // a name or address, or the folder of a local socket ("/run/postgresql")
    std::uint16_t port = 5432;
    std::string database = "tavolinex";
    std::string user;  // empty: libpq's default (the login name)
    // Over the network the server's certificate is always checked against the authority in
    // `sslrootcert` (empty: libpq's ~/.postgresql/root.crt) and its name against `host`:
    // "verify-full", the only mode accepted there. A local socket does not use TLS.
    std::string sslmode = "verify-full";
    std::string sslrootcert;
    std::string service;  // a section of the user's pg_service.conf, for what is not given here
    bool operator==(const ServerSettings&) const = default;
};

// Whether `host` names the folder of a local socket rather than a computer.
bool is_local_socket(std::string_view host);

std::filesystem::path server_settings_file();

// The settings the text holds: an object with "host", "port", "database", "user", "sslmode",
// "sslrootcert", "service" (all but "host" may be left out). Refused with the reason: text that
// is not such an object, a value of the wrong kind, a port out of range, a password (which
// belongs in the password file), or a weaker TLS mode for a host that is not a local socket.
[[nodiscard]] std::expected<ServerSettings, std::string> parse_server_settings(std::string_view text);
std::string server_settings_text(const ServerSettings& s);

// Nothing when the file is not there (this computer works on the data folder).
[[nodiscard]] std::expected<std::optional<ServerSettings>, std::string> read_server_settings(
    const std::filesystem::path& file);
// Written by safe replacement, creating the folder; "non riesco a salvare {} ({})".
[[nodiscard]] std::expected<void, std::string> write_server_settings(const std::filesystem::path& file,
                                                                     const ServerSettings& s);

// The keywords and values handed to libpq, as separate strings (no connection string is ever
// put together from them, so a value cannot add a keyword). No password among them.
std::vector<std::pair<std::string, std::string>> connection_keywords(const ServerSettings& s);

// How the server is named in messages: "host:port", or the socket folder.
std::string server_name(const ServerSettings& s);

}  // namespace tavolinex::server
