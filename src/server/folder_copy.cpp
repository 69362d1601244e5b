// The import of a data folder onto the server and its export back into a folder.

#include "server/folder_copy.hpp"

#include <algorithm>
#include <map>
#include <set>
#include <system_error>

#include <fmt/format.h>

#include "costing/listino.hpp"
#include "costing/preventivo.hpp"
#include "invoicing/fattura_json.hpp"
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

std::expected<Existing, std::string> existing(ServerStore& s, Kind kind) {
    auto all = s.list_records(kind, true);
    if (!all) return std::unexpected(all.error());
    Existing out;
    for (StoredRecord& r : *all) out.emplace(r.key, std::move(r));
    return out;
}

enum class Put { Written, Same };

// Writes the record unless the server holds the same text already.
std::expected<Put, std::string> put(ServerStore& s, Kind kind, const Existing& known, const std::string& key,
                                    const std::string& body, const ListColumns& columns) {
    const auto it = known.find(key);
    if (it != known.end() && it->second.body == body && it->second.columns == columns) return Put::Same;
    auto saved = s.save_record(kind, key, body, columns, it == known.end() ? 0 : it->second.row_version);
    if (!saved) return std::unexpected(saved.error());
    return Put::Written;
}

// Why a file was not copied, as the count says it: "P017.json danneggiato (...)".
std::string damaged(const fs::path& file, const DataFile& f, std::string_view why) {
    if (f.state == DataFile::State::Unreadable) return fmt::format("{} illeggibile ({})", file.filename().string(), f.why);
    return fmt::format("{} danneggiato ({})", file.filename().string(), f.why.empty() ? why : f.why);
}

// The file names of a folder that end in ".json", sorted; leftovers of a stopped save left out.
std::vector<std::string> json_files(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() > 5 && name.ends_with(".json") && !storage::is_leftover_name(name)) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

struct Importer {
    ServerStore& s;
    fs::path folder;
    std::string today;
    ImportCount count;
    std::string prefisso;
    // The quotes copied, with the design paths their lines name.
    std::vector<std::pair<std::string, std::vector<std::string>>> designs;

    std::expected<void, std::string> whole_files() {
        auto known = existing(s, Kind::Settings);
        if (!known) return std::unexpected(known.error());
        for (std::string_view name : kWholeFiles) {
            const fs::path file = folder / name;
            DataFile f = read_data_file(file, name == "clienti.json" ? CUSTOMER_BOOK_LIMIT
                                                  : name == "produzione.json" ? PRODUCTION_FILE_LIMIT
                                                                              : invoicing::INVOICING_FILE_LIMIT);
            if (f.state == DataFile::State::Missing) continue;
            if (f.state != DataFile::State::Read) {
                count.saltati.push_back(damaged(file, f, ""));
                continue;
            }
            std::size_t held = 0;  // customers, jobs, sent quotes
            std::uint64_t largest = 0;
            std::string why;
            if (name == "impostazioni.json") {
                if (auto r = impostazioni_from_json(f.text)) prefisso = r->prefisso; else why = r.error();
            } else if (name == "clienti.json") {
                if (auto r = clienti_from_json(f.text)) {
                    held = r->size();
                    for (const Cliente& c : *r) largest = std::max<std::uint64_t>(largest, c.id);
                } else {
                    why = r.error();
                }
            } else if (name == "produzione.json") {
                if (auto r = produzione_from_json(f.text)) {
                    held = r->lavori.size();
                    largest = next_machine_id(*r) - 1;
                } else {
                    why = r.error();
                }
            } else if (name == "invii.json") {
                held = parse_send_memory(f.text).inviati.size();  // keeps what reads, as the folder does
            } else if (name == "fili.json") {
                if (auto r = thread_list_from_json(f.text); !r) why = r.error();
            } else if (name == "fatturazione.json") {
                if (auto r = invoicing::fatturazione_from_json(f.text); !r) why = r.error();
            } else if (name == "clienti_fiscali.json") {
                if (auto r = invoicing::clienti_fiscali_from_json(f.text); !r) why = r.error();
            } else if (auto r = invoicing::incassi_from_json(f.text); !r) {
                why = r.error();
            }
            if (!why.empty()) {
                count.saltati.push_back(damaged(file, f, why));
                continue;
            }
            auto done = put(s, Kind::Settings, *known, std::string(name), f.text, {});
            if (!done) return std::unexpected(done.error());
            if (name == "clienti.json" && largest > 0)
                if (auto r = s.raise_counter("clienti", largest); !r) return std::unexpected(r.error());
            if (name == "produzione.json" && largest > 0)
                if (auto r = s.raise_counter("macchine", largest); !r) return std::unexpected(r.error());
            if (*done == Put::Same) {
                ++count.invariati;
                continue;
            }
            if (name == "clienti.json") count.clienti += held;
            else if (name == "produzione.json") count.lavori += held;
            else if (name == "invii.json") count.invii += held;
            else ++count.altri_file;
        }
        return {};
    }

