// The import of a data folder onto the server and its export back into a folder.

#include "server/folder_copy.hpp"

#include <algorithm>
#include <map>
#include <set>
#include <system_error>

#include <fmt/format.h>

#include "costing/json/json_read.hpp"
#include "costing/listino.hpp"
#include "costing/preventivo.hpp"
#include "invoicing/invoice_json.hpp"
#include "production/produzione.hpp"
#include "storage/archivio.hpp"
#include "storage/data_files.hpp"
#include "storage/invii.hpp"
#include "storage/invoicing/invoice_store.hpp"
#include "storage/produzione_store.hpp"
#include "storage/safe_write.hpp"
#include "storage/thread_list_store.hpp"
#include "threads/thread_list.hpp"
#include "util/text.hpp"

namespace tavolinex::server {

namespace fs = std::filesystem;

namespace {

// A design file far past any real one (a large jacket back is a few hundred kilobytes).
constexpr std::uint64_t kDesignLimit = std::uint64_t{64} << 20;

using Existing = std::map<std::string, StoredRecord, std::less<>>;

// Loads the server's records of one kind, indexed by key, for put to compare against.
std::expected<Existing, std::string> existing(ServerStore& s, Kind kind) {
    auto all = s.list_records(kind, true);
    if (!all) return std::unexpected(all.error());
    Existing out;
    // The key is copied into the map's pair before the record is moved into it, so reading r.key
    // in the same call is sound.
    for (StoredRecord& r : *all) out.emplace(r.key, std::move(r));
    return out;
}

// Tells a record that was sent from one the server already had, so that the import can count them
// apart.
enum class Put { Written, Same };

// Writes the record unless the server holds the same text already.
std::expected<Put, std::string> put(ServerStore& s, Kind kind, const Existing& known, const std::string& key,
                                    const std::string& body, const ListColumns& columns) {
    const auto it = known.find(key);
    // The columns are compared too: a record with the same body but different list columns is
    // saved again.
    if (it != known.end() && it->second.body == body && it->second.columns == columns) return Put::Same;
    // A key absent from `known` is saved with version 0; a known one carries the version read with
    // the list.
    auto saved = s.save_record(kind, key, body, columns, it == known.end() ? 0 : it->second.row_version);
    if (!saved) return std::unexpected(saved.error());
    return Put::Written;
}

// Why a file was not copied, as the count says it: "P017.json danneggiato (...)".
std::string damaged(const fs::path& file, const DataFile& f, std::string_view why) {
    // `f.why` is the file reader's own reason. For a file that could be read, the caller's `why`
    // fills in when the reader gave none.
    if (f.state == DataFile::State::Unreadable) return fmt::format("{} illeggibile ({})", file.filename().string(), f.why);
    return fmt::format("{} danneggiato ({})", file.filename().string(), f.why.empty() ? why : f.why);
}

// The file names of a folder that end in ".json", sorted; leftovers of a stopped save left out.
std::vector<std::string> json_files(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    // The error-code forms do not throw on a file system error: a missing folder gives an empty
    // list, and a failure midway ends the walk with the names found so far.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // More than five characters, so a name always has something before ".json"; invoices()
        // relies on this when it cuts the ending off.
        if (name.size() > 5 && name.ends_with(".json") && !storage::is_leftover_name(name)) names.push_back(name);
    }
    // Directory order is unspecified. Sorting makes repeated imports agree on which of two quotes
    // with the same number is kept.
    std::sort(names.begin(), names.end());
    return names;
}

using jsonio::OJson;

// The files kept as records one by one: a part is an array of objects named by a key field,
// or an object keyed by its member names (`key_field` empty). The file's own text without
// those records, each part replaced by the list of its keys in the file's order, is kept
// under the file's name, so that the export puts every record back in its place.
struct Part {
    std::string_view member;  // empty: the whole file is the part
    Kind kind;
    std::string_view key_field;
};
// One file and the parts to be cut out of it; a file with named members can have several, such as
// the machines and jobs of produzione.json.
struct SplitFile {
    std::string_view file;
    std::vector<Part> parts;
};
// Import cuts by this table and export fetches kinds by it, so both must read the same entries. It
// is built once and lives until the program ends, which keeps the pointers from split_file valid.
const std::vector<SplitFile>& split_files() {
    static const std::vector<SplitFile> files{
        {"clienti.json", {{"", Kind::Customer, "id"}}},
        {"clienti_fiscali.json", {{"", Kind::FiscalCustomer, "id"}}},
        {"incassi.json", {{"", Kind::Payment, ""}}},
        {"invii.json", {{"inviati", Kind::SentMark, ""}, {"stampa", Kind::Printer, ""}}},
        {"produzione.json", {{"macchine", Kind::Machine, "id"}, {"lavori", Kind::Job, "numero"}}},
    };
    return files;
}
// Null means the file is kept whole.
const SplitFile* split_file(std::string_view name) {
    for (const SplitFile& f : split_files())
        if (f.file == name) return &f;
    return nullptr;
}

// Anything but a string member of an object gives "", so an odd record leaves its list column
// empty instead of throwing.
std::string text_at(const OJson& o, const char* member) {
    if (!o.is_object()) return "";
    const auto it = o.find(member);
    return it != o.end() && it->is_string() ? it->get<std::string>() : "";
}

// Derives the list columns from a record's key and body. They depend on nothing else, so unchanged
// data gives equal columns and put can recognise it.
ListColumns columns_of(Kind kind, const std::string& key, const OJson& e) {
    ListColumns c;
    switch (kind) {
        case Kind::Customer:
        case Kind::FiscalCustomer:
            // The column is a signed 64-bit number, hence the limit; a key that does not parse
            // within it leaves cliente_id unset.
            if (auto id = parse_decimal(key, static_cast<std::uint64_t>(INT64_MAX))) c.cliente_id = static_cast<std::int64_t>(*id);
            c.name = text_at(e, kind == Kind::Customer ? "nome" : "denominazione");
            // A fiscal customer without a denominazione is listed by nome and cognome; the space
            // is added only when there is a cognome.
            if (c.name.empty() && kind == Kind::FiscalCustomer)
                c.name = text_at(e, "nome") + (text_at(e, "cognome").empty() ? "" : " " + text_at(e, "cognome"));
            break;
        case Kind::Payment:
        case Kind::SentMark:
            // The whole value of these records is one string, used here as the date; a value of
            // another shape leaves the date empty.
            if (e.is_string()) c.date = e.get<std::string>();
            break;
        case Kind::Printer: c.name = text_at(e, "stampante"); break;
        case Kind::Machine: c.name = text_at(e, "nome"); break;
        case Kind::Job:
            c.state = text_at(e, "stato");
            c.date = text_at(e, "consegna");
            break;
        default: break;
    }
    return c;
}

// Invalid UTF-8 is replaced instead of throwing. The fixed two-space layout matters because put
// compares bodies as text: another layout would make every record look changed.
std::string dumped(const OJson& j) { return j.dump(2, ' ', false, OJson::error_handler_t::replace); }

}  // namespace

