#pragma once
// A data folder copied onto the server ("Copia la cartella dati sul server") and the way back
// ("Esporta in una cartella dati"), so that a shop can move either way and is never locked in.
//
// What becomes which record, each body the file's own text, byte for byte:
// - every quote file of "preventivi" is one Quote record, keyed by its number, with the list
//   columns (customer id, state, date, customer name);
// - every issued invoice "fatture/{anno}/{NNNNN}.json" is one Invoice record, keyed
//   "{anno}/{NNNNN}", with the customer id, the date and the customer's name;
// - the files that list records are cut into one record each, the JSON of the record as the
//   file holds it: every customer of clienti.json (Customer, keyed by its id), machine and job
//   of produzione.json (Machine by id, Job by quote number), sent day and printer of
//   invii.json (SentMark by quote number, Printer by computer), customer's fiscal data of
//   clienti_fiscali.json (FiscalCustomer by id) and payment of incassi.json (Payment by
//   invoice id). What remains of such a file (its settings, its other keys), with each list
//   replaced by its keys in the file's order, is a Settings record under the file's name, so
//   the export puts every record back in its place; a file that cannot be cut without losing
//   a record (a hand-edited book that repeats an id) is kept whole there instead;
// - impostazioni.json, fili.json and fatturazione.json are one Settings record each, under
//   their file name;
// - every design file named by a line of a saved quote is kept once per content and linked to
//   the quote and the line's path.
// The numberings (quotes of the shop's prefix, customers, machines, each year's invoices) are
// raised so that the server's numbers go on after the folder's.
//
// An import compares each record with what the server holds: the same text is left alone, a
// different one replaces it, so importing one folder twice adds nothing. Every file is first
// read with the program's own reader: one that does not read is skipped, and said why.

#include <cstddef>
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/server_store.hpp"

namespace tavolinex::server {

// The whole files of a data folder kept as one Settings record each, by their name.
inline constexpr std::string_view kWholeFiles[] = {"impostazioni.json", "clienti.json",        "produzione.json",
                                                   "invii.json",        "fili.json",           "fatturazione.json",
                                                   "clienti_fiscali.json", "incassi.json"};

// A file that lists records, cut into them: `rest` is the file without them, each list
// replaced by its keys in the file's order. Nothing for a file of another name, one that is
// not JSON, or one that cannot be cut without losing a record (a key missing or repeated).
struct Piece {
    Kind kind;
    std::string key;
    std::string body;
    ListColumns columns;
};
struct Split {
    std::string rest;
    std::vector<Piece> records;
};
std::optional<Split> cut_into_records(std::string_view file_name, std::string_view text);
// The file again from its `rest` and the records of its kinds: each record in its place, the
// ones the file did not hold (made on the server) after them by key, the ones gone from the
// server left out. A `rest` that lists no keys (a file kept whole) is given back as it is.
[[nodiscard]] std::expected<std::string, std::string> join_records(
    std::string_view file_name, const std::string& rest, const std::map<Kind, std::vector<StoredRecord>>& records);

struct ImportCount {
    // Added or changed on the server by this import; a whole file counts what it holds.
    // `altri`: machines, printers, customers' fiscal data, payments and the files kept whole.
    std::size_t preventivi = 0, clienti = 0, lavori = 0, invii = 0, fatture = 0, disegni = 0, altri = 0;
    // Records the server already held with the same text.
    std::size_t invariati = 0;
    // "P017.json danneggiato (...)", one sentence per file or design not copied.
    std::vector<std::string> saltati;
};
// "Copiati 1000 preventivi, 120 clienti, 40 lavori, 12 fatture, 310 disegni; saltati 2: ...".
std::string import_text(const ImportCount& c);

// Copies the data folder `data_folder` (the folder holding impostazioni.json and
// "preventivi") onto the server. `today` ("%Y-%m-%d") stands for a quote's missing date as
// the folder's reader does. Fails only when the server does (nothing read is lost: repeating
// the import goes on where it stopped) or when the folder cannot be listed.
[[nodiscard]] std::expected<ImportCount, std::string> import_data_folder(ServerStore& store,
                                                                         const std::filesystem::path& data_folder,
                                                                         std::string_view today);

struct ExportCount {
    std::size_t preventivi = 0, fatture = 0, altri_file = 0;
};
// "Esportati 1000 preventivi, 12 fatture e 8 altri file in {folder}."
std::string export_text(const ExportCount& c, const std::filesystem::path& folder);

// Writes the server's records as a data folder at `target` (made when missing), each file by
// safe replacement, so the folder mode reads it as it is. Refused when `target` already holds
// a data folder, so that nothing of it is ever written over. The design files stay on the
// server: their paths belong to the computer that made the quote.
[[nodiscard]] std::expected<ExportCount, std::string> export_data_folder(ServerStore& store,
                                                                         const std::filesystem::path& target);

}  // namespace tavolinex::server
