// Reading and writing the invoicing files, and taking invoice numbers safely.

#include "storage/invoicing/invoice_store.hpp"

#include <algorithm>
#include <system_error>

#include <fmt/format.h>

#include "invoicing/invoice_xml.hpp"
#include "storage/archivio.hpp"
#include "storage/data_files.hpp"
#include "util/dates.hpp"
#include "util/files.hpp"

namespace tavolinex::invoicing {

namespace {

// Keeps the shop's fiscal data, the customers' fiscal data, the payments and the issued invoices
// as JSON files, with an InvoiceStore as the copy in memory. Loading fills the store and collects
// a sentence for each file it cannot use, instead of failing. A change takes the lock beside its
// file, reads the disk again, alters that fresh record and writes it back, so that a store loaded
// earlier does not undo another computer's change. Issuing holds the counter file's lock while it
// picks a number and claims the invoice's own file. The exports work from the store and write to
// the output folder.
constexpr std::string_view kBusy = "un altro computer lo sta scrivendo, riprova tra un momento";
// Names taken by another program that does not hold the lock, tried past before giving up.
constexpr int kMostTaken = 50;

// The lock's name comes from this path too, so saving the shop's data and issuing an invoice keep
// each other out.
std::filesystem::path fatturazione_path(const InvoiceStore& s) {
    return s.data_folder / kFatturazioneFile;
}

// Stricter than std::stoul, which would also take a sign or leading blanks; callers check with
// this before converting.
bool all_digits(std::string_view s) {
    return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
}

// The sequence an invoice file's name gives ("00012.json" is 12); nothing for other names.
std::optional<std::uint32_t> sequence_of(const std::filesystem::path& p) {
    const std::string name = p.filename().string();
    // Five digits and ".json" make ten characters: "00012.json" passes, "12.json" does not. The
    // length is tested first because substr(5) throws on a shorter name.
    if (name.size() != 10 || name.substr(5) != ".json" || !all_digits(name.substr(0, 5))) return std::nullopt;
    const auto n = static_cast<std::uint32_t>(std::stoul(name.substr(0, 5)));
    return n == 0 ? std::nullopt : std::optional(n);
}

// Goes by file names alone, so an invoice whose content cannot be read still holds its number.
// Gaps are not filled: files 1, 2 and 5 give 5. A year with no folder yet gives 0.
std::uint32_t last_on_disk(const std::filesystem::path& data_folder, std::uint32_t anno) {
    std::uint32_t last = 0;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(data_folder / kFattureFolder / std::to_string(anno), ec), end;
         !ec && it != end; it.increment(ec))
        if (auto n = sequence_of(it->path())) last = std::max(last, *n);
    return last;
}

// A file read for a write: its record, or its start value when missing or damaged.
template <class T>
struct ReadForWrite {
    T value{};
    // Tells write_over to have the old file put aside before it is replaced.
    bool damaged = false;
};
// The caller must hold the file's lock from before this read until write_over is done, or a change
// made in between would be lost. A missing file is an ordinary start; one that is too large or
// does not parse also gives the start value, but marked as damaged.
template <class T, class Parse>
std::expected<ReadForWrite<T>, std::string> read_for_write(const std::filesystem::path& file, std::uint64_t limit,
                                                           Parse&& parse) {
    const DataFile d = read_data_file(file, limit);
    ReadForWrite<T> out;
    switch (d.state) {
        case DataFile::State::Missing: return out;
        // What the file holds is unknown here, so the change is refused rather than written over
        // it.
        case DataFile::State::Unreadable: return std::unexpected(unreadable_save_error(file, d.why));
        case DataFile::State::TooLarge: out.damaged = true; return out;
        case DataFile::State::Read: break;
    }
    if (auto p = parse(d.text))
        out.value = std::move(*p);
    else
        out.damaged = true;
    return out;
}

// Writes a changed record over its file, a damaged one first put aside.
std::expected<void, std::string> write_over(InvoiceStore& store, const std::filesystem::path& file, bool damaged,
                                            const std::string& text) {
    // The order matters: if the damaged file cannot be put aside, nothing is written and it stays
    // where it was. The note is stored before the replacement, so it is there even when that
    // fails.
    auto aside = put_aside_if_damaged(file, damaged);
    if (!aside) return std::unexpected(aside.error());
    store.nota = std::move(*aside);
    return replace_file_safely(file, text);
}

// Leaves `out` untouched when the file is missing or unusable, so the caller must have reset it
// first. `what_now` is the consequence told to the user.
template <class T, class Parse>
void load_one(InvoiceStore& store, const char* name, Parse&& parse, T& out, std::string_view what_now) {
    const std::filesystem::path file = store.data_folder / name;
    const DataFile d = read_data_file(file, INVOICING_FILE_LIMIT);
    if (d.state == DataFile::State::Missing) return;
    // Kept apart from the damaged cases because saving differs: read_for_write refuses an
    // unreadable file, while a damaged one is put aside at the first save, as the notes below
    // announce.
    if (d.state == DataFile::State::Unreadable) {
        store.problemi.push_back(unreadable_file_note(file, d.why, what_now));
        return;
    }
    if (d.state == DataFile::State::TooLarge) {
        store.problemi.push_back(damaged_file_note(file, d.why, what_now, "Al primo salvataggio"));
        return;
    }
    auto p = parse(d.text);
    if (!p) {
        store.problemi.push_back(damaged_file_note(file, p.error(), what_now, "Al primo salvataggio"));
        return;
    }
    out = std::move(*p);
}

void load_invoices(InvoiceStore& store) {
    std::error_code ec;
    const std::filesystem::path root = store.data_folder / kFattureFolder;
    for (std::filesystem::directory_iterator years(root, ec), end; !ec && years != end; years.increment(ec)) {
        const std::string year_name = years->path().filename().string();
        if (year_name.size() != 4 || !all_digits(year_name)) continue;
        const auto anno = static_cast<std::uint32_t>(std::stoul(year_name));
        // The inner walk has its own error code, so a year folder that cannot be listed does not
        // end the walk over the other years.
        std::error_code ec2;
        for (std::filesystem::directory_iterator it(years->path(), ec2), end2; !ec2 && it != end2; it.increment(ec2)) {
            const auto seq = sequence_of(it->path());
            if (!seq) continue;
            const DataFile d = read_data_file(it->path(), INVOICE_FILE_LIMIT);
            std::string why = d.why;
            if (d.state == DataFile::State::Read) {
                auto f = invoice_from_json(d.text);
                // Folder, file name and content must agree: a file 00012.json whose record says
                // sequence 13 is reported as a problem and not listed under either number.
                if (f && f->anno == anno && f->sequenza == *seq && is_issued(*f)) {
                    store.fatture.push_back(std::move(*f));
                    continue;
                }
                why = f ? std::string("il numero nel file non è quello del suo nome") : f.error();
            }
            // Its number stays taken: the next invoice gets the one after it, and the file is
            // left as it is for a person to look at.
            store.problemi.push_back(fmt::format(
                "La fattura {} non si legge ({}): non compare nel registro, il suo numero resta preso e il file non "
                "viene toccato.",
                it->path().string(), why));
        }
    }
    // Directory iteration has no set order, so the list is put in order of year and then number.
    std::sort(store.fatture.begin(), store.fatture.end(), [](const Fattura& a, const Fattura& b) {
        return a.anno != b.anno ? a.anno < b.anno : a.sequenza < b.sequenza;
    });
}

}  // namespace