// Cuts a file all or nothing. Any part of an unexpected shape gives nullopt, and the import then
// keeps the file's text whole.
std::optional<Split> cut_into_records(std::string_view name, std::string_view text) {
    const SplitFile* f = split_file(name);
    if (f == nullptr) return std::nullopt;
    // With these arguments the parser returns a discarded value for bad JSON instead of throwing.
    OJson j = OJson::parse(text, nullptr, false);
    // Members are looked up by name below, which needs an object, unless the file itself is the
    // part.
    if (j.is_discarded() || (!j.is_object() && !f->parts.front().member.empty())) return std::nullopt;
    Split out;
    for (const Part& p : f->parts) {
        // Looking up a missing member adds it as null to this local copy. Null is neither object
        // nor array, so the next test rejects the file.
        OJson& part = p.member.empty() ? j : j[std::string(p.member)];
        if (!(p.key_field.empty() ? part.is_object() : part.is_array())) return std::nullopt;
        OJson order = OJson::array();
        // The set is made anew for each part, so a machine and a job may share a key.
        std::set<std::string> keys;
        for (auto it = part.begin(); it != part.end(); ++it) {
            std::string key;
            if (p.key_field.empty()) {
                key = it.key();
            } else {
                // An element that is no object or lacks the key field yields null, which the type
                // tests below refuse.
                const OJson& k = it->is_object() && it->contains(std::string(p.key_field)) ? (*it)[std::string(p.key_field)]
                                                                                            : OJson();
                // Numeric ids become decimal text, so 3 and "3" are the same key. Negative and
                // fractional numbers are refused.
                if (k.is_number_unsigned()) key = std::to_string(k.get<std::uint64_t>());
                else if (k.is_string()) key = k.get<std::string>();
                else return std::nullopt;
            }
            // Two records under one key could not both be stored, and an empty key names nothing.
            if (key.empty() || !keys.insert(key).second) return std::nullopt;
            out.records.push_back({p.kind, key, dumped(*it), columns_of(p.kind, key, *it)});
            order.push_back(key);
        }
        // The part now holds its keys alone: a customer list with ids 3 and 7 leaves ["3","7"].
        // When the file is the part, this replaces the whole document.
        part = std::move(order);
    }
    out.rest = dumped(j);
    return out;
}

