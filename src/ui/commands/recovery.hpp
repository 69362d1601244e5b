#pragma once
// Recovery after a crash or a power cut: a few seconds after each change, the open quote and any
// unsaved customer card and settings are written to a recovery file in the data folder, on a
// thread of their own so that the frame never waits for the disk. A save (or closing without
// saving) removes the file; at the next start a file found there is offered once.
//
// The file is named after the computer and the user, so two computers (or two users) sharing one
// data folder never restore each other's work.

#include <chrono>
#include <condition_variable>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "costing/listino.hpp"
#include "costing/preventivo.hpp"
#include "ui/state/recovery_state.hpp"
#include "ui/state/unsaved_work.hpp"

namespace tavolinex {

struct AppState;

// "ripristino_{computer}_{user}.json" in the data folder.
std::filesystem::path recovery_file(const std::filesystem::path& data_folder);
// The user's login name made safe for a file name (USER, else LOGNAME, else the account).
std::string user_name();

// The file's text; `written_at` is the local time as "2027-01-02T10:15:30".
[[nodiscard]] std::expected<std::string, std::string> recovery_to_json(const RecoveryContent& content,
                                                                       const std::string& written_at);
struct RecoveryReading {
    RecoveryContent content;
    std::string written_at;
};
[[nodiscard]] std::expected<RecoveryReading, std::string> recovery_from_json(std::string_view text,
                                                                             const std::string& today_iso);

// Writes and removes the recovery file on its own thread. Only the newest request matters: a
// newer one replaces a request not yet carried out. Destroying it carries out the last request.
class RecoveryWriter {
public:
    RecoveryWriter();
    ~RecoveryWriter();
    RecoveryWriter(const RecoveryWriter&) = delete;
    RecoveryWriter& operator=(const RecoveryWriter&) = delete;

    void write(std::filesystem::path file, RecoveryContent content, std::string written_at);
    void remove(std::filesystem::path file);
    // Waits until every request so far is carried out.
    void wait();
    // The message of the last failed request, once.
    std::optional<std::string> take_error();

private:
    struct Job {
        std::filesystem::path file;
        std::optional<RecoveryContent> content;  // nothing: remove the file
        std::string written_at;
    };
    void run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<Job> job_;
    bool busy_ = false;
    bool stop_ = false;
    std::optional<std::string> error_;
    std::thread thread_;
};

// At start: a recovery file of this computer and user becomes the offer; a damaged one is put
// aside under another name, with a message.
void look_for_recovery(AppState& s);
// Once per frame: writes the unsaved work a few seconds after it changed, removes the file when
// nothing is unsaved.
void tick_recovery(AppState& s);
// The offer's answers.
void restore_recovery(AppState& s);
void discard_recovery(AppState& s);
// Before the program ends: with nothing unsaved the file goes; the writer finishes its work.
void finish_recovery(AppState& s);
// The work the recovery file keeps, and what of it is unsaved now: all the file's decisions
// take only this, not the whole state.
struct RecoverableWork {
    const Preventivo& quote;
    const Preventivo& saved_quote;
    const Cliente& customer;
    const Impostazioni& settings;
    UnsavedWork unsaved;  // its `settings` leaves the machines out: they are saved at once
};
RecoverableWork recoverable_work(const AppState& s);
// The unsaved work as it is now; nothing when everything is saved.
std::optional<RecoveryContent> unsaved_content(const RecoverableWork& work);
std::optional<RecoveryContent> unsaved_content(const AppState& s);

}  // namespace tavolinex