// The inverse of sequence_of: year 2024 and number 12 give "2024/00012.json" under the invoices
// folder. The padding must stay at five digits, or the files would no longer be recognised.
std::filesystem::path invoice_file(const std::filesystem::path& data_folder, std::uint32_t anno,
                                   std::uint32_t sequenza) {
    return data_folder / kFattureFolder / std::to_string(anno) / fmt::format("{:05}.json", sequenza);
}

InvoiceStore load_invoice_store(const std::filesystem::path& data_folder) {
    InvoiceStore store;
    store.data_folder = data_folder;
    reload_invoice_store(store);
    return store;
}

// Everything loaded is cleared first, since load_one does not touch its output on failure and old
// values would otherwise remain. The folder and the lock times are kept.
void reload_invoice_store(InvoiceStore& store) {
    store.problemi.clear();
    store.fatture.clear();
    // The file also holds the numbering, which is not copied to the store: issue_invoice reads it
    // afresh under the lock.
    FileFatturazione fz;
    load_one(store, kFatturazioneFile, fatturazione_from_json, fz,
             "i dati fiscali del negozio ripartono vuoti (la numerazione si ricava dalle fatture)");
    store.negozio = fz.negozio;
    store.clienti.clear();
    load_one(store, kClientiFiscaliFile, clienti_fiscali_from_json, store.clienti,
             "i dati fiscali dei clienti ripartono vuoti");
    store.incassi.clear();
    load_one(store, kIncassiFile, incassi_from_json, store.incassi, "nessuna fattura risulta incassata");
    load_invoices(store);
}