// Reverses cut_into_records with the records as the server has them now. Text that does not look
// like a cut file is returned unchanged; a record that is not JSON is an error.
std::expected<std::string, std::string> join_records(std::string_view name, const std::string& rest,
                                                     const std::map<Kind, std::vector<StoredRecord>>& records) {
    const SplitFile* f = split_file(name);
    if (f == nullptr) return rest;
    OJson j = OJson::parse(rest, nullptr, false);
    if (j.is_discarded() || (!j.is_object() && !f->parts.front().member.empty())) return rest;
    // All parts are checked before any is rebuilt. A file that was stored whole has objects where
    // the keys would be, fails here and goes out as it is.
    for (const Part& p : f->parts) {
        OJson& part = p.member.empty() ? j : j[std::string(p.member)];
        if (!part.is_array() || !std::all_of(part.begin(), part.end(), [](const OJson& k) { return k.is_string(); }))
            return rest;
    }
    for (const Part& p : f->parts) {
        OJson& part = p.member.empty() ? j : j[std::string(p.member)];
        // Pointers into `records`, which the caller keeps alive for the whole call.
        std::map<std::string, const StoredRecord*> by_key;
        if (const auto of = records.find(p.kind); of != records.end())
            for (const StoredRecord& r : of->second) by_key.emplace(r.key, &r);
        std::vector<std::pair<std::string, OJson>> in_order;
        // Moves one record from by_key to the output list. Erasing it means that a key listed
        // twice is written once, and that what remains after the first loop is what the list does
        // not mention.
        auto take = [&](const std::string& key) -> std::expected<void, std::string> {
            const auto it = by_key.find(key);
            if (it == by_key.end()) return {};  // removed on the server
            // A body that is not JSON stops the join, so that a record is not silently left out of
            // the exported file.
            OJson body = OJson::parse(it->second->body, nullptr, false);
            if (body.is_discarded())
                return std::unexpected(fmt::format("Il dato {} {} sul server non è JSON: non lo esporto.", kind_name(p.kind), key));
            in_order.emplace_back(key, std::move(body));
            by_key.erase(it);
            return {};
        };
        for (const OJson& k : part)
            if (auto t = take(k.get<std::string>()); !t) return std::unexpected(t.error());
        // The keys are copied first because take erases from by_key, which would break a loop
        // running over it. These late records follow in text order, so "10" comes before "9".
        std::vector<std::string> more;
        for (const auto& [key, r] : by_key) more.push_back(key);
        for (const std::string& key : more)
            if (auto t = take(key); !t) return std::unexpected(t.error());
        // With the order ["3","7"] and records 3 and 9 on the server, the array holds 3 and then
        // 9: 7 was removed and 9 was added.
        OJson rebuilt = p.key_field.empty() ? OJson::object() : OJson::array();
        for (auto& [key, body] : in_order) {
            if (p.key_field.empty()) rebuilt[key] = std::move(body);
            else rebuilt.push_back(std::move(body));
        }
        part = std::move(rebuilt);
    }
    return dumped(j);
}

