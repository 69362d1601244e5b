#pragma once
// The program's tables on the server, created and upgraded by the program itself: a table
// holds the schema's version, each upgrade runs in one transaction with the version it leads
// to, and a program that finds a newer schema than it knows leaves it alone and only reads.
//
// Every record the data folder holds in a file is a row: the same JSON text the file holds
// (`body`), its key (a quote's or job's number, a customer's id, "2025/00001" for an invoice),
// the columns the lists need (cliente_id, state, date, name), the row version that a save must
// name to replace it, and when it last changed.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "server/connection.hpp"

namespace tavolinex::server {

// The schema this program writes. Version 1: the record tables, counters, design files.
inline constexpr std::int64_t kSchemaVersion = 1;

// The kinds of record, each a table of the same shape.
enum class Kind { Settings, Customer, Quote, Job, Machine, SentMark, Printer, Invoice, FiscalCustomer, Payment };
inline constexpr Kind kAllKinds[] = {Kind::Settings, Kind::Customer, Kind::Quote,   Kind::Job,
                                     Kind::Machine,  Kind::SentMark, Kind::Printer, Kind::Invoice,
                                     Kind::FiscalCustomer, Kind::Payment};
// Its table's name, a constant of this program.
std::string_view table_of(Kind k);
// Its name in notifications: "impostazioni", "cliente", "preventivo", "lavoro", "macchina",
// "invio", "stampante", "fattura", "cliente_fiscale", "incasso".
std::string_view kind_name(Kind k);
bool kind_from_name(std::string_view name, Kind& out);

struct SchemaState {
    std::int64_t version = 0;   // as found on the server once prepared
    std::string written_by;     // the program version that last upgraded it
    // Empty when this program may write; else why not, for the status line.
    std::string read_only_reason;
};

// Creates or upgrades the schema to kSchemaVersion (`program_schema` in the tests, standing
// for an older program) in one transaction, holding a lock so that two computers starting at
// once do not both upgrade. A newer schema is left as it is and named in `read_only_reason`.
[[nodiscard]] std::expected<SchemaState, StatementFailure> prepare_schema(Connection& c,
                                                                          std::int64_t program_schema = kSchemaVersion);

// "Il database sul server è stato aggiornato da una versione più nuova di TAVOLINEX (...)".
std::string newer_schema_text(std::int64_t found, std::string_view written_by);

}  // namespace tavolinex::server
