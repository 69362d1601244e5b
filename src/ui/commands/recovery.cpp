// The recovery file: what is written, when, and what the next start offers.

#include "ui/commands/recovery.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <system_error>

#include <fmt/format.h>

#include "costing/json/json_read.hpp"
#include "storage/archivio.hpp"
#include "storage/data_files.hpp"
#include "ui/sfoglia/folder_memory.hpp"
#include "ui/state/app_state.hpp"
#include "ui/state/recovery_state.hpp"
#include "ui/state/status.hpp"
#include "ui/state/unsaved_work.hpp"
#include "util/dates.hpp"
#include "util/file_safety.hpp"
#include "util/files.hpp"

namespace tavolinex {

namespace {

using jsonio::OJson;

// An empty text comes back when the time can't be converted, and also when the result doesn't fit
// the 64 bytes, since strftime then returns 0.
std::string local_time_text(std::time_t t, const char* format) {
    std::tm parts{};
    if (localtime_r(&t, &parts) == nullptr) return {};
    char buffer[64];
    const std::size_t n = std::strftime(buffer, sizeof buffer, format, &parts);
    return std::string(buffer, n);
}

std::string now_text() {
    return local_time_text(std::time(nullptr), "%Y-%m-%dT%H:%M:%S");
}

// "2027-01-02T10:15:30" -> "02/01/2027" and "10:15"; an odd text is shown as it is.
std::pair<std::string, std::string> shown_date_and_time(const std::string& written_at) {
    // Characters 0 to 9 are the date, 10 is the T and 11 to 15 are hours and minutes, so 16
    // characters are enough and the seconds are dropped. An empty second value tells the caller
    // that there is no time to show.
    if (written_at.size() >= 16 && written_at[10] == 'T')
        return {iso_to_display(written_at.substr(0, 10)), written_at.substr(11, 5)};
    return {written_at, ""};
}

// The archive's writers return JSON as text. It is parsed again here so that it nests in the
// recovery file as an object and not as a quoted string. An error from the writer is passed on,
// and a parser exception becomes an error value of the same kind.
std::expected<OJson, std::string> as_object(const std::expected<std::string, std::string>& text) {
    if (!text) return std::unexpected(text.error());
    try {
        return OJson::parse(*text);
    } catch (const std::exception& e) {
        return std::unexpected(std::string(e.what()));
    }
}

std::string save_failure_text(const std::filesystem::path& file, int err) {
    return fmt::format("non riesco a scrivere il file di ripristino {} ({}): salva spesso il lavoro", file.string(),
                       os_error_text(err));
}

// Whether the file holds exactly the unsaved work.
bool holds(const RecoveryContent& c, const RecoverableWork& work) {
    const UnsavedWork& w = work.unsaved;
    // The same parts must be present on both sides before the contents are compared, which also
    // makes the dereferences below valid. A part without unsaved changes isn't compared at all.
    if (w.quote != c.quote.has_value() || w.customer != c.customer.has_value() ||
        w.settings != c.settings.has_value())
        return false;
    // saved_quote is dereferenced without a check of its own: unsaved_content and
    // recovery_from_json both set it together with the quote.
    if (w.quote && !(*c.quote == work.quote && *c.saved_quote == work.saved_quote)) return false;
    if (w.customer && !(*c.customer == work.customer)) return false;
    if (w.settings && !(*c.settings == work.settings)) return false;
    return true;
}

RecoveryWriter& writer(AppState& s) {
    // The thread starts with the first write or removal, so a run that never needs the file has no
    // writer. Code that only wants to look at an existing writer tests the pointer instead of
    // calling this.
    if (!s.recovery.writer) s.recovery.writer = std::make_shared<RecoveryWriter>();
    return *s.recovery.writer;
}

// A damaged file goes aside under a name of its own, so that nothing is lost and the next write
// does not replace it.
void put_aside(AppState& s, const std::string& why) {
    const std::filesystem::path& file = s.recovery.file;
    // For example, ripristino_pc1_ufficio.json set aside on 2 January 2027 at 10:15:30 becomes
    // ripristino_pc1_ufficio_danneggiato_20270102_101530.json in the same folder.
    const std::filesystem::path aside =
        file.parent_path() / fmt::format("{}_danneggiato_{}.json", file.stem().string(),
                                         local_time_text(std::time(nullptr), "%Y%m%d_%H%M%S"));
    if (auto moved = file_safety::move_no_replace(file, aside); !moved) {
        // The unreadable file still has the recovery name, so blocked makes tick_recovery and
        // finish_recovery leave it alone; otherwise the next write would replace it.
        s.recovery.blocked = true;
        set_error(s, fmt::format("Il file di ripristino {} non si legge ({}) e non riesco a metterlo da parte ({}): "
                                 "lo lascio dov'è.",
                                 file.string(), why, os_error_text(moved.error())));
        return;
    }
    set_error(s, fmt::format("Il file di ripristino {} non si legge ({}): l'ho messo da parte come {}.",
                             file.string(), why, aside.filename().string()));
}

}  // namespace

// The first non-empty value wins: USER, LOGNAME, the account's name in the password database, then
// the numeric user id. Each goes through file_safe_computer_name because the result becomes part
// of a file name.
std::string user_name() {
    for (const char* name : {"USER", "LOGNAME"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') return file_safe_computer_name(value);
    }
    if (const passwd* pw = ::getpwuid(::getuid()); pw != nullptr && pw->pw_name != nullptr)
        return file_safe_computer_name(pw->pw_name);
    return file_safe_computer_name(std::to_string(::getuid()));
}

// Computer and user are both in the name, so that people working on the same data folder don't
// replace each other's unsaved work. A change to the name's form would leave files already written
// under the old one unoffered.
std::filesystem::path recovery_file(const std::filesystem::path& data_folder) {
    return data_folder / fmt::format("ripristino_{}_{}.json", computer_name(), user_name());
}

// Only the parts present in the content get a key, and recovery_from_json relies on that to tell
// what was unsaved. One part that can't be converted fails the whole text, so an incomplete file
// is not written.
std::expected<std::string, std::string> recovery_to_json(const RecoveryContent& content,
                                                         const std::string& written_at) {
    OJson j = OJson::object();
    j["scritto_il"] = written_at;
    j["computer"] = computer_name();
    j["utente"] = user_name();
    if (content.quote && content.saved_quote) {
        auto quote = as_object(preventivo_to_json(*content.quote));
        auto saved = as_object(preventivo_to_json(*content.saved_quote));
        if (!quote) return std::unexpected(quote.error());
        if (!saved) return std::unexpected(saved.error());
        j["preventivo"] = std::move(*quote);
        j["preventivo_salvato"] = std::move(*saved);
    }
    if (content.customer) {
        // The customer writer takes a list, so the card goes in as a list of one and its only
        // element is taken out again; the reader expects the bare card.
        auto book = as_object(clienti_to_json({*content.customer}));
        if (!book) return std::unexpected(book.error());
        j["cliente"] = std::move(book->at(0));
    }
    if (content.settings) {
        auto settings = as_object(impostazioni_to_json(*content.settings));
        if (!settings) return std::unexpected(settings.error());
        j["impostazioni"] = std::move(*settings);
    }
    return jsonio::dump(j);
}

// All or nothing: one part that doesn't read makes the whole text an error, and look_for_recovery
// then puts the file aside. Only the time of writing may be missing or of the wrong type; it then
// stays empty.
std::expected<RecoveryReading, std::string> recovery_from_json(std::string_view text, const std::string& today_iso) {
    auto parsed = jsonio::parse_strict(text);
    if (!parsed) return std::unexpected(parsed.error());
    const jsonio::Json& j = *parsed;
    if (!j.is_object()) return std::unexpected(std::string("non è un oggetto JSON"));
    RecoveryReading r;
    if (auto at = j.find("scritto_il"); at != j.end() && at->is_string()) r.written_at = at->get<std::string>();
    // The part readers take text, so each part found is turned back into text. A missing key gives
    // nothing, which is different from a part that is there but unreadable.
    const auto part = [&](const char* key) -> std::optional<std::string> {
        const auto at = j.find(key);
        if (at == j.end()) return std::nullopt;
        return at->dump();
    };
    const auto quote = part("preventivo");
    const auto saved = part("preventivo_salvato");
    // The quote and the version it was edited from are useful only together: without the second,
    // restoring couldn't tell what is unsaved.
    if (quote.has_value() != saved.has_value())
        return std::unexpected(std::string("il preventivo è scritto solo a metà"));
    if (quote) {
        auto q = preventivo_from_json(*quote, today_iso);
        if (!q) return std::unexpected(q.error());
        auto sq = preventivo_from_json(*saved, today_iso);
        if (!sq) return std::unexpected(sq.error());
        r.content.quote = std::move(*q);
        r.content.saved_quote = std::move(*sq);
    }
    if (const auto customer = part("cliente")) {
        auto c = cliente_from_json(*customer);
        if (!c) return std::unexpected(c.error());
        r.content.customer = std::move(*c);
    }
    if (const auto settings = part("impostazioni")) {
        auto st = impostazioni_from_json(*settings);
        if (!st) return std::unexpected(st.error());
        r.content.settings = std::move(*st);
    }
    if (!r.content.quote && !r.content.customer && !r.content.settings)
        return std::unexpected(std::string("non contiene nessun lavoro"));
    return r;
}

// ---- The writer -----------------------------------------------------------------------------

RecoveryWriter::RecoveryWriter() : thread_([this] { run(); }) {}

// A job still waiting is not lost: run looks at job_ before it obeys stop_, so the join lasts
// until that job is done.
RecoveryWriter::~RecoveryWriter() {
    {
        const std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

// Returns without waiting for the disk. There is one slot, not a queue: a job not yet started is
// replaced, which loses nothing because each job describes the whole file.
void RecoveryWriter::write(std::filesystem::path file, RecoveryContent content, std::string written_at) {
    {
        const std::lock_guard lock(mutex_);
        job_ = Job{std::move(file), std::move(content), std::move(written_at)};
    }
    wake_.notify_all();
}

void RecoveryWriter::remove(std::filesystem::path file) {
    {
        const std::lock_guard lock(mutex_);
        // No content means delete. Using the same slot as write keeps the order: a removal
        // replaces a waiting write and runs after one already in progress, so an older write can't
        // bring the file back.
        job_ = Job{std::move(file), std::nullopt, {}};
    }
    wake_.notify_all();
}

void RecoveryWriter::wait() {
    std::unique_lock lock(mutex_);
    // Both conditions are needed, because run empties job_ before it does the work; busy_ covers
    // the time until the file is finished.
    wake_.wait(lock, [this] { return !job_ && !busy_; });
}

std::optional<std::string> RecoveryWriter::take_error() {
    const std::lock_guard lock(mutex_);
    return std::exchange(error_, std::nullopt);
}

void RecoveryWriter::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return job_ || stop_; });
        if (!job_) return;  // stopped with nothing left to do
        Job job = std::move(*job_);
        job_.reset();
        busy_ = true;
        // The disk work runs without the lock, so write, remove and take_error don't hold up the
        // window's thread. From here until the lock is taken again only the local job and failure
        // may be touched.
        lock.unlock();

        std::optional<std::string> failure;
        if (job.content) {
            // The quote is turned into text here, not on the window's thread.
            if (auto text = recovery_to_json(*job.content, job.written_at); !text) {
                failure = fmt::format("non riesco a preparare il file di ripristino ({})", text.error());
            } else if (auto done = file_safety::replace_file(job.file, file_safety::hidden_temporary(job.file), *text);
                       !done) {
                failure = save_failure_text(job.file, done.error());
            }
        } else {
            std::error_code ec;
            // Removing a file that doesn't exist sets no error, so a repeated removal is harmless.
            std::filesystem::remove(job.file, ec);
            if (!ec) (void)file_safety::sync_folder(job.file);
        }

        lock.lock();
        busy_ = false;
        if (failure) error_ = std::move(failure);
        // wait sleeps on the same condition variable as this loop, so it must be woken once busy_
        // is false.
        wake_.notify_all();
    }
}

