// The quote archive: one JSON file per quote in "preventivi", held in memory newest first.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <optional>

#include <fmt/format.h>

#include "costing/calcolo.hpp"
#include "storage/archivio.hpp"
#include "storage/data_files.hpp"
#include "storage/safe_write.hpp"
#include "util/alnum.hpp"
#include "util/files.hpp"
#include "util/text.hpp"

namespace tavolinex {

namespace {

// Gives up claiming a fresh number after this many taken names in a row.
constexpr int kMaxNumberAttempts = 10000;

std::filesystem::path archive_folder(const std::filesystem::path& data_folder) {
    return data_folder / "preventivi";
}

bool archive_order(const Preventivo& a, const Preventivo& b) {
    if (a.data != b.data) return a.data > b.data;
    return a.numero > b.numero;
}

// Quotes written by the program under its old name point at a data folder that was renamed.
// Depends on the disk, so it is worked out again at every reload from the file's own text.
void apply_old_folder_name(Preventivo& q, const std::string& stored_pdf) {
    q.pdf = stored_pdf;
    if (q.pdf.find("QUARNEVO_DATI") == std::string::npos) return;
    std::error_code exists_ec;
    if (!std::filesystem::exists(q.pdf, exists_ec)) replace_all(q.pdf, "QUARNEVO_DATI", "TAVOLINEX_DATI");
}

std::int64_t nanoseconds(const struct timespec& t) {
    return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

ArchiveIndex::Stamp stamp_of(const struct stat& st, std::int64_t granularity_ns) {
    const auto rounded = [&](const struct timespec& t) {
        const std::int64_t ns = nanoseconds(t);
        return granularity_ns > 1 ? ns - ((ns % granularity_ns) + granularity_ns) % granularity_ns : ns;
    };
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
            static_cast<std::int64_t>(st.st_size), rounded(st.st_mtim), rounded(st.st_ctim)};
}

// The coarse clock is the one local file times are taken from, so a change made after this
// instant never carries an earlier time.
std::int64_t coarse_now_ns() {
    struct timespec t {};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &t);
    return nanoseconds(t);
}

// Reads a quote file opened beside `dir_fd`, with the stamp of what was read. Not a
// plain file (a pipe or device would block or never end) or unreadable: nothing.
struct ReadFile {
    struct stat st {};
    std::string text;
};
std::optional<ReadFile> read_quote_file(int dir_fd, const char* name) {
    const int fd = ::openat(dir_fd, name, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    ReadFile out;
    std::optional<ReadFile> result;
    // A file past the limit is no quote of ours, and is skipped like a damaged one.
    if (::fstat(fd, &out.st) == 0 && S_ISREG(out.st.st_mode) && out.st.st_size >= 0 &&
        static_cast<std::uint64_t>(out.st.st_size) <= QUOTE_FILE_LIMIT) {
        if (auto text = read_all_from(fd, static_cast<std::size_t>(out.st.st_size), QUOTE_FILE_LIMIT)) {
            out.text = std::move(*text);
            result = std::move(out);
        }
    }
    ::close(fd);
    return result;
}

bool is_quote_file_name(std::string_view name) {
    // The extension is exactly "json"; a name that is only ".json" has none.
    return name.size() > 5 && name.ends_with(".json");
}

void clear_archive(DataStore& store) {
    store.quotes.clear();
    store.archive_index = {};
    store.archive_index.quotes_data = store.quotes.data();
}

// One more than the largest counted number of the archive.
std::uint64_t next_number_value(const std::vector<Preventivo>& quotes, std::string_view prefix) {
    std::uint64_t largest = 0;
    for (const auto& q : quotes) {
        std::string_view numero = q.numero;
        if (numero.size() <= prefix.size() || !numero.starts_with(prefix)) continue;
        // The number after the prefix counts when it is digits with at most one leading plus, 32 bits.
        if (auto n = parse_u32(numero.substr(prefix.size()), PlusSign::Allowed))
            largest = std::max<std::uint64_t>(largest, *n);
    }
    return largest + 1;
}

std::string format_number(std::string_view prefix, std::uint64_t n) {
    return fmt::format("{}{:03}", prefix, n);
}

// ---- Saving over another computer's save ----------------------------------------------------

constexpr const char* kQuoteBusy = "il preventivo è in salvataggio su un altro computer: riprova tra un momento";

// The archive's record of the file `target`, or nothing when the archive holds none (no file
// there at the last reload, or one that did not read as a quote).
const Preventivo* archived_record(const DataStore& store, const std::filesystem::path& target) {
    const ArchiveIndex& index = store.archive_index;
    const std::string name = target.filename().string();
    if (index.quotes_data == static_cast<const void*>(store.quotes.data()) && index.quotes_size == store.quotes.size() &&
        !index.files.empty()) {
        const auto found = index.files.find(name);
        if (found == index.files.end() || found->second.quote == ArchiveIndex::kNoRecord) return nullptr;
        return &store.quotes[found->second.quote];
    }
    // Records put in by hand (no reload made the index): by their numbers' file names.
    for (const Preventivo& q : store.quotes)
        if (safe_file_name(q.numero) + ".json" == name) return &q;
    return nullptr;
}

// A quote's file as it is now, looked at under its lock before it is replaced.
struct FileNow {
    enum class Kind { Missing, Plain, Other } kind = Kind::Missing;
    std::string text;
    std::int64_t modified_ns = 0;
};
std::expected<FileNow, int> look_at_quote_file(const std::filesystem::path& target) {
    // Not blocking on a pipe put under the name; what is no plain file is left to the write,
    // which reports what stands in its way.
    const int fd = ::open(target.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT) return FileNow{};
        const int err = errno;
        if (err == ENXIO || err == EISDIR) return FileNow{FileNow::Kind::Other, {}, 0};
        return std::unexpected(err);
    }
    FileNow now;
    struct stat st {};
    int err = 0;
    if (::fstat(fd, &st) != 0) {
        err = errno;
    } else if (!S_ISREG(st.st_mode)) {
        now.kind = FileNow::Kind::Other;
    } else if (auto text = read_all_from(fd, static_cast<std::size_t>(std::max<off_t>(st.st_size, 0)))) {
        now.kind = FileNow::Kind::Plain;
        now.text = std::move(*text);
        now.modified_ns = nanoseconds(st.st_mtim);
    } else {
        err = EIO;
    }
    ::close(fd);
    if (err != 0) return std::unexpected(err);
    return now;
}

enum class Version { Seen, Other, NoQuote };

// Whether the file holds the quote `seen`: the same bytes, or the same record read back (a
// file written by another version of the program, or a text the writer had to mend, reads
// the same without being the same bytes).
Version version_on_disk(const FileNow& now, const std::optional<Preventivo>& seen) {
    const std::string today = today_iso();
    auto on_disk = preventivo_from_json(now.text, today);
    if (!on_disk) return Version::NoQuote;
    if (!seen) return Version::Other;
    const auto seen_text = preventivo_to_json(*seen);
    if (!seen_text) return Version::Other;
    if (*seen_text == now.text) return Version::Seen;
    auto seen_read = preventivo_from_json(*seen_text, today);
    // As the archive shows it, and so as the user saw it.
    const std::string stored_pdf = on_disk->pdf;
    apply_old_folder_name(*on_disk, stored_pdf);
    return seen_read && *seen_read == *on_disk ? Version::Seen : Version::Other;
}

// "il 05/03/2024 alle 10:42", the local time of a file's time.
std::string when_text(std::int64_t ns) {
    const std::time_t t = static_cast<std::time_t>(ns / 1'000'000'000);
    struct tm local {};
    if (::localtime_r(&t, &local) == nullptr) return "da poco";
    char date[32], time[16];
    std::strftime(date, sizeof date, "%d/%m/%Y", &local);
    std::strftime(time, sizeof time, "%H:%M", &local);
    return fmt::format("il {} alle {}", date, time);
}

std::string refusal_text(std::string_view numero, const std::filesystem::path& target, const FileNow& now,
                         Version version, bool had_seen) {
    if (version == Version::NoQuote)
        return fmt::format("Il file {} non si legge più come preventivo (cambiato {}): non l'ho sovrascritto. Le tue "
                           "modifiche restano qui, non salvate: svuota il numero per salvarle come preventivo nuovo.",
                           target.string(), when_text(now.modified_ns));
    if (had_seen)
        return fmt::format("Il preventivo {} è stato cambiato su un altro computer {}: non l'ho sovrascritto. Le tue "
                           "modifiche restano qui, non salvate: riaprilo dall'Archivio per vedere le sue, o svuota il "
                           "numero per salvare le tue come preventivo nuovo.",
                           numero, when_text(now.modified_ns));
    return fmt::format("Il preventivo {} è stato salvato su un altro computer {}: non l'ho sovrascritto. Le tue "
                       "modifiche restano qui, non salvate: aprilo dall'Archivio per vederlo, o svuota il numero per "
                       "salvare le tue come preventivo nuovo.",
                       numero, when_text(now.modified_ns));
}

// Writes `bytes` as the file of the quote `numero` if it still holds `seen` (nothing: no file
// was seen there). Refused: the message, with the archive read again.
Outcome replace_quote_file(DataStore& store, const std::filesystem::path& target, std::string_view numero,
                           std::string_view bytes, const std::optional<Preventivo>& seen) {
    // Held from the look to the rename: another computer's save of the file waits, and then
    // finds ours.
    auto lock = storage::lock_beside(target, kQuoteBusy);
    if (!lock) return std::unexpected(lock.error());
    const auto now = look_at_quote_file(target);
    if (!now) return std::unexpected(save_error_text(target, os_error_text(now.error())));
    switch (now->kind) {
        case FileNow::Kind::Missing: {
            // Never over a file that a program without the lock puts there meanwhile.
            const auto claimed = storage::claim_new_file(target, bytes);
            if (!claimed) return std::unexpected(claimed.error());
            if (!*claimed) {
                const auto appeared = look_at_quote_file(target);
                reload_archive(store);
                return std::unexpected(refusal_text(numero, target, appeared ? *appeared : FileNow{},
                                                    Version::Other, seen.has_value()));
            }
            if (seen)
                store.quote_note =
                    "Era stato eliminato su un altro computer mentre era aperto qui: ora è di nuovo nell'archivio.";
            return {};
        }
        case FileNow::Kind::Plain: {
            const Version version = version_on_disk(*now, seen);
            if (version != Version::Seen) {
                std::string message = refusal_text(numero, target, *now, version, seen.has_value());
                reload_archive(store);
                return std::unexpected(std::move(message));
            }
            return storage::replace_through_own_temporary(target, bytes);
        }
        case FileNow::Kind::Other:
            break;
    }
    // A folder or a device under the name: the rename says why it cannot be replaced.
    return storage::replace_through_own_temporary(target, bytes);
}

}  // namespace

void reload_archive(DataStore& store) {
    reload_archive(store, ArchiveTimes{});
}

namespace {

using Entry = ArchiveIndex::Entry;

// A new or changed file, read and parsed.
struct Parsed {
    Entry* entry;
    Preventivo record;
    ArchiveIndex::Position was_at;  // the position of the record it replaces, if any
};

// What one listing of the archive folder found.
struct Listing {
    ArchiveIndex::Position number = 0;  // names this listing in the entries it saw
    std::int64_t started = 0;           // folder time when it began: later changes are recent
    std::int64_t granularity = 0;
    std::vector<Parsed> parsed;  // new and changed files, in listing order
    std::size_t unchanged = 0, parse_count = 0;
    bool changed = false;
    std::vector<ArchiveIndex::Files::value_type*> files;  // this listing's files, in order
};

// The first step: the folder listed. A file whose stamp is as last seen keeps its record; new
// and changed files are read and parsed. False when the folder cannot be opened.
bool list_archive_folder(DataStore& store, ArchiveTimes times, const std::string& today, bool same_day,
                         Listing& l) {
    ArchiveIndex& index = store.archive_index;
    const std::int64_t granularity = l.granularity;
    const std::int64_t started = l.started;
    const ArchiveIndex::Position listing = l.number;
    DIR* dir = ::opendir(archive_folder(store.data_folder).c_str());
    if (!dir) return false;
    const int dir_fd = ::dirfd(dir);
    std::vector<Parsed>& parsed = l.parsed;
    ArchiveIndex::Position listed = 0;
    std::size_t& unchanged = l.unchanged;
    std::size_t& parse_count = l.parse_count;
    bool& changed = l.changed;
    std::vector<ArchiveIndex::Files::value_type*>& listed_files = l.files;
    listed_files.reserve(index.listing_order.size() + 16);

    while (const struct dirent* de = ::readdir(dir)) {
        const std::string_view name = de->d_name;
        if (!is_quote_file_name(name)) continue;
        ArchiveIndex::Files::value_type* item = nullptr;
        if (const std::size_t at = listed_files.size();
            at < index.listing_order.size() && index.listing_order[at]->first == name)
            item = index.listing_order[at];
        else if (const auto found = index.files.find(std::string(name)); found != index.files.end())
            item = &*found;
        if (item) {
            Entry& e = item->second;
            struct stat st {};
            if (::fstatat(dir_fd, de->d_name, &st, 0) != 0 || !S_ISREG(st.st_mode)) {
                changed = true;  // gone or no plain file: forgotten below
                continue;
            }
            const auto dated_today_then = [&] {
                return e.quote != ArchiveIndex::kNoRecord && store.quotes[e.quote].data == index.today;
            };
            if (!e.recent && e.stamp == stamp_of(st, granularity) && (same_day || !dated_today_then())) {
                e.seen = listing;
                e.listed_at = listed++;
                e.fresh = false;
                listed_files.push_back(item);
                if (e.quote != ArchiveIndex::kNoRecord && !e.stored_pdf.empty())
                    apply_old_folder_name(store.quotes[e.quote], e.stored_pdf);
                ++unchanged;
                continue;
            }
        } else {
            item = &*index.files.emplace(std::string(name), Entry{}).first;
        }

        // New or changed: read and parse it again. The file's own stat is the one of what
        // was read, so a new name needs no stat of its own.
        changed = true;
        ++parse_count;
        Entry& e = item->second;
        const ArchiveIndex::Position was_at = e.quote;
        e = Entry{};
        auto file = read_quote_file(dir_fd, de->d_name);
        if (!file) continue;  // vanished or unreadable: forgotten, tried again next time
        e.stamp = stamp_of(file->st, granularity);
        e.recent = std::max(e.stamp.modified_ns, e.stamp.changed_ns) >= started - times.margin.count();
        e.seen = listing;
        e.listed_at = listed++;
        e.fresh = true;
        listed_files.push_back(item);
        if (auto q = preventivo_from_json(file->text, today)) {
            if (q->pdf.find("QUARNEVO_DATI") != std::string::npos) {
                e.stored_pdf = q->pdf;
                apply_old_folder_name(*q, e.stored_pdf);
            }
            parsed.push_back({&e, std::move(*q), was_at});
        }
    }
    ::closedir(dir);
    return true;
}

// The last step: the records in archive order, stable over the listing order as a complete
// reading gives it.
void put_in_archive_order(DataStore& store, std::vector<Parsed>& parsed) {
    ArchiveIndex& index = store.archive_index;
    // By record, then by listing position, which makes the order total.
    struct Item {
        Entry* entry;
        Preventivo* record;
    };
    const auto before = [](const Item& a, const Item& b) {
        if (archive_order(*a.record, *b.record)) return true;
        if (archive_order(*b.record, *a.record)) return false;
        return a.entry->listed_at < b.entry->listed_at;
    };
    const auto take_order = [&](const std::vector<Item>& order) {
        std::vector<Preventivo> quotes;
        quotes.reserve(order.size());
        for (const Item& i : order) {
            i.entry->quote = static_cast<ArchiveIndex::Position>(quotes.size());
            quotes.push_back(std::move(*i.record));
        }
        store.quotes = std::move(quotes);
        index.quotes_data = store.quotes.data();
        index.quotes_size = store.quotes.size();
    };

    // Unchanged records are already in archive order from the last reload; only ties whose
    // files now list the other way round need sorting again.
    std::vector<Item> kept(store.quotes.size(), Item{nullptr, nullptr});
    std::size_t kept_count = 0;
    for (auto* item : index.listing_order) {
        Entry& e = item->second;
        if (!e.fresh && e.quote != ArchiveIndex::kNoRecord) {
            kept[e.quote] = {&e, &store.quotes[e.quote]};
            ++kept_count;
        }
    }

    // The usual save: files read again in place of the records they held, which mostly keeps
    // the order, so the records are replaced where they are.
    const bool in_place = kept_count + parsed.size() == store.quotes.size() &&
                          std::all_of(parsed.begin(), parsed.end(), [](const Parsed& p) {
                              return p.was_at != ArchiveIndex::kNoRecord;
                          });
    if (in_place) {
        for (Parsed& p : parsed) {
            store.quotes[p.was_at] = std::move(p.record);
            p.entry->quote = p.was_at;
            kept[p.was_at] = {p.entry, &store.quotes[p.was_at]};
        }
        if (std::is_sorted(kept.begin(), kept.end(), before)) return;
        std::sort(kept.begin(), kept.end(), before);
        take_order(kept);
        return;
    }

    std::erase_if(kept, [](const Item& i) { return i.entry == nullptr; });
    if (!std::is_sorted(kept.begin(), kept.end(), before)) std::sort(kept.begin(), kept.end(), before);
    std::vector<Item> fresh;
    fresh.reserve(parsed.size());
    for (Parsed& p : parsed) fresh.push_back({p.entry, &p.record});
    std::sort(fresh.begin(), fresh.end(), before);
    std::vector<Item> order(kept.size() + fresh.size());
    std::merge(kept.begin(), kept.end(), fresh.begin(), fresh.end(), order.begin(), before);
    for (auto* item : index.listing_order) item->second.quote = ArchiveIndex::kNoRecord;
    take_order(order);
}

}  // namespace

void reload_archive(DataStore& store, ArchiveTimes times) {
    ArchiveIndex& index = store.archive_index;
    Listing l;
    l.granularity = times.granularity.count();
    // Taken before the listing, so that a change made while listing always counts as recent.
    l.started = [&] {
        if (auto now = storage::folder_now_ns(archive_folder(store.data_folder))) return *now;
        return coarse_now_ns() + times.clock_offset.count();
    }();
    const std::string today = today_iso();

    // Entries describe the records they were made with; a `quotes` changed behind the
    // archive's back (or a copied store) cannot be trusted, nor records read another day
    // whose date may have been filled in with that day.
    const bool index_valid =
        index.quotes_data == static_cast<const void*>(store.quotes.data()) && index.quotes_size == store.quotes.size();
    const bool same_day = index.today == today;
    if (!index_valid) index.files.clear();
    if (!index_valid || index.listing_of != &index.files) index.listing_order.clear();
    // Zero never names a listing, so a fresh entry is never taken as seen.
    if (++index.listings == 0) ++index.listings;
    l.number = index.listings;

    if (!list_archive_folder(store, times, today, same_day, l)) {
        clear_archive(store);
        return;
    }
    index.today = today;
    index.parsed_last = l.parse_count;
    index.listing_order = std::move(l.files);
    index.listing_of = &index.files;
    // Nothing changed: the records stay where they are.
    if (!l.changed && l.unchanged == index.files.size()) return;

    // The second step: files no longer listed are forgotten.
    if (index.files.size() != index.listing_order.size())
        std::erase_if(index.files, [&](const auto& item) { return item.second.seen != l.number; });
    put_in_archive_order(store, l.parsed);
}

std::string next_quote_number(const DataStore& store) {
    return format_number(store.settings.prefisso, next_number_value(store.quotes, store.settings.prefisso));
}

std::string safe_file_name(std::string_view numero) {
    std::string out;
    out.reserve(numero.size());
    for (std::size_t i = 0; i < numero.size();) {
        const Utf8Char c = decode_utf8_at(numero, i);
        if (!c.ok)
            out.append(c.len, '_');  // bytes that are no character cannot be kept in a name
        else if (c.cp == '-' || is_alphanumeric(c.cp))
            out.append(numero.substr(i, c.len));
        else
            out.push_back('_');
        i += c.len;
    }
    return out;
}

std::filesystem::path quote_file_path(const DataStore& store, std::string_view numero) {
    return archive_folder(store.data_folder) / (safe_file_name(numero) + ".json");
}

Outcome save_quote(DataStore& store, Preventivo& q, const Preventivo* seen) {
    // Work on a copy: a failed save leaves the caller's quote exactly as it was.
    Preventivo out = q;
    out.totale = compute_quote(out.righe, out.listino, out.avvio_ordine).total;
    store.quote_note.clear();

    if (!trim(out.numero).empty()) {
        // A number the quote already has (or that was typed) replaces its file, as long as the
        // file holds what was seen of it.
        const std::filesystem::path target = quote_file_path(store, out.numero);
        const auto json = preventivo_to_json(out);
        if (!json) return std::unexpected(save_error_text(target, json.error()));
        std::optional<Preventivo> seen_there;
        if (seen != nullptr && !trim(seen->numero).empty() && quote_file_path(store, seen->numero) == target)
            seen_there = *seen;
        else if (const Preventivo* archived = archived_record(store, target))
            seen_there = *archived;
        if (auto written = replace_quote_file(store, target, out.numero, *json, seen_there); !written)
            return written;
    } else {
        // A fresh number must not overwrite a quote that another program saved on the shared
        // folder since the archive was read; a taken name sends us to the next number.
        const std::string& prefix = store.settings.prefisso;
        std::uint64_t candidate = next_number_value(store.quotes, prefix);
        std::filesystem::path target;
        bool claimed = false;
        for (int attempt = 0; attempt < kMaxNumberAttempts && !claimed; ++attempt) {
            out.numero = format_number(prefix, candidate);
            target = quote_file_path(store, out.numero);
            const auto json = preventivo_to_json(out);
            if (!json) return std::unexpected(save_error_text(target, json.error()));
            auto result = storage::claim_new_file(target, *json);
            if (!result) return std::unexpected(result.error());
            claimed = *result;
            if (!claimed) {
                // Read the folder again, but keep counting upward: a damaged file holding
                // the number never shows in the archive, so the reload alone may not move on.
                DataStore fresh_read;
                fresh_read.data_folder = store.data_folder;
                reload_archive(fresh_read);
                const std::uint64_t fresh = next_number_value(fresh_read.quotes, prefix);
                candidate = std::max(fresh, candidate + 1);
            }
        }
        if (!claimed) return std::unexpected(save_error_text(target, os_error_text(EEXIST)));
    }
    q = std::move(out);
    reload_archive(store);
    return {};
}

Outcome delete_quote(DataStore& store, std::string_view numero) {
    const std::filesystem::path path = quote_file_path(store, numero);
    const auto fail = [](std::string_view why) { return std::unexpected(fmt::format("non riesco a eliminare ({})", why)); };
    std::filesystem::path lock_path = path;
    lock_path.replace_extension("lock");
    auto lock = storage::take_lock(lock_path);
    if (!lock) return fail(storage::lock_refusal_text(lock.error(), lock_path, kQuoteBusy));
    // What the archive showed is what the user chose to delete: not a version saved since.
    if (const auto now = look_at_quote_file(path); now && now->kind == FileNow::Kind::Plain) {
        const Preventivo* archived = archived_record(store, path);
        const std::optional<Preventivo> seen = archived ? std::optional<Preventivo>(*archived) : std::nullopt;
        if (version_on_disk(*now, seen) != Version::Seen) {
            const std::string why =
                fmt::format("il preventivo {} è stato {} su un altro computer {}: guardalo nell'Archivio prima di "
                            "eliminarlo",
                            numero, seen ? "cambiato" : "salvato", when_text(now->modified_ns));
            reload_archive(store);
            return fail(why);
        }
    }
    if (::unlink(path.c_str()) != 0) return fail(os_error_text(errno));
    reload_archive(store);
    return {};
}

const Preventivo* find_quote(const DataStore& store, std::string_view numero) {
    for (const auto& q : store.quotes)
        if (q.numero == numero) return &q;
    return nullptr;
}

Preventivo repeat_order(const DataStore& store, const Preventivo& archived) {
    return reorder_copy(archived, store.settings.listino, today_iso());
}

ArchiveView filter_archive(const DataStore& store, StateFilter state, std::string_view search) {
    const std::string needle = to_lower(search);
    ArchiveView view;
    for (const auto& q : store.quotes) {
        if (state && *state != q.stato) continue;
        const bool found = needle.empty() || to_lower(q.numero).find(needle) != std::string::npos ||
                           to_lower(q.cliente.nome).find(needle) != std::string::npos ||
                           to_lower(q.oggetto).find(needle) != std::string::npos;
        if (!found) continue;
        view.quotes.push_back(&q);
        view.total += q.totale;
    }
    view.count = view.quotes.size();
    return view;
}

}  // namespace tavolinex