namespace {

// The state of one import, shared by its steps. whole_files finds the prefix that quotes needs,
// and quotes collects the designs that design_files reads. import_data_folder fills the members by
// position, so their order here is part of the interface.
struct Importer {
    ServerStore& s;
    fs::path folder;
    std::string today;
    ImportCount count;
    // The quotes' number prefix: the one from impostazioni.json, or the starting "P" if that file
    // is missing or does not read.
    std::string prefisso;
    // The quotes copied, with the design paths their lines name.
    std::vector<std::pair<std::string, std::vector<std::string>>> designs;

    // The server's records by kind, fetched when first needed and then reused for the rest of the
    // import.
    std::map<Kind, Existing> known;
    // The returned pointer stays valid when other kinds are added, since map nodes do not move.
    // The lists are not refreshed after a save, so a key must be put at most once per import; the
    // duplicate checks in cut_into_records and quotes see to that.
    std::expected<const Existing*, std::string> known_of(Kind kind) {
        if (auto it = known.find(kind); it != known.end()) return &it->second;
        auto e = existing(s, kind);
        if (!e) return std::unexpected(e.error());
        return &known.emplace(kind, std::move(*e)).first->second;
    }
    std::expected<Put, std::string> put_once(Kind kind, const std::string& key, const std::string& body,
                                             const ListColumns& columns) {
        auto k = known_of(kind);
        if (!k) return std::unexpected(k.error());
        auto done = put(s, kind, **k, key, body, columns);
        // Unchanged records are counted here for all kinds; callers count the written ones under
        // their own heading.
        if (done && *done == Put::Same) ++count.invariati;
        return done;
    }

    // Why the file does not read as the program's, or "" when it does; `largest` the largest
    // customer or machine id it holds.
    std::string check(std::string_view name, const std::string& text, std::uint64_t& largest) {
        if (name == "impostazioni.json") {
            auto r = impostazioni_from_json(text);
            // Besides checking the file, this keeps its prefix for quotes(), which runs later.
            if (r) prefisso = r->prefisso;
            return r ? "" : r.error();
        }
        if (name == "clienti.json") {
            auto r = clienti_from_json(text);
            if (r)
                for (const Cliente& c : *r) largest = std::max<std::uint64_t>(largest, c.id);
            return r ? "" : r.error();
        }
        if (name == "produzione.json") {
            auto r = produzione_from_json(text);
            if (r) largest = next_machine_id(*r) - 1;
            return r ? "" : r.error();
        }
        if (name == "invii.json") return "";  // its reader keeps what reads, as the folder does
        if (name == "fili.json") {
            auto r = thread_list_from_json(text);
            return r ? "" : r.error();
        }
        if (name == "fatturazione.json") {
            auto r = invoicing::fatturazione_from_json(text);
            return r ? "" : r.error();
        }
        if (name == "clienti_fiscali.json") {
            auto r = invoicing::clienti_fiscali_from_json(text);
            return r ? "" : r.error();
        }
        // Any name not handled above is read as incassi.json, so a new entry in kWholeFiles needs
        // a branch of its own before this line.
        auto r = invoicing::incassi_from_json(text);
        return r ? "" : r.error();
    }

