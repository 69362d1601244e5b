// libpq underneath: opening, classifying failures, statements and notifications.

#include "server/connection.hpp"

#include <poll.h>

#include <algorithm>
#include <charconv>

#include <fmt/format.h>
#include <libpq-fe.h>

namespace tavolinex::server {

namespace {

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// The search is case-sensitive, so the fragments passed in must be spelt exactly as the messages
// spell them.
bool contains_any(std::string_view text, std::initializer_list<std::string_view> parts) {
    return std::any_of(parts.begin(), parts.end(), [&](std::string_view p) { return contains(text, p); });
}

// libpq's message without its line breaks, for the one case no class fits.
std::string one_line(std::string_view text) {
    std::string out;
    // Each break becomes a space, so that the words on either side stay apart; the spaces this
    // leaves at the end are trimmed next.
    for (char c : text) out.push_back(c == '\n' || c == '\r' || c == '\t' ? ' ' : c);
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// Copies what libpq knows about a failure into plain strings. It must run before PQclear, because
// the fields read here belong to the result. `r` may be null, and then the connection's own
// message is used.
StatementFailure failure_of(PGconn* conn, PGresult* r) {
    StatementFailure f;
    // A failure raised inside libpq, such as a dropped socket, has no SQLSTATE; the field stays
    // empty and the connection status decides `lost`.
    const char* state = r != nullptr ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
    if (state != nullptr) f.sqlstate = state;
    const char* primary = r != nullptr ? PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    f.detail = one_line(primary != nullptr ? primary : PQerrorMessage(conn));
    // Class 08 is a connection fault; 57P01..57P03 the server shutting down or the session
    // ended by an administrator (pg_terminate_backend).
    f.lost = PQstatus(conn) != CONNECTION_OK || f.sqlstate.starts_with("08") || f.sqlstate.starts_with("57P0");
    return f;
}

}  // namespace

// Takes ownership of the result. Copies of Rows share it, and the last one to go calls PQclear.
Rows::Rows(pg_result* r) : result_(r, PQclear) {}
int Rows::count() const { return result_ ? PQntuples(result_.get()) : 0; }
// The row and column go to libpq unchecked here; callers keep the row below count().
bool Rows::is_null(int row, int column) const { return PQgetisnull(result_.get(), row, column) != 0; }
// The view points into the result's memory and is good as long as some copy of these Rows lives.
// The length comes from libpq, so binary values with zero bytes inside stay whole. SQL NULL also
// reads as empty text; is_null tells the two apart.
std::string_view Rows::text(int row, int column) const {
    return {PQgetvalue(result_.get(), row, column),
            static_cast<std::size_t>(PQgetlength(result_.get(), row, column))};
}
std::int64_t Rows::integer(int row, int column) const {
    const std::string_view t = text(row, column);
    std::int64_t v = 0;
    // from_chars leaves v untouched when no digits lead the text or the number does not fit, hence
    // the 0 set above. It stops at the first other character, so "12abc" gives 12.
    std::from_chars(t.data(), t.data() + t.size(), v);
    return v;
}

// Takes ownership of the connection, also of one that failed to open, since libpq wants PQfinish
// for those too.
Connection::Connection(pg_conn* c) : conn_(c, PQfinish) {}
// PQstatus reports the last state libpq noticed and sends nothing, so a server that has just gone
// away may still look open until the next exchange.
bool Connection::open() const { return conn_ && PQstatus(conn_.get()) == CONNECTION_OK; }
int Connection::socket() const { return conn_ ? PQsocket(conn_.get()) : -1; }
int Connection::backend_pid() const { return conn_ ? PQbackendPID(conn_.get()) : 0; }
// Drops this object's share. The session ends when no other copy of the Connection holds it.
void Connection::close() { conn_.reset(); }

// Turns the parameters into the parallel arrays that PQexecParams wants, runs the statement and
// waits for its result. `values` points into `copies` and into the callers' bytes, so both must
// stay in place until the call returns.
std::expected<Rows, StatementFailure> Connection::run(std::string_view sql, const std::vector<Param>& params,
                                                      bool binary_result) {
    // Marked as lost, so that a closed connection looks to the caller like one that broke.
    if (!conn_) return std::unexpected(StatementFailure{true, "", "no connection"});
    std::vector<const char*> values;
    std::vector<int> lengths, formats;
    // libpq reads a text parameter up to its first NUL: one inside would cut what is stored
    // without a word, so it is refused here (the program's JSON writes a NUL as \u0000).
    std::vector<std::string> copies;
    // Without the reserve a growing vector would move its strings, and c_str() pointers taken
    // earlier would dangle, above all for short texts stored inside the string object.
    copies.reserve(params.size());
    for (const Param& p : params) {
        if (p.kind == Param::Kind::Text && p.value.find('\0') != std::string_view::npos)
            return std::unexpected(StatementFailure{false, "22021", "un testo contiene un carattere nullo"});
        // A string_view need not end in a NUL, which libpq requires of text, so text is copied;
        // bytes travel with their length and need no copy.
        if (p.kind == Param::Kind::Text) copies.emplace_back(p.value);
        values.push_back(p.kind == Param::Kind::Null   ? nullptr
                         : p.kind == Param::Kind::Text ? copies.back().c_str()
                                                       : p.value.data());
        // libpq looks at the length for binary parameters and ignores it for text and NULL.
        lengths.push_back(static_cast<int>(p.value.size()));
        formats.push_back(p.kind == Param::Kind::Bytes ? 1 : 0);
    }
    const std::string query(sql);
    // The null type list leaves the server to infer each parameter's type from the statement.
    PGresult* r = PQexecParams(conn_.get(), query.c_str(), static_cast<int>(params.size()), nullptr, values.data(),
                               lengths.data(), formats.data(), binary_result ? 1 : 0);
    // A null result means libpq could not even build one, for example without memory; it is
    // handled as a fatal error.
    const ExecStatusType status = r != nullptr ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    // On success Rows takes over the result and frees it. On every other status it is freed by
    // hand below, after its message has been copied.
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return Rows(r);
    StatementFailure f = failure_of(conn_.get(), r);
    PQclear(r);
    return std::unexpected(std::move(f));
}

std::expected<std::vector<Connection::Notice>, StatementFailure> Connection::take_notifications() {
    std::vector<Notice> out;
    if (!open()) return std::unexpected(StatementFailure{true, "", "no connection"});
    pollfd p{PQsocket(conn_.get()), POLLIN, 0};
    // A timeout of 0 makes poll return at once. Input is consumed when the socket has something to
    // read, and a 0 from PQconsumeInput means the connection has failed.
    if (::poll(&p, 1, 0) > 0 && PQconsumeInput(conn_.get()) == 0) return std::unexpected(failure_of(conn_.get(), nullptr));
    // The queue is emptied even if poll found nothing, because notifications may have arrived
    // together with the answer to an earlier statement.
    while (PGnotify* n = PQnotifies(conn_.get())) {
        out.push_back(Notice{n->extra != nullptr ? n->extra : "", n->be_pid});
        PQfreemem(n);
    }
    // A closed session may show up while the input is being read. The loss is then reported in
    // place of the notices gathered so far.
    if (PQstatus(conn_.get()) != CONNECTION_OK) return std::unexpected(failure_of(conn_.get(), nullptr));
    return out;
}

// The order of the tests matters, since one message can hold the words of several classes. The
// first match wins.
ConnectFailure::Kind classify_connect_error(std::string_view m, bool used_password) {
    using K = ConnectFailure::Kind;
    // libpq speaks English unless the program set a locale; the server speaks its own language:
    // the words of both are looked for.
    if (contains_any(m, {"certificate", "certificato", "does not support SSL", "non supporta SSL", "does not match host name",
                         "non corrisponde al nome"}))
        return K::Certificate;
    // Both parts are needed. 'role "x" does not exist' lacks the word database and falls through
    // to Authentication, and a pg_hba.conf refusal may name a database without saying that it does
    // not exist.
    if (contains(m, "database \"") && contains_any(m, {"does not exist", "non esiste"})) return K::NoDatabase;
    if (contains_any(m, {"password authentication failed", "autenticazione con password fallita", "no password supplied",
                         "nessuna password", "authentication failed", "autenticazione", "pg_hba.conf",
                         "role \"", "ruolo \""}))
        return K::Authentication;
    if (contains_any(m, {"Connection refused", "could not connect", "connessione rifiutata", "impossibile connettersi",
                         "could not translate host name", "Name or service not known", "timeout expired",
                         "No such file or directory", "Network is unreachable", "No route to host",
                         "server closed the connection unexpectedly"}))
        return K::Unreachable;
    // No known words, perhaps because the server speaks a third language. If it asked for a
    // password and got one, a refused login is the likeliest cause.
    return used_password ? K::Authentication : K::Other;
}

std::string connect_failure_text(ConnectFailure::Kind kind, const ServerSettings& s, std::string_view libpq_message) {
    const std::string name = server_name(s);
    // With no user set, the sentence reads "dell'utente di questo computer".
    const std::string user = s.user.empty() ? std::string("di questo computer") : s.user;
    switch (kind) {
        case ConnectFailure::Kind::Unreachable:
            return fmt::format("Non raggiungo il server PostgreSQL {}: è spento, il nome o la porta sono sbagliati, o la "
                               "rete non lo lascia passare.",
                               name);
        case ConnectFailure::Kind::Authentication:
            return fmt::format("Il server PostgreSQL {} ha rifiutato l'accesso dell'utente {}: la password nel file delle "
                               "password (~/.pgpass) è sbagliata o manca, o l'utente non può entrare.",
                               name, user);
        case ConnectFailure::Kind::NoDatabase:
            return fmt::format("Sul server PostgreSQL {} non c'è il database {}: controlla il nome o fallo creare.", name,
                               s.database);
        case ConnectFailure::Kind::Certificate:
            return fmt::format("Il certificato del server PostgreSQL {} non è stato accettato: non è firmato "
                               "dall'autorità indicata o non porta il nome {}. Non mi collego.",
                               name, s.host);
        // Other is the one kind whose sentence quotes libpq's message, because no text of our own
        // explains it.
        case ConnectFailure::Kind::Other: break;
    }
    return fmt::format("Non riesco a collegarmi al server PostgreSQL {} ({}).", name, one_line(libpq_message));
}

std::expected<Connection, ConnectFailure> connect(const ServerSettings& s) {
    const auto keywords = connection_keywords(s);
    std::vector<const char*> keys, values;
    // Bound by reference, so that the pointers lead into `keywords`, which outlives the connection
    // call, and not into loop copies.
    for (const auto& [k, v] : keywords) {
        keys.push_back(k.c_str());
        values.push_back(v.c_str());
    }
    // libpq finds the end of the arrays by a null keyword.
    keys.push_back(nullptr);
    values.push_back(nullptr);
    // expand_dbname 0: the database name is a name, never read as a connection string.
    PGconn* raw = PQconnectdbParams(keys.data(), values.data(), 0);
    // Ownership is taken before the checks, so that each return below also closes a connection
    // that did not open.
    Connection c(raw);
    // libpq returns null when it cannot allocate the connection object, so there is no message to
    // ask it for.
    if (raw == nullptr)
        return std::unexpected(ConnectFailure{ConnectFailure::Kind::Other,
                                              connect_failure_text(ConnectFailure::Kind::Other, s, "memoria esaurita")});
    // The server's notices ("already exists, skipping") are not for the user, nor for stderr.
    PQsetNoticeProcessor(raw, [](void*, const char*) {}, nullptr);
    if (PQstatus(raw) != CONNECTION_OK) {
        // Copied, because the message belongs to the connection object.
        const std::string message = PQerrorMessage(raw);
        const auto kind = classify_connect_error(message, PQconnectionUsedPassword(raw) != 0);
        return std::unexpected(ConnectFailure{kind, connect_failure_text(kind, s, message)});
    }
    return c;
}

std::string lost_connection_text(const ServerSettings& s) {
    return fmt::format("Il collegamento con il server PostgreSQL {} si è interrotto: questa modifica non è stata "
                       "salvata e sul server non è cambiato niente. Riprova: mi ricollego da solo.",
                       server_name(s));
}

}  // namespace tavolinex::server