// ---- The state ------------------------------------------------------------------------------

// What the file can keep: the quote, the customer card and the price list (the machines'
// edits belong to the production file's own working copy).
RecoverableWork recoverable_work(const AppState& s) {
    return {s.open_quote, s.saved_quote, s.customer_form, s.settings_edit,
            UnsavedWork{quote_is_modified(s), customer_card_modified(s), settings_changed(s)}};
}

std::optional<RecoveryContent> unsaved_content(const RecoverableWork& work) {
    // Only the changed parts are copied. The result is empty exactly when nothing is unsaved, so a
    // caller that has checked any() may dereference it.
    const UnsavedWork& w = work.unsaved;
    if (!w.any()) return std::nullopt;
    RecoveryContent c;
    if (w.quote) {
        c.quote = work.quote;
        c.saved_quote = work.saved_quote;
    }
    if (w.customer) c.customer = work.customer;
    if (w.settings) c.settings = work.settings;
    return c;
}

std::optional<RecoveryContent> unsaved_content(const AppState& s) {
    return unsaved_content(recoverable_work(s));
}

void look_for_recovery(AppState& s) {
    if (s.store.data_folder.empty()) return;
    // tick_recovery does nothing while this path is empty, so it is set before the early return
    // for a missing file: work can then be protected from the first run on.
    s.recovery.file = recovery_file(s.store.data_folder);
    std::error_code ec;
    // symlink_status doesn't follow links, so a link under this name counts as not regular and is
    // put aside unread.
    const auto status = std::filesystem::symlink_status(s.recovery.file, ec);
    if (ec || status.type() == std::filesystem::file_type::not_found) return;
    if (status.type() != std::filesystem::file_type::regular) {
        put_aside(s, "non è un file normale");
        return;
    }
    const auto text = read_outside_file(s.recovery.file, RECOVERY_FILE_LIMIT);
    if (!text) {
        put_aside(s, text.error());
        return;
    }
    auto reading = recovery_from_json(*text, today_iso());
    if (!reading) {
        put_aside(s, reading.error());
        return;
    }
    RecoveryOffer offer;
    const auto [date, time] = shown_date_and_time(reading->written_at);
    offer.button = time.empty() ? fmt::format("Ripristina il preventivo non salvato del {}", date)
                                : fmt::format("Ripristina il preventivo non salvato del {} {}", date, time);
    const RecoveryContent& c = reading->content;
    if (c.quote) {
        const std::string& n = c.quote->numero;
        const std::size_t lines = c.quote->righe.size();
        // A quote with no number and no customer name and 3 lines reads "Preventivo nuovo, 3
        // righe".
        offer.details.push_back(fmt::format("{}{}, {} {}", n.empty() ? "Preventivo nuovo" : "Preventivo " + n,
                                            c.quote->cliente.nome.empty() ? "" : " per " + c.quote->cliente.nome,
                                            lines, lines == 1 ? "riga" : "righe"));
        // Saved again after the work was written (here after the crash, or by another
        // computer): restoring shows the difference from the archived version as unsaved.
        if (const Preventivo* archived = n.empty() ? nullptr : find_quote(s.store, n);
            archived != nullptr && !(*archived == *c.saved_quote))
            offer.details.push_back(fmt::format(
                "Attenzione: il preventivo {} è stato salvato di nuovo dopo. Ripristinando, le differenze dalla "
                "versione in archivio risultano come modifiche non salvate.",
                n));
    }
    if (c.customer)
        offer.details.push_back(fmt::format("Scheda cliente «{}» non salvata", c.customer->nome));
    if (c.settings) offer.details.push_back("Modifiche al listino e alle impostazioni non salvate");
    offer.content = reading->content;
    // While the offer stands, tick_recovery returns early, so new work can't overwrite the file
    // before the user has answered.
    s.recovery.offer = std::move(offer);
    // The file holds exactly this until it is answered.
    s.recovery.written = reading->content;
}