    // Copies the files directly inside the data folder. A file that does not read is noted in
    // `saltati` and the import goes on; an error from the server stops it.
    std::expected<void, std::string> whole_files() {
        for (std::string_view name : kWholeFiles) {
            const fs::path file = folder / name;
            DataFile f = read_data_file(file, name == "clienti.json" ? CUSTOMER_BOOK_LIMIT
                                                  : name == "produzione.json" ? PRODUCTION_FILE_LIMIT
                                                                              : invoicing::INVOICING_FILE_LIMIT);
            // A folder need not hold every file, so a missing one is not reported.
            if (f.state == DataFile::State::Missing) continue;
            std::uint64_t largest = 0;
            if (f.state != DataFile::State::Read) {
                count.saltati.push_back(damaged(file, f, ""));
                continue;
            }
            // Checked before it is cut, so that nothing of a file its reader refuses reaches the
            // server.
            if (std::string why = check(name, f.text, largest); !why.empty()) {
                count.saltati.push_back(damaged(file, f, why));
                continue;
            }
            std::optional<Split> pieces = cut_into_records(name, f.text);
            // The records first: an import cut short leaves the file's order to the next one.
            if (pieces)
                for (const Piece& p : pieces->records) {
                    auto done = put_once(p.kind, p.key, p.body, p.columns);
                    if (!done) return std::unexpected(done.error());
                    // put_once has already counted it.
                    if (*done == Put::Same) continue;
                    if (p.kind == Kind::Customer) ++count.clienti;
                    else if (p.kind == Kind::Job) ++count.lavori;
                    else if (p.kind == Kind::SentMark) ++count.invii;
                    else ++count.altri;
                }
            // Stores what is left of a cut file, that is its other settings and the key lists, or
            // the entire text of an uncut one.
            auto done = put_once(Kind::Settings, std::string(name), pieces ? pieces->rest : f.text, {});
            if (!done) return std::unexpected(done.error());
            // For a cut file the records have been counted already, so its remainder does not
            // count as one more item.
            if (*done == Put::Written && !pieces) ++count.altri;
            // Ids given out later must not meet copied ones: with customers 3 and 12 the counter
            // is raised to 12. This also runs when every record was already on the server.
            if (name == "clienti.json" && largest > 0)
                if (auto r = s.raise_counter("clienti", largest); !r) return std::unexpected(r.error());
            if (name == "produzione.json" && largest > 0)
                if (auto r = s.raise_counter("macchine", largest); !r) return std::unexpected(r.error());
        }
        return {};
    }

    // Copies the quotes under the number written inside each file, whatever the file is called.
    std::expected<void, std::string> quotes() {
        const fs::path archive = folder / "preventivi";
        std::map<std::string, std::string> taken;  // number -> the file that gave it
        std::vector<std::string> numbers;
        for (const std::string& name : json_files(archive)) {
            const fs::path file = archive / name;
            DataFile f = read_data_file(file, QUOTE_FILE_LIMIT);
            if (f.state != DataFile::State::Read) {
                // A file that vanished between the listing and the reading is passed over without
                // a report.
                if (f.state != DataFile::State::Missing) count.saltati.push_back(damaged(file, f, ""));
                continue;
            }
            auto q = preventivo_from_json(f.text, today);
            if (!q) {
                count.saltati.push_back(damaged(file, f, q.error()));
                continue;
            }
            // The number is the record's key, so a quote without one cannot be stored.
            if (q->numero.empty()) {
                count.saltati.push_back(fmt::format("{} senza numero", name));
                continue;
            }
            // The first file in name order keeps the number. If a.json and b.json both hold P017,
            // a.json is copied and b.json is reported as skipped.
            if (auto [at, fresh] = taken.emplace(q->numero, name); !fresh) {
                count.saltati.push_back(fmt::format("{}: il numero {} è già quello di {}", name, q->numero, at->second));
                continue;
            }
            // Customer id 0 leaves the customer column unset.
            ListColumns columns{q->cliente.id != 0 ? std::optional<std::int64_t>(static_cast<std::int64_t>(q->cliente.id))
                                                   : std::nullopt,
                                std::string(to_text(q->stato)), q->data, q->cliente.nome};
            // The file's own text is stored, not a rewritten form of the parsed quote.
            auto done = put_once(Kind::Quote, q->numero, f.text, columns);
            if (!done) return std::unexpected(done.error());
            if (*done == Put::Written) ++count.preventivi;
            // Each path once, in line order, so two lines that use the same design give one link.
            std::vector<std::string> paths;
            for (const Riga& r : q->righe)
                if (!r.file.empty() && std::find(paths.begin(), paths.end(), r.file) == paths.end()) paths.push_back(r.file);
            // Also done for a quote the server already had, so that a repeated import can still
            // add designs missing at the first.
            if (!paths.empty()) designs.emplace_back(q->numero, std::move(paths));
            numbers.push_back(q->numero);
        }
        // The next number of the shop's prefix comes after every copied quote's.
        std::uint64_t largest = 0;
        for (const std::string& n : numbers) {
            // Numbers with another prefix, or with nothing after it, have no place in this
            // sequence.
            if (n.size() <= prefisso.size() || !n.starts_with(prefisso)) continue;
            // With the prefix "P", P009 and P017 give 9 and 17, so the counter is raised to 17. A
            // tail that is not a number is ignored.
            if (auto v = parse_u32(std::string_view(n).substr(prefisso.size()), PlusSign::Allowed))
                largest = std::max<std::uint64_t>(largest, *v);
        }
        // The counter's name includes the prefix, so each prefix has its own sequence.
        if (largest > 0)
            if (auto r = s.raise_counter(fmt::format("preventivi/{}", prefisso), largest); !r)
                return std::unexpected(r.error());
        return {};
    }

