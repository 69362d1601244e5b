// The schema's versions and the upgrade that leads to each.

#include "server/schema.hpp"

#include <array>

#include <fmt/format.h>

namespace tavolinex::server {

namespace {

// Brings the server's tables up to the schema asked for, and maps each Kind to its table and its
// name in notifications. prepare_schema opens the transaction, upgrade_in_transaction locks, reads
// the stored version and runs the upgrades still due, and prepare_schema then commits or rolls
// back on the result. The upgrade steps only return their errors, so they need that open
// transaction around them to undo a half-made schema. The lookups and the table creation both read
// kKinds.
struct KindRow {
    Kind kind;
    std::string_view table;
    std::string_view name;
};
// The rows stand in the order of the enum, because table_of and kind_name use the enum's value as
// the index: Kind::Job is 3 and finds "jobs". A row out of place would send records to another
// kind's table, and nothing here would stop it compiling.
constexpr std::array<KindRow, 10> kKinds{{
    {Kind::Settings, "settings", "impostazioni"},
    {Kind::Customer, "customers", "cliente"},
    {Kind::Quote, "quotes", "preventivo"},
    {Kind::Job, "jobs", "lavoro"},
    {Kind::Machine, "machines", "macchina"},
    {Kind::SentMark, "sent_marks", "invio"},
    {Kind::Printer, "printers", "stampante"},
    {Kind::Invoice, "invoices", "fattura"},
    {Kind::FiscalCustomer, "fiscal_customers", "cliente_fiscale"},
    {Kind::Payment, "payments", "incasso"},
}};

// Any value of one lock for "the schema is being changed" (pg_advisory_xact_lock).
constexpr const char* kSchemaLock = "2093313733";

std::expected<void, StatementFailure> upgrade_to_1(Connection& c) {
    for (const KindRow& k : kKinds) {
        // The table name is one of the constants above, never a value from outside. One
        // statement per call: parameterised calls take no more.
        for (const char* shape :
             {"CREATE TABLE {0} (key text PRIMARY KEY, body text NOT NULL, row_version bigint NOT NULL, "
              "cliente_id bigint, state text, date text, name text, changed_at timestamptz NOT NULL DEFAULT now())",
              "CREATE INDEX {0}_cliente ON {0} (cliente_id)", "CREATE INDEX {0}_date ON {0} (date)"}) {
            // The shape is a loop variable, so fmt cannot check it at compile time and needs
            // fmt::runtime. For "quotes" the shapes make the table quotes, then the indexes
            // quotes_cliente and quotes_date.
            if (auto r = c.run(fmt::format(fmt::runtime(shape), k.table)); !r) return std::unexpected(r.error());
        }
    }
    // The order matters: quote_designs has a foreign key to design_files, which must exist first.
    for (const char* sql : {
             // The numberings: "preventivi/{prefix}", "clienti", "macchine", "fatture/{year}".
             "CREATE TABLE counters (name text PRIMARY KEY, value bigint NOT NULL)",
             // Design files once per content, so another computer can reopen a quote whose path
             // it does not have.
             "CREATE TABLE design_files (sha256 text PRIMARY KEY, bytes bytea NOT NULL, size bigint NOT NULL, "
             "added_at timestamptz NOT NULL DEFAULT now())",
             "CREATE TABLE quote_designs (quote text NOT NULL, path text NOT NULL, "
             "sha256 text NOT NULL REFERENCES design_files (sha256), PRIMARY KEY (quote, path))",
         }) {
        if (auto r = c.run(sql); !r) return std::unexpected(r.error());
    }
    return {};
}

using Upgrade = std::expected<void, StatementFailure> (*)(Connection&);
constexpr std::array<Upgrade, 1> kUpgrades{upgrade_to_1};  // kUpgrades[n] leads from n to n + 1
// Raising kSchemaVersion without adding its upgrade stops the build here.
static_assert(kUpgrades.size() == kSchemaVersion);

std::expected<SchemaState, StatementFailure> upgrade_in_transaction(Connection& c, std::int64_t program_schema) {
    // Taken before the version is read, so a second computer waits here until the first one's
    // transaction ends. PostgreSQL releases this lock by itself at COMMIT or ROLLBACK.
    if (auto r = c.run("SELECT pg_advisory_xact_lock($1::bigint)", {Param::text(kSchemaLock)}); !r)
        return std::unexpected(r.error());
    if (auto r = c.run("CREATE TABLE IF NOT EXISTS schema_version (version bigint NOT NULL, written_by text NOT NULL, "
                       "changed_at timestamptz NOT NULL DEFAULT now())");
        !r)
        return std::unexpected(r.error());
    auto found = c.run("SELECT version, written_by FROM schema_version");
    if (!found) return std::unexpected(found.error());
    SchemaState s;
    // A new database has no row: the version stays 0 and every upgrade runs.
    if (found->count() > 0) {
        s.version = found->integer(0, 0);
        s.written_by = std::string(found->text(0, 1));
    }
    if (s.version > program_schema) {
        s.read_only_reason = newer_schema_text(s.version, s.written_by);
        return s;
    }
    // The version found is the index of the first upgrade due: from 0 to 1 only kUpgrades[0] runs,
    // and when both are equal none does.
    for (std::int64_t v = s.version; v < program_schema; ++v)
        if (auto r = kUpgrades[static_cast<std::size_t>(v)](c); !r) return std::unexpected(r.error());
    // The table keeps a single row, inserted the first time and updated afterwards, which is why
    // the UPDATE needs no WHERE. It is written in the same transaction as the tables, so version
    // and tables cannot disagree after a failure.
    if (s.version < program_schema) {
        const std::string version = std::to_string(program_schema);
        auto r = found->count() > 0
                     ? c.run("UPDATE schema_version SET version = $1::bigint, written_by = $2, changed_at = now()",
                             {Param::text(version), Param::text(TAVOLINEX_VERSION)})
                     : c.run("INSERT INTO schema_version (version, written_by) VALUES ($1::bigint, $2)",
                             {Param::text(version), Param::text(TAVOLINEX_VERSION)});
        if (!r) return std::unexpected(r.error());
        s.version = program_schema;
        s.written_by = TAVOLINEX_VERSION;
    }
    return s;
}

}  // namespace

std::string_view table_of(Kind k) { return kKinds[static_cast<std::size_t>(k)].table; }
std::string_view kind_name(Kind k) { return kKinds[static_cast<std::size_t>(k)].name; }
// Matches the exact name; on false `out` keeps the value it had.
bool kind_from_name(std::string_view name, Kind& out) {
    for (const KindRow& k : kKinds)
        if (k.name == name) {
            out = k.kind;
            return true;
        }
    return false;
}

std::expected<SchemaState, StatementFailure> prepare_schema(Connection& c, std::int64_t program_schema) {
    // Checked before BEGIN, so a refusal leaves no transaction open. The upper bound also keeps
    // the upgrade loop inside kUpgrades.
    if (program_schema < 1 || program_schema > kSchemaVersion)
        return std::unexpected(StatementFailure{false, "", "schema version unknown to this program"});
    if (auto r = c.run("BEGIN"); !r) return std::unexpected(r.error());
    auto s = upgrade_in_transaction(c, program_schema);
    // A newer schema is read only: nothing was changed, so nothing is kept either.
    auto end = c.run(s && s->read_only_reason.empty() ? "COMMIT" : "ROLLBACK");
    // The upgrade's own error comes before one from the ROLLBACK, since it tells the cause. A
    // COMMIT that fails is reported too, or the caller would be told of a version that may not be
    // stored.
    if (!s) return s;
    if (!end) return std::unexpected(end.error());
    return s;
}

std::string newer_schema_text(std::int64_t found, std::string_view written_by) {
    return fmt::format("Il database sul server è stato aggiornato da una versione più nuova di TAVOLINEX ({}, schema "
                       "{}): questa versione ({}, schema {}) non ci scrive, per non rovinare quello che non conosce. "
                       "Aggiorna TAVOLINEX su questo computer.",
                       written_by, found, TAVOLINEX_VERSION, kSchemaVersion);
}

}  // namespace tavolinex::server