std::expected<void, std::string> save_shop_fiscal_data(InvoiceStore& store, const DatiNegozio& d) {
    const std::filesystem::path file = fatturazione_path(store);
    auto lock = storage::lock_beside(file, kBusy, store.lock_times);
    if (!lock) return std::unexpected(lock.error());
    auto disk = read_for_write<FileFatturazione>(file, INVOICING_FILE_LIMIT, fatturazione_from_json);
    if (!disk) return std::unexpected(disk.error());
    // Only the shop's part is replaced; the numbering just read from disk goes back as it was.
    disk->value.negozio = d;
    if (auto w = write_over(store, file, disk->damaged, fatturazione_to_json(disk->value)); !w) return w;
    store.negozio = d;
    return {};
}

std::expected<void, std::string> save_customer_fiscal_data(InvoiceStore& store, const DatiCliente& d) {
    // The records are keyed by customer number, and 0 stands for a customer not saved yet.
    if (d.id == 0) return std::unexpected("Salva prima il cliente nella rubrica: i dati fiscali vanno con il suo numero.");
    const std::filesystem::path file = store.data_folder / kClientiFiscaliFile;
    auto lock = storage::lock_beside(file, kBusy, store.lock_times);
    if (!lock) return std::unexpected(lock.error());
    auto disk = read_for_write<ClientiFiscali>(file, INVOICING_FILE_LIMIT, clienti_fiscali_from_json);
    if (!disk) return std::unexpected(disk.error());
    disk->value[d.id] = d;
    if (auto w = write_over(store, file, disk->damaged, clienti_fiscali_to_json(disk->value)); !w) return w;
    // Takes the whole map as written, so entries changed by other computers reach this store too.
    store.clienti = std::move(disk->value);
    return {};
}

// The pointer leads into the store's map: reloading the store or saving a customer replaces the
// entries and leaves it dangling. Null when the customer has no fiscal data.
const DatiCliente* find_fiscal_customer(const InvoiceStore& store, std::uint64_t id) {
    auto it = store.clienti.find(id);
    return it == store.clienti.end() ? nullptr : &it->second;
}

// Checks what it can before taking the lock, then holds the lock until it returns. A refusal
// before the claim uses up no number, and the store's list of invoices changes only after a
// successful claim.
std::expected<Fattura, std::string> issue_invoice(InvoiceStore& store, const Fattura& draft, std::string_view today) {
    store.nota.clear();
    if (is_issued(draft)) return std::unexpected(fmt::format("La fattura {} è già emessa.", draft.numero));
    const auto date = parse_iso_date(today);
    if (!date) return std::unexpected(fmt::format("La data {} non è valida.", today));
    const auto anno = static_cast<std::uint32_t>(static_cast<int>(date->year()));
    // Tries number 1 just to learn whether the year can be numbered at all.
    if (!progressivo_for(anno, 1)) return std::unexpected(progressivo_for(anno, 1).error());

    const std::filesystem::path file = fatturazione_path(store);
    auto lock = storage::lock_beside(file, kBusy, store.lock_times);
    if (!lock) return std::unexpected(lock.error());
    auto disk = read_for_write<FileFatturazione>(file, INVOICING_FILE_LIMIT, fatturazione_from_json);
    if (!disk) return std::unexpected(disk.error());
    Fattura f = draft;
    // The shop's data as saved now, perhaps by another computer; a damaged file: as shown here.
    f.cedente = disk->damaged || !std::filesystem::exists(file) ? store.negozio : disk->value.negozio;
    const std::uint32_t counted = disk->value.numerazione.contains(anno) ? disk->value.numerazione.at(anno) : 0;
    // The higher of the two wins: counter 14 with files up to 12 gives 14, so a removed invoice's
    // number is not reused; counter 10 with files up to 12 gives 12.
    const std::uint32_t last = std::max(counted, last_on_disk(store.data_folder, anno));
    // Numbers follow the dates: a new invoice cannot come before the last one.
    if (last > 0) {
        // ISO dates compare correctly as text, and an equal date is allowed. A last invoice that
        // is missing or does not parse gives no date to compare, and the check is passed over.
        const DataFile prev = read_data_file(invoice_file(store.data_folder, anno, last), INVOICE_FILE_LIMIT);
        if (prev.state == DataFile::State::Read)
            if (auto p = invoice_from_json(prev.text); p && p->data > today)
                return std::unexpected(fmt::format(
                    "L'ultima fattura, la {}, è del {}: una fattura del {} non può venire dopo nella numerazione. "
                    "Controlla la data del computer.",
                    p->numero, iso_to_display(p->data), iso_to_display(today)));
    }
    std::uint32_t seq = last;
    // With 12 as the last number, 13 to 62 are tried, one for each of the 50 attempts.
    for (int attempt = 0;; ++attempt) {
        if (attempt == kMostTaken)
            return std::unexpected("Non trovo un numero libero per la fattura: controlla la cartella delle fatture.");
        seq = last + 1 + static_cast<std::uint32_t>(attempt);
        // Stamped anew in each round because the number is part of the text written. The check
        // comes before the claim, so an invoice with problems takes no number.
        stamp_issue(f, seq, today);
        if (auto problems = check_invoice(f); !problems.empty()) return std::unexpected(problem_text(problems));
        const std::filesystem::path target = invoice_file(store.data_folder, anno, seq);
        std::error_code ec;
        // The error is not looked at here: without the folder the claim below cannot create its
        // file and reports that.
        std::filesystem::create_directories(target.parent_path(), ec);
        auto claimed = storage::claim_new_file(target, invoice_to_json(f));
        if (!claimed) return std::unexpected(claimed.error());
        if (*claimed) break;
    }
    // The invoice stands from here on. The counter only keeps a number whose file was removed
    // by hand from being given again; the files themselves give the next number anyway.
    disk->value.numerazione[anno] = seq;
    // With no file yet, the record holds only start values; the store's shop data go in so that
    // creating the counter does not save an empty shop.
    if (!std::filesystem::exists(file) && !disk->damaged) disk->value.negozio = store.negozio;
    // A failure here becomes a note, not an error: the invoice file already exists, and a caller
    // told of failure might issue the same draft again under a second number.
    if (auto w = write_over(store, file, disk->damaged, fatturazione_to_json(disk->value)); !w)
        store.nota = fmt::format("Fattura {} emessa, ma il contatore non è aggiornato: {}", f.numero, w.error());
    store.fatture.push_back(f);
    std::sort(store.fatture.begin(), store.fatture.end(), [](const Fattura& a, const Fattura& b) {
        return a.anno != b.anno ? a.anno < b.anno : a.sequenza < b.sequenza;
    });
    return f;
}