    // Copies the designs named by the quotes that quotes() accepted, so it must run after that
    // step. A design that is missing or does not read is reported and the rest go on.
    std::expected<void, std::string> design_files() {
        std::set<std::string> contents;  // new to the server's links in this import
        for (const auto& [quote, paths] : designs)
            for (const std::string& path : paths) {
                // The path is used as the quote gives it, not joined to the data folder.
                DataFile f = read_data_file(path, kDesignLimit);
                if (f.state != DataFile::State::Read) {
                    count.saltati.push_back(f.state == DataFile::State::Missing
                                                ? fmt::format("il disegno {} del preventivo {} non c'è", path, quote)
                                                : fmt::format("il disegno {} del preventivo {} non si legge ({})", path,
                                                              quote, f.why));
                    continue;
                }
                auto linked = s.put_quote_design(quote, path, f.text);
                if (!linked) return std::unexpected(linked.error());
                // Counted by content: one design linked to several quotes or under several paths
                // adds one to the total. The set holds the full text of each until the step ends.
                if (*linked) contents.insert(f.text);
            }
        count.disegni = contents.size();
        return {};
    }

    // Copies the invoices year by year; the folder gives the year and the file name the sequence
    // number.
    std::expected<void, std::string> invoices() {
        const fs::path root = folder / invoicing::kFattureFolder;
        std::vector<std::string> years;
        std::error_code ec;
        for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
            const std::string name = it->path().filename().string();
            // Year folders have names of exactly four digits; other entries are passed over.
            if (parse_u32(name, PlusSign::Refused) && name.size() == 4) years.push_back(name);
        }
        std::sort(years.begin(), years.end());
        for (const std::string& year : years) {
            std::uint64_t largest = 0;
            for (const std::string& name : json_files(root / year)) {
                const fs::path file = root / year / name;
                const auto seq = parse_u32(std::string_view(name).substr(0, name.size() - 5), PlusSign::Refused);
                // Five digits and ".json" make ten characters: "00012.json" is number 12, while
                // "12.json" is left out.
                if (!seq || name.size() != 10) continue;  // not an invoice's file name
                DataFile f = read_data_file(file, invoicing::INVOICE_FILE_LIMIT);
                if (f.state != DataFile::State::Read) {
                    if (f.state != DataFile::State::Missing)
                        count.saltati.push_back(fmt::format("fattura {}/{}", year, damaged(file, f, "")));
                    continue;
                }
                auto inv = invoicing::invoice_from_json(f.text);
                if (!inv) {
                    count.saltati.push_back(fmt::format("fattura {}/{}", year, damaged(file, f, inv.error())));
                    continue;
                }
                largest = std::max<std::uint64_t>(largest, *seq);
                const std::uint64_t id = inv->cessionario.id;
                ListColumns columns{id != 0 ? std::optional<std::int64_t>(static_cast<std::int64_t>(id)) : std::nullopt,
                                    std::string(inv->numero), inv->data, inv->nome_cliente};
                // The key keeps the leading zeros, as in "2024/00012"; export_data_folder splits
                // it at the slash again.
                auto done = put_once(Kind::Invoice, fmt::format("{}/{}", year, name.substr(0, 5)), f.text, columns);
                if (!done) return std::unexpected(done.error());
                if (*done == Put::Written) ++count.fatture;
            }
            // Numbering starts again each year, so each year has its own counter.
            if (largest > 0)
                if (auto r = s.raise_counter(fmt::format("fatture/{}", year), largest); !r) return std::unexpected(r.error());
        }
        return {};
    }
};