    std::expected<void, std::string> quotes() {
        auto known = existing(s, Kind::Quote);
        if (!known) return std::unexpected(known.error());
        const fs::path archive = folder / "preventivi";
        std::map<std::string, std::string> taken;  // number -> the file that gave it
        std::vector<std::string> numbers;
        for (const std::string& name : json_files(archive)) {
            const fs::path file = archive / name;
            DataFile f = read_data_file(file, QUOTE_FILE_LIMIT);
            if (f.state != DataFile::State::Read) {
                if (f.state != DataFile::State::Missing) count.saltati.push_back(damaged(file, f, ""));
                continue;
            }
            auto q = preventivo_from_json(f.text, today);
            if (!q) {
                count.saltati.push_back(damaged(file, f, q.error()));
                continue;
            }
            if (q->numero.empty()) {
                count.saltati.push_back(fmt::format("{} senza numero", name));
                continue;
            }
            if (auto [at, fresh] = taken.emplace(q->numero, name); !fresh) {
                count.saltati.push_back(fmt::format("{}: il numero {} è già quello di {}", name, q->numero, at->second));
                continue;
            }
            ListColumns columns{q->cliente.id != 0 ? std::optional<std::int64_t>(static_cast<std::int64_t>(q->cliente.id))
                                                   : std::nullopt,
                                std::string(to_text(q->stato)), q->data, q->cliente.nome};
            auto done = put(s, Kind::Quote, *known, q->numero, f.text, columns);
            if (!done) return std::unexpected(done.error());
            *done == Put::Same ? ++count.invariati : ++count.preventivi;
            std::vector<std::string> paths;
            for (const Riga& r : q->righe)
                if (!r.file.empty() && std::find(paths.begin(), paths.end(), r.file) == paths.end()) paths.push_back(r.file);
            if (!paths.empty()) designs.emplace_back(q->numero, std::move(paths));
            numbers.push_back(q->numero);
        }
        // The next number of the shop's prefix comes after every copied quote's.
        std::uint64_t largest = 0;
        for (const std::string& n : numbers) {
            if (n.size() <= prefisso.size() || !n.starts_with(prefisso)) continue;
            if (auto v = parse_u32(std::string_view(n).substr(prefisso.size()), PlusSign::Allowed))
                largest = std::max<std::uint64_t>(largest, *v);
        }
        if (largest > 0)
            if (auto r = s.raise_counter(fmt::format("preventivi/{}", prefisso), largest); !r)
                return std::unexpected(r.error());
        return {};
    }

    std::expected<void, std::string> design_files() {
        std::set<std::string> contents;  // new to the server's links in this import
        for (const auto& [quote, paths] : designs)
            for (const std::string& path : paths) {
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
                if (*linked) contents.insert(f.text);
            }
        count.disegni = contents.size();
        return {};
    }

    std::expected<void, std::string> invoices() {
        auto known = existing(s, Kind::Invoice);
        if (!known) return std::unexpected(known.error());
        const fs::path root = folder / invoicing::kFattureFolder;
        std::vector<std::string> years;
        std::error_code ec;
        for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
            const std::string name = it->path().filename().string();
            if (parse_u32(name, PlusSign::Refused) && name.size() == 4) years.push_back(name);
        }
        std::sort(years.begin(), years.end());
        for (const std::string& year : years) {
            std::uint64_t largest = 0;
            for (const std::string& name : json_files(root / year)) {
                const fs::path file = root / year / name;
                const auto seq = parse_u32(std::string_view(name).substr(0, name.size() - 5), PlusSign::Refused);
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
                auto done = put(s, Kind::Invoice, *known, fmt::format("{}/{}", year, name.substr(0, 5)), f.text, columns);
                if (!done) return std::unexpected(done.error());
                *done == Put::Same ? ++count.invariati : ++count.fatture;
            }
            if (largest > 0)
                if (auto r = s.raise_counter(fmt::format("fatture/{}", year), largest); !r) return std::unexpected(r.error());
        }
        return {};
    }
};