void restore_recovery(AppState& s) {
    if (!s.recovery.offer) return;
    // The content is moved out first because the reset on the next line destroys the offer that
    // holds it.
    RecoveryContent c = std::move(s.recovery.offer->content);
    s.recovery.offer.reset();
    if (c.quote) {
        s.open_quote = *c.quote;
        s.saved_quote = *c.saved_quote;
        // save_open_quote passes saved_quote on as the version the edits started from, so it has
        // to be the one in the archive now. If the archive no longer has the quote, the version
        // from the file stays.
        if (!s.saved_quote.numero.empty())
            if (const Preventivo* archived = find_quote(s.store, s.saved_quote.numero)) s.saved_quote = *archived;
        ++s.quote_generation;
        s.screen = Screen::Quote;
    }
    if (c.customer) s.customer_form = *c.customer;
    if (c.settings) s.settings_edit = *c.settings;
    // The file is left on disk: the work is still unsaved, and tick_recovery removes it once
    // nothing is.
    set_info(s, "Lavoro ripristinato. Ricordati di salvarlo.");
}

void discard_recovery(AppState& s) {
    if (!s.recovery.offer) return;
    s.recovery.offer.reset();
    // Cleared together with the removal, so that the next tick neither takes the file as still
    // holding this work nor asks for a second removal.
    s.recovery.written.reset();
    writer(s).remove(s.recovery.file);
    set_info(s, "Lavoro non salvato scartato.");
}