// Only 1 takes the singular: zero gives "0 preventivi".
std::string plural(std::size_t n, std::string_view one, std::string_view many) {
    return fmt::format("{} {}", n, n == 1 ? one : many);
}

}  // namespace

// The five main counts are shown even when zero, the others when there is something to tell. One
// quote alone gives "Copiati 1 preventivo, 0 clienti, 0 lavori, 0 fatture, 0 disegni; nessuno
// saltato."
std::string import_text(const ImportCount& c) {
    std::string out = fmt::format("Copiati {}, {}, {}, {}, {}", plural(c.preventivi, "preventivo", "preventivi"),
                                  plural(c.clienti, "cliente", "clienti"), plural(c.lavori, "lavoro", "lavori"),
                                  plural(c.fatture, "fattura", "fatture"), plural(c.disegni, "disegno", "disegni"));
    if (c.invii > 0) out += fmt::format(", {}", plural(c.invii, "invio", "invii"));
    if (c.altri > 0) out += fmt::format(", {}", plural(c.altri, "altro dato", "altri dati"));
    if (c.invariati > 0) out += fmt::format("; già uguali sul server: {}", c.invariati);
    if (c.saltati.empty()) return out + "; nessuno saltato.";
    out += fmt::format("; saltati {}: ", c.saltati.size());
    for (std::size_t i = 0; i < c.saltati.size(); ++i) out += (i ? ", " : "") + c.saltati[i];
    return out + ".";
}

// Runs the four steps in order and stops at the first server error. What was saved by then is not
// undone; running the import again finds it unchanged and carries on from there.
std::expected<ImportCount, std::string> import_data_folder(ServerStore& store, const fs::path& data_folder,
                                                           std::string_view today) {
    std::error_code ec;
    // Either of the two is enough to recognise a data folder; the error code keeps an unreadable
    // path from throwing.
    if (!fs::is_directory(data_folder / "preventivi", ec) && !fs::exists(data_folder / "impostazioni.json", ec))
        return std::unexpected(fmt::format("In {} non trovo una cartella dati di TAVOLINEX (né impostazioni.json né "
                                           "la cartella preventivi).",
                                           data_folder.string()));
    // "P" is the prefix until impostazioni.json gives another.
    Importer in{store, data_folder, std::string(today), {}, "P", {}, {}};
    // The settings first: the quotes' numbering follows their prefix.
    for (auto step : {&Importer::whole_files, &Importer::quotes, &Importer::design_files, &Importer::invoices})
        if (auto r = (in.*step)(); !r) return std::unexpected(r.error());
    return std::move(in.count);
}

std::string export_text(const ExportCount& c, const fs::path& folder) {
    return fmt::format("Esportati {}, {} e {} in {}.", plural(c.preventivi, "preventivo", "preventivi"),
                       plural(c.fatture, "fattura", "fatture"), plural(c.altri_file, "altro file", "altri file"),
                       folder.string());
}