std::string plural(std::size_t n, std::string_view one, std::string_view many) {
    return fmt::format("{} {}", n, n == 1 ? one : many);
}

}  // namespace

std::string import_text(const ImportCount& c) {
    std::string out = fmt::format("Copiati {}, {}, {}, {}, {}", plural(c.preventivi, "preventivo", "preventivi"),
                                  plural(c.clienti, "cliente", "clienti"), plural(c.lavori, "lavoro", "lavori"),
                                  plural(c.fatture, "fattura", "fatture"), plural(c.disegni, "disegno", "disegni"));
    if (c.invii > 0) out += fmt::format(", {}", plural(c.invii, "invio", "invii"));
    if (c.altri_file > 0) out += fmt::format(", {}", plural(c.altri_file, "altro file", "altri file"));
    if (c.invariati > 0) out += fmt::format("; già uguali sul server: {}", c.invariati);
    if (c.saltati.empty()) return out + "; nessuno saltato.";
    out += fmt::format("; saltati {}: ", c.saltati.size());
    for (std::size_t i = 0; i < c.saltati.size(); ++i) out += (i ? ", " : "") + c.saltati[i];
    return out + ".";
}

std::expected<ImportCount, std::string> import_data_folder(ServerStore& store, const fs::path& data_folder,
                                                           std::string_view today) {
    std::error_code ec;
    if (!fs::is_directory(data_folder / "preventivi", ec) && !fs::exists(data_folder / "impostazioni.json", ec))
        return std::unexpected(fmt::format("In {} non trovo una cartella dati di TAVOLINEX (né impostazioni.json né "
                                           "la cartella preventivi).",
                                           data_folder.string()));
    Importer in{store, data_folder, std::string(today), {}, "P", {}};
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

std::expected<ExportCount, std::string> export_data_folder(ServerStore& store, const fs::path& target) {
    std::error_code ec;
    std::vector<std::string> found;
    for (std::string_view name : kWholeFiles)
        if (fs::exists(target / name, ec)) found.emplace_back(name);
    for (const char* name : {"preventivi", invoicing::kFattureFolder})
        if (fs::exists(target / name, ec)) found.emplace_back(name);
    if (!found.empty())
        return std::unexpected(fmt::format("La cartella {} contiene già una cartella dati ({}): non ci scrivo sopra. "
                                           "Scegli una cartella vuota o nuova.",
                                           target.string(), found.front()));
    auto settings = store.list_records(Kind::Settings);
    if (!settings) return std::unexpected(settings.error());
    auto quotes = store.list_records(Kind::Quote);
    if (!quotes) return std::unexpected(quotes.error());
    auto invoices = store.list_records(Kind::Invoice);
    if (!invoices) return std::unexpected(invoices.error());

    auto folder = [&](const fs::path& f) -> std::expected<void, std::string> {
        std::error_code made;
        fs::create_directories(f, made);
        if (made) return std::unexpected(save_error_text(f, made.message()));
        return {};
    };
    if (auto r = folder(target / "preventivi"); !r) return std::unexpected(r.error());
    ExportCount count;
    for (const StoredRecord& r : *settings) {
        // Only the files this program keeps whole; a key of another kind of record is not a file name.
        if (std::find(std::begin(kWholeFiles), std::end(kWholeFiles), r.key) == std::end(kWholeFiles)) continue;
        if (auto w = replace_file_safely(target / r.key, r.body); !w) return std::unexpected(w.error());
        ++count.altri_file;
    }
    for (const StoredRecord& r : *quotes) {
        if (auto w = replace_file_safely(target / "preventivi" / (safe_file_name(r.key) + ".json"), r.body); !w)
            return std::unexpected(w.error());
        ++count.preventivi;
    }
    for (const StoredRecord& r : *invoices) {
        // "{anno}/{NNNNN}", as the import keys them.
        const auto slash = r.key.find('/');
        const auto anno = parse_u32(std::string_view(r.key).substr(0, slash), PlusSign::Refused);
        const auto seq = slash == std::string::npos ? std::nullopt
                                                    : parse_u32(std::string_view(r.key).substr(slash + 1), PlusSign::Refused);
        if (!anno || !seq) continue;
        const fs::path file = invoicing::invoice_file(target, *anno, *seq);
        if (auto f = folder(file.parent_path()); !f) return std::unexpected(f.error());
        if (auto w = replace_file_safely(file, r.body); !w) return std::unexpected(w.error());
        ++count.fatture;
    }
    return count;
}

}  // namespace tavolinex::server