// An empty day removes the payment, any other must be a valid date. The lock is that of the
// payments file, so this does not wait for an invoice being issued.
std::expected<void, std::string> mark_paid(InvoiceStore& store, const std::string& id, std::string_view day) {
    if (!day.empty() && !parse_iso_date(day)) return std::unexpected(fmt::format("La data {} non è valida.", day));
    const std::filesystem::path file = store.data_folder / kIncassiFile;
    auto lock = storage::lock_beside(file, kBusy, store.lock_times);
    if (!lock) return std::unexpected(lock.error());
    auto disk = read_for_write<Incassi>(file, INVOICING_FILE_LIMIT, incassi_from_json);
    if (!disk) return std::unexpected(disk.error());
    if (day.empty())
        disk->value.erase(id);
    else
        disk->value[id] = std::string(day);
    if (auto w = write_over(store, file, disk->damaged, incassi_to_json(disk->value)); !w) return w;
    store.incassi = std::move(disk->value);
    return {};
}

std::filesystem::path output_folder(const InvoiceStore& store) {
    if (store.negozio.cartella.empty()) return store.data_folder / kOutputFolder;
    return std::filesystem::path(store.negozio.cartella);
}

namespace {

std::expected<std::filesystem::path, std::string> write_output(const InvoiceStore& store, const std::string& name,
                                                               const std::string& bytes) {
    const std::filesystem::path folder = output_folder(store);
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // The error code is tested, not the return value, which is false also when the folder already
    // exists.
    if (ec)
        return std::unexpected(
            fmt::format("Non riesco a creare la cartella delle fatture {} ({}).", folder.string(), ec.message()));
    const std::filesystem::path target = folder / name;
    if (auto w = replace_file_safely(target, bytes); !w) return std::unexpected(w.error());
    return target;
}

}  // namespace

// The XML is built first, so an invoice that cannot be turned into XML leaves no folder or file
// behind.
std::expected<std::filesystem::path, std::string> write_invoice_xml(const InvoiceStore& store, const Fattura& f) {
    auto xml = invoice_xml(f);
    if (!xml) return std::unexpected(xml.error());
    return write_output(store, xml_file_name(f), *xml);
}

// Without a year the register covers all invoices in the store, under a name of its own, so it
// does not replace a single year's file. Invoices and payments are those last loaded or changed
// here, not read again from disk.
std::expected<std::filesystem::path, std::string> write_register_csv(const InvoiceStore& store,
                                                                     std::optional<std::uint32_t> anno) {
    std::vector<Fattura> chosen;
    for (const Fattura& f : store.fatture)
        if (!anno || f.anno == *anno) chosen.push_back(f);
    const std::string name = anno ? fmt::format("Registro_fatture_{}.csv", *anno) : "Registro_fatture.csv";
    return write_output(store, name, register_csv(chosen, store.incassi));
}

}  // namespace tavolinex::invoicing