void tick_recovery(AppState& s) {
    RecoveryState& r = s.recovery;
    if (r.file.empty() || r.offer || r.blocked) return;
    if (r.writer) {
        if (auto error = r.writer->take_error()) {
            // Said once per run: a disk that refuses keeps refusing.
            if (!r.error_shown) set_error(s, fmt::format("Attenzione: {}.", *error));
            r.error_shown = true;
        }
    }
    const RecoverableWork work = recoverable_work(s);
    // Everything was saved or undone, so a file written earlier is out of date. Clearing written
    // makes the removal happen once and not at every tick.
    if (!work.unsaved.any()) {
        r.changed_since.reset();
        if (r.written) {
            r.written.reset();
            writer(s).remove(r.file);
        }
        return;
    }
    if (r.written && holds(*r.written, work)) {
        r.changed_since.reset();
        return;
    }
    const auto now = s.clock();
    // Set at the first difference and not moved by later edits, so steady typing can't postpone
    // the write forever. With a delay of 2 seconds, edits at 0, 1 and 2 seconds would all go into
    // one write at 2 seconds.
    if (!r.changed_since) r.changed_since = now;
    if (now - *r.changed_since < kRecoveryDelay) return;
    r.changed_since.reset();
    auto content = unsaved_content(work);
    // The copy is kept before the content is moved to the writer; later ticks compare the work
    // with it without reading the file.
    r.written = *content;
    writer(s).write(r.file, std::move(*content), now_text());
}

void finish_recovery(AppState& s) {
    RecoveryState& r = s.recovery;
    // The file goes only when the user discards the work or nothing is unsaved. Otherwise it stays
    // for the next start, as does one whose offer wasn't answered.
    if (!r.file.empty() && !r.offer && !r.blocked && (s.discarding || !recoverable_work(s).unsaved.any()) && r.written) {
        r.written.reset();
        writer(s).remove(r.file);
    }
    // Waits for the last write or removal to end, so that the file's state is settled when this
    // returns.
    if (r.writer) r.writer->wait();
}

}  // namespace tavolinex
