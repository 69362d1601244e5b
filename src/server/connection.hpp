#pragma once
// One connection to the PostgreSQL server through libpq: opening it with the user's settings
// (the password from libpq's password or service file), telling the classes of failure apart
// in Italian, and running parameterised statements. The query text is always a constant of
// this program; every value goes as a parameter (PQexecParams), never into the text.

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/server_settings.hpp"

struct pg_conn;
struct pg_result;

namespace tavolinex::server {

// Why a connection could not be opened, and the sentence naming the server that says so.
struct ConnectFailure {
    enum class Kind { Unreachable, Authentication, NoDatabase, Certificate, Other };
    Kind kind = Kind::Other;
    std::string message;
};

// Why a statement failed: the connection was lost (the server stopped, the session was ended),
// or the server refused it (`sqlstate` says why; `detail` is the server's own sentence).
struct StatementFailure {
    bool lost = false;
    std::string sqlstate;
    std::string detail;
};

// A value handed to a statement: text, bytes (sent in binary) or SQL NULL.
struct Param {
    enum class Kind { Null, Text, Bytes };
    Kind kind = Kind::Null;
    std::string_view value;
    static Param null() { return {}; }
    static Param text(std::string_view v) { return {Kind::Text, v}; }
    static Param bytes(std::string_view v) { return {Kind::Bytes, v}; }
};

class Rows {
public:
    Rows() = default;
    explicit Rows(pg_result* r);
    int count() const;
    bool is_null(int row, int column) const;
    std::string_view text(int row, int column) const;  // bytes in binary results
    std::int64_t integer(int row, int column) const;   // 0 for a text that is not a number

private:
    std::shared_ptr<pg_result> result_;
};

class Connection {
public:
    Connection() = default;
    explicit Connection(pg_conn* c);
    bool open() const;  // connected and not found broken
    int socket() const;
    int backend_pid() const;
    // Runs one statement; `binary_result` asks for the columns as bytes (bytea).
    [[nodiscard]] std::expected<Rows, StatementFailure> run(std::string_view sql, const std::vector<Param>& params = {},
                                                            bool binary_result = false);
    // Reads what arrived without waiting; notifications as (channel payload, sender pid).
    struct Notice {
        std::string payload;
        int sender = 0;
    };
    [[nodiscard]] std::expected<std::vector<Notice>, StatementFailure> take_notifications();
    void close();

private:
    std::shared_ptr<pg_conn> conn_;
};

// Opens a connection. A failure names the server and says which class it is: "Non raggiungo il
// server PostgreSQL {}...", "...ha rifiutato l'accesso...", "...non c'è il database...", "...il
// certificato...". Never the password nor the whole set of connection values.
[[nodiscard]] std::expected<Connection, ConnectFailure> connect(const ServerSettings& s);

// The class of a failure from libpq's own words (exposed for the table of cases in the tests).
ConnectFailure::Kind classify_connect_error(std::string_view libpq_message, bool used_password);
std::string connect_failure_text(ConnectFailure::Kind kind, const ServerSettings& s, std::string_view libpq_message);

// "Il collegamento con il server PostgreSQL {} si è interrotto ...".
std::string lost_connection_text(const ServerSettings& s);

}  // namespace tavolinex::server