// Writes the server's records as a data folder that import_data_folder can read back. An error
// midway leaves the files written so far, and the check for existing data then refuses a second
// export into the same folder.
std::expected<ExportCount, std::string> export_data_folder(ServerStore& store, const fs::path& target) {
    std::error_code ec;
    std::vector<std::string> found;
    // One existing file or folder is enough to refuse; the message names the first one found.
    for (std::string_view name : kWholeFiles)
        if (fs::exists(target / name, ec)) found.emplace_back(name);
    for (const char* name : {"preventivi", invoicing::kFattureFolder})
        if (fs::exists(target / name, ec)) found.emplace_back(name);
    if (!found.empty())
        return std::unexpected(fmt::format("La cartella {} contiene già una cartella dati ({}): non ci scrivo sopra. "
                                           "Scegli una cartella vuota o nuova.",
                                           target.string(), found.front()));
    // These three lists are fetched before anything is created, so a server that fails here leaves
    // the target untouched.
    auto settings = store.list_records(Kind::Settings);
    if (!settings) return std::unexpected(settings.error());
    auto quotes = store.list_records(Kind::Quote);
    if (!quotes) return std::unexpected(quotes.error());
    auto invoices = store.list_records(Kind::Invoice);
    if (!invoices) return std::unexpected(invoices.error());

    auto folder = [&](const fs::path& f) -> std::expected<void, std::string> {
        // Creates missing parents as well; a folder that already exists is no error.
        std::error_code made;
        fs::create_directories(f, made);
        if (made) return std::unexpected(save_error_text(f, made.message()));
        return {};
    };
    // Made even when there are no quotes, so that the result is still recognised as a data folder.
    if (auto r = folder(target / "preventivi"); !r) return std::unexpected(r.error());
    ExportCount count;
    std::map<Kind, std::vector<StoredRecord>> records;
    // The kinds of all cut files are collected before the first join, because join_records looks
    // its records up by kind.
    for (const SplitFile& f : split_files())
        for (const Part& p : f.parts) {
            auto all = store.list_records(p.kind);
            if (!all) return std::unexpected(all.error());
            records[p.kind] = std::move(*all);
        }
    for (const StoredRecord& r : *settings) {
        // Only the files of a data folder; a key of another kind of record is not a file name.
        if (std::find(std::begin(kWholeFiles), std::end(kWholeFiles), r.key) == std::end(kWholeFiles)) continue;
        // Puts the records back into a cut file; other files come through unchanged.
        auto text = join_records(r.key, r.body, records);
        if (!text) return std::unexpected(text.error());
        if (auto w = replace_file_safely(target / r.key, *text); !w) return std::unexpected(w.error());
        ++count.altri_file;
    }
    for (const StoredRecord& r : *quotes) {
        // The number may hold characters unfit for a file name. The import takes it from the
        // quote's text, so the changed name loses nothing.
        if (auto w = replace_file_safely(target / "preventivi" / (safe_file_name(r.key) + ".json"), r.body); !w)
            return std::unexpected(w.error());
        ++count.preventivi;
    }
    for (const StoredRecord& r : *invoices) {
        // "{anno}/{NNNNN}", as the import keys them.
        const auto slash = r.key.find('/');
        const auto anno = parse_u32(std::string_view(r.key).substr(0, slash), PlusSign::Refused);
        // Without the slash test, npos + 1 would wrap to 0 and a key such as "2024" would be read
        // as year and number at once.
        const auto seq = slash == std::string::npos ? std::nullopt
                                                    : parse_u32(std::string_view(r.key).substr(slash + 1), PlusSign::Refused);
        // A key of another form has no place in the year folders and is left out of the export and
        // its count.
        if (!anno || !seq) continue;
        const fs::path file = invoicing::invoice_file(target, *anno, *seq);
        // The year's folder is created when its first invoice is written.
        if (auto f = folder(file.parent_path()); !f) return std::unexpected(f.error());
        if (auto w = replace_file_safely(file, r.body); !w) return std::unexpected(w.error());
        ++count.fatture;
    }
    return count;
}

}  // namespace tavolinex::server
