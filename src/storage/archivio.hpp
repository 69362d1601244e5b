#pragma once
// The data folder beside the program: settings, customer book and the archive of quotes.

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "costing/listino.hpp"
#include "costing/preventivo.hpp"
#include "util/dates.hpp"

namespace tavolinex {

using Outcome = std::expected<void, std::string>;

// What the last reload knew of each quote file, so that the next one parses only the files
// that changed. Filled and read by the archive functions only.
struct ArchiveIndex {
    // A file is taken as unchanged while all of these stay the same.
    struct Stamp {
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::int64_t size = 0;
        std::int64_t modified_ns = 0;
        std::int64_t changed_ns = 0;
        bool operator==(const Stamp&) const = default;
    };
    // Positions and counts of a listing; 32 bits keep the entries as small as they were.
    using Position = std::uint32_t;
    static constexpr Position kNoRecord = static_cast<Position>(-1);
    struct Entry {
        Stamp stamp;
        std::string stored_pdf;     // the file's own `pdf` when the reload rewrote it
        Position quote = kNoRecord;  // position in `quotes`; kNoRecord for a damaged file
        Position seen = 0;           // the last listing that saw the file
        Position listed_at = 0;      // its position in that listing
        // Its times were too close to the reload that read it to trust them: read it again.
        bool recent = true;
        bool fresh = false;  // read by that listing
    };
    using Files = std::unordered_map<std::string, Entry>;
    Files files;  // by file name in "preventivi"
    // The files in the order the last listing gave them: the next listing mostly gives the
    // same order, so each name is first looked for there.
    std::vector<Files::value_type*> listing_order;
    const Files* listing_of = nullptr;  // the map `listing_order` points into (not a copy's)
    std::string today;                             // the date the records were read on
    // The `quotes` the entries point into; anything else means they are stale.
    const void* quotes_data = nullptr;
    std::size_t quotes_size = 0;
    std::size_t parsed_last = 0;  // files parsed by the last reload
    Position listings = 0;        // reloads so far
};

// A shared file as this program last read or wrote it, so that a save can tell what another
// computer on the same data folder wrote meanwhile.
struct SeenFile {
    bool known = false;               // false in a store that never read the file
    std::optional<std::string> text;  // the bytes; nothing when there was no file
};

struct DataStore {
    std::filesystem::path data_folder;
    Impostazioni settings;
    std::vector<Cliente> customers;  // sorted by lower-cased name, stable
    std::vector<Preventivo> quotes;  // newest first; changed only by the archive functions
    ArchiveIndex archive_index;
    SeenFile settings_file;
    // The book as last read or written: what a save merges the file's changes against.
    // Nothing in a store that never read it (its saves write the book as it is).
    std::optional<std::vector<Cliente>> customers_file;
    // What the last write of the book found another computer had changed too, and where it
    // put a damaged book aside, for the status line; empty when nothing.
    std::string customers_note;
    // What the last save of a quote found another computer had done to its file (removed it),
    // for the status line; empty when nothing.
    std::string quote_note;
    // Where the last save of the settings put a damaged impostazioni.json aside; empty when
    // it found nothing damaged.
    std::string settings_note;
    // Why impostazioni.json or clienti.json could not be used at start (damaged, unreadable),
    // a sentence for the status line when the window opens and for their screens; emptied by
    // the first save that writes the file.
    std::string settings_problem;
    std::string customers_problem;
};

// Folder of the running executable (/proc/self/exe), else ".".
std::filesystem::path program_folder();
// The data folder inside a program folder.
std::filesystem::path data_folder_in(const std::filesystem::path& program_dir);

// The folders in use. A setting saved empty means its default, never the working folder:
// "PDF" inside the data folder, and "SCAMBIO_RICAMI" in the folder holding the program folder
// (the program folder itself at the root).
std::filesystem::path effective_pdf_folder(const DataStore& store);
std::filesystem::path effective_exchange_folder(const DataStore& store);
std::filesystem::path default_pdf_folder(const std::filesystem::path& data_folder);
std::filesystem::path default_exchange_folder(const std::filesystem::path& data_folder);

// Start-up: finds or creates the data folder beside the program and loads everything.
// Never fails; problems fall back to starting values, and `settings_problem` and
// `customers_problem` say why a file could not be used. Temporaries and clock probes left by
// a program stopped halfway are removed from the data folder and the archive once they are old.
DataStore load_data_store();
DataStore load_data_store(const std::filesystem::path& program_dir);

// Writes `bytes` to `target` through a sibling ".tmp" file that is flushed to disk and then
// renamed over the target; the folder is flushed too. On failure the target is untouched
// and the message is "non riesco a salvare {target} ({system error})".
[[nodiscard]] Outcome replace_file_safely(const std::filesystem::path& target, std::string_view bytes);

// "non riesco a salvare {target} ({why})", the message of every file the storage cannot save.
std::string save_error_text(const std::filesystem::path& target, std::string_view why);

// Writes a record's JSON text by safe replacement. A record its writer refused (a number
// that is not finite) writes nothing and fails with the writer's reason in the message.
[[nodiscard]] Outcome save_record(const std::filesystem::path& target,
                                  const std::expected<std::string, std::string>& json);

// Writes the settings, unless another computer saved impostazioni.json since this program
// read or wrote it: then nothing is written, `settings` become the file's (when it reads),
// the file counts as seen, so that saving again replaces it, and the message says so.
// A damaged file is first put aside under a name of its own (`settings_note` says where); a
// file that is there but cannot be read is never replaced, and the save is refused.
// Any other failure leaves the store as it was.
[[nodiscard]] Outcome save_settings(DataStore& store);
// The settings' folders that a setting saved empty stands for, filled in as at start. A
// default whose path is not UTF-8 text (a folder named in another encoding) stays empty:
// impostazioni.json could hold only a different path, and empty means the same folder.
void fill_default_folders(DataStore& store);
// Every write of the book reads clienti.json again under a lock and merges it by id with
// the changes made here: customers another computer added or changed stay; new ids are
// handed out above every id in either book; an edit here that meets another computer's edit
// of the same customer keeps both (ours under a new id) and says so in `customers_note`.
// A damaged book is first put aside under a name of its own (`customers_note` says where too);
// one that is there but cannot be read is never replaced, and the write is refused.
// A failed write changes nothing in memory.
[[nodiscard]] Outcome save_customers(DataStore& store);
[[nodiscard]] std::expected<std::uint64_t, std::string> upsert_customer(DataStore& store, Cliente c);
[[nodiscard]] Outcome delete_customer(DataStore& store, std::uint64_t id);

// Quote archive.
// Makes `quotes` what a complete reading of the folder gives; files whose identity, size and
// times did not change since the last reload keep their parsed record.
void reload_archive(DataStore& store);
// How file times are trusted. A file is read again at the next reload unless its times are
// older than `margin` before the reload that read it: network drives keep times to the
// second or two, so a rewrite of the same size within that tick leaves an identical stamp.
// The reload's own time is the folder's (see storage::folder_now_ns), as file times are the
// drive's and this computer's clock may be off; only a folder that cannot be written falls
// back to this computer's clock, moved by `clock_offset`.
// `granularity` rounds the times down as such a drive would and `clock_offset` puts this
// computer's clock ahead (tests use them to stand in for a drive and a wrong clock).
struct ArchiveTimes {
    std::chrono::nanoseconds margin = std::chrono::seconds(3);
    std::chrono::nanoseconds granularity = std::chrono::nanoseconds(1);
    std::chrono::nanoseconds clock_offset = std::chrono::nanoseconds(0);
};
void reload_archive(DataStore& store, ArchiveTimes times);
std::string next_quote_number(const DataStore& store);
std::string safe_file_name(std::string_view numero);
std::filesystem::path quote_file_path(const DataStore& store, std::string_view numero);
// On success `q` holds its (possibly new) number and recomputed total.
// Another computer may save the same quote on the shared folder: a quote's file is replaced
// only while it still holds the version this program saw. `seen` is the quote as it was opened
// or last saved here (the editor's saved copy) and stands for its own file; for any other
// file, and without `seen`, the version seen is the archive's. A file changed meanwhile is
// never replaced: the save is refused with a message that says when it changed, and the
// archive is read again so that it shows the other version. A file removed meanwhile is
// written again, and `quote_note` says so. The check and the write hold the lock beside the
// file, so two computers saving at once never both succeed.
[[nodiscard]] Outcome save_quote(DataStore& store, Preventivo& q, const Preventivo* seen = nullptr);
// Removes the quote's file, unless it changed since the archive read it (then refused as a
// save would be, and the archive is read again).
[[nodiscard]] Outcome delete_quote(DataStore& store, std::string_view numero);
const Preventivo* find_quote(const DataStore& store, std::string_view numero);
Preventivo repeat_order(const DataStore& store, const Preventivo& archived);

// The state filter of the archive list: nothing means "Tutti".
using StateFilter = std::optional<QuoteState>;
struct ArchiveView {
    std::vector<const Preventivo*> quotes;  // in archive order
    std::size_t count = 0;
    double total = 0;
};
ArchiveView filter_archive(const DataStore& store, StateFilter state, std::string_view search);

}  // namespace tavolinex
