#pragma once
// The application state that every screen reads and edits, and the actions on it. Plain
// data and functions: the window only draws from this and calls these.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "costing/preventivo.hpp"
#include "designs/consumo.hpp"
#include "designs/ricamo.hpp"
#include "logo/picture.hpp"
#include "storage/archivio.hpp"
#include "ui/commands/recovery.hpp"
#include "ui/state/production_state.hpp"
#include "ui/state/thread_window_state.hpp"
#include "storage/invii.hpp"
#include "ui/sfoglia/sfoglia.hpp"
#include "ui/commands/undo.hpp"
#include "ui/state/unsaved_work.hpp"

namespace tavolinex {

using Clock = std::chrono::steady_clock;
// The monotonic clock, injectable so that timed behaviour is testable without waiting.
using ClockFn = std::function<Clock::time_point()>;

enum class Screen { Quote, Archive, Customers, Incoming, PriceList, Production };

struct StatusMessage {
    std::string text;
    bool is_error = false;
    Clock::time_point set_at{};
    // The undo step this message offers to take back ("Annulla"), while it is still the last.
    std::optional<std::uint64_t> undo_serial;
};

namespace pending {
struct NewQuote {};
struct OpenQuote {
    std::string numero;
};
struct RepeatOrder {
    std::string numero;
};
struct DeleteQuote {
    std::string numero;
};
struct DeleteCustomer {
    std::uint64_t id = 0;
};
struct ResetPriceList {};
// Asked once after the mail program opened a quote's message.
struct MarkSent {
    std::string numero;
};
}  // namespace pending

using PendingAction = std::variant<pending::NewQuote, pending::OpenQuote, pending::RepeatOrder, pending::DeleteQuote,
                                   pending::DeleteCustomer, pending::ResetPriceList, pending::MarkSent>;

// The question the "Conferma" window asks for an action.
std::string confirmation_question(const PendingAction& action);

// Size and modification time of a file as it was when read.
struct FileStamp {
    std::uint64_t size = 0;
    std::int64_t modified_ns = 0;
    bool operator==(const FileStamp&) const = default;
};

// The size and time of a file now; nothing when it cannot be looked at.
std::optional<FileStamp> file_stamp(const std::filesystem::path& path);

// What a cached design was read from, and when that was last compared with the disk.
struct PreviewStamp {
    std::optional<FileStamp> stamp;
    std::chrono::steady_clock::time_point checked{};
};

// One design waiting in DA_PREVENTIVARE with the result of reading it.
struct IncomingDesign {
    std::filesystem::path path;
    DesignResult design;
    // Nothing when the file could not be looked at; the design is then read again next scan.
    std::optional<FileStamp> stamp;
};

// Where an imported design goes: a new line, or the line with this index.
struct LineTarget {
    std::optional<std::size_t> line;
};

// The open design browser with the line its chosen file goes into (the logo browser has no
// line: its picture goes to the welcome window or the settings screen).
struct OpenBrowser {
    BrowserState state;
    LineTarget target;
};

// What the waiters of started programs report back: the paths that no program opened, with
// xdg-open's exit status (-1 when it was killed). Written by waiter threads, read by the
// window's thread.
// A mail or print command that ended, with its exit status (-1 when killed, 127 when it could
// not start) and what it wrote.
struct FinishedRun {
    enum class Kind { Email, Print } kind = Kind::Email;
    std::string numero;  // the quote it was for
    std::string what;    // the printer, or the address the message was for
    std::string file;    // the document sent or printed
    int code = 0;
    std::string output;
    bool server_down = false;  // a failed print found the print service not running
};
struct LaunchReports {
    std::mutex mutex;
    std::vector<std::pair<std::filesystem::path, int>> failed;
    std::vector<FinishedRun> finished;
    int running = 0;  // mail and print commands not yet ended
};

// The printers CUPS offers (lpstat), read when the settings are shown.
struct PrinterList {
    std::vector<std::string> names;
    std::string default_name;  // empty when the system has none
    std::string error;         // why the list could not be read
};

// A picture the window shows (the shop's logo): its pixels, and a number no other shown
// picture has, by which the window keeps the texture it made of them.
struct ShownPicture {
    RgbaImage image;
    std::uint64_t serial = 0;
};

// The fields of the first start's window, while it is shown (see ui/welcome.hpp).
struct WelcomeForm {
    std::string nome;
    std::string indirizzo;  // one printed line per line
    std::string partita_iva;
    std::string logo_path;              // the logo field as typed
    std::optional<ShownPicture> logo;   // the logo taken from it, kept by "Salva"
    std::string logo_from;              // the field's text it was taken from
};

// The shop's logo on the settings screen (see ui/logo_choice.hpp).
struct ShopLogoView {
    bool read = false;                    // logo_ditta.png looked at since the screen was opened
    std::optional<ShownPicture> picture;  // the logo kept in the data folder
    std::string problem;                  // why the file there cannot be used, when it cannot
    std::string path_input;               // the field for a picture's path
    std::string document_note;            // why the last document went out without the logo
    std::filesystem::path picked_from;    // the folder a logo was last picked in, this run
};

struct AppState {
    std::optional<OpenBrowser> browser;
    // The window's texture of the "Credits" logo, once made.
    std::optional<std::uint64_t> logo_texture;
    // The window's textures of the shown pictures of the shop's logo, by their numbers.
    std::map<std::uint64_t, std::uint64_t> picture_textures;
    std::optional<PendingAction> pending;
    DataStore store;
    Preventivo open_quote;
    Preventivo saved_quote;
    std::string date_input;
    std::string browser_folder;
    std::string archive_search;
    std::string customer_search;
    Cliente customer_form;
    Impostazioni settings_edit;
    std::vector<IncomingDesign> incoming;
    std::optional<StatusMessage> status;
    std::optional<Clock::time_point> last_incoming_scan;
    // Designs of the quote's lines by their `file` text, read once per run; null when the
    // file could not be read.
    std::map<std::string, std::shared_ptr<const Design>> preview_cache;
    // The file stamps of those readings: a file rewritten on disk is read again.
    std::map<std::string, PreviewStamp> preview_stamps;
    // Thread estimates of those designs, each with the design it was worked out from.
    std::map<std::string, std::pair<std::shared_ptr<const Design>, ThreadUsage>> thread_usage_cache;
    bool show_credits = false;
    // A line the user just took in from a design file (picked in the browser, dropped, an
    // incoming design): the quote body brings its card into view.
    std::optional<std::size_t> reveal_line;
    std::optional<QuoteState> archive_filter;
    // The archive's "Da sollecitare" entry: sent quotes still waiting for an answer.
    bool archive_follow_up = false;
    SendMemory sends;  // invii.json as last read or written
    std::optional<PrinterList> printers;
    Screen screen = Screen::Quote;
    ClockFn clock = [] { return Clock::now(); };
    // Wakes the sleeping window from another thread (glfwPostEmptyEvent); the design browser's
    // thumbnail worker calls it after each picture. Empty without a window.
    std::function<void()> wake_window;
    std::shared_ptr<LaunchReports> launches = std::make_shared<LaunchReports>();

    // Unsaved work: the question asked before it would be lost, and whether the program is to
    // end (the window's loop stops after the frame) and was told to drop unsaved work.
    std::optional<UnsavedQuestion> unsaved_question;
    bool quit = false;
    bool discarding = false;
    // Counts every time the open quote is replaced as a whole (new, opened, repeat order,
    // restored): the undo history belongs to one of them.
    std::uint64_t quote_generation = 0;
    QuoteHistory history;
    RecoveryState recovery;
    ProductionState production;
    std::optional<WelcomeForm> welcome;
    // The shop's threads (fili.json) and the "Fili..." window of a line, while open.
    ThreadListState thread_list;
    std::optional<ThreadWindow> thread_window;
    ShopLogoView shop_logo;
};

// Whether this window keeps its unsaved work in the recovery file of the computer and user:
// not while another window of the same user and data folder runs, whose file it is.
enum class RecoveryUse { On, Off };

// Creating the state from the loaded data store: starts a new quote, picks the browser's start
// folder and prepares the exchange tree when it is on.
AppState create_app_state(
    DataStore store, ClockFn clock = [] { return Clock::now(); }, RecoveryUse recovery = RecoveryUse::On);

void set_info(AppState& s, std::string text);
// `done` followed by what the last write of the customer book found another computer had
// changed too, if anything.
std::string with_book_note(const AppState& s, std::string_view done);
void set_error(AppState& s, std::string text);
// Adds `note` (a sentence: where a damaged file was put aside) after the message on the status
// line, or shows it alone when none is shown; nothing when it is empty.
void add_status_note(AppState& s, std::string_view note);
// The status text while it is still shown (12 seconds), else nothing.
std::optional<StatusMessage> visible_status(const AppState& s);

bool quote_is_modified(const AppState& s);
void request_quote_change(AppState& s, PendingAction action);
void ask_confirmation(AppState& s, PendingAction action);
void perform_action(AppState& s, const PendingAction& action);
// The "Conferma" window's answers.
void answer_confirmation(AppState& s, bool yes);

// The user's home folder: USERPROFILE, else HOME, else ".".
std::filesystem::path home_folder();

// Starts xdg-open with the path as its only argument, without a shell and without waiting.
// When it cannot start, or ends saying no program could open the path, the status line says
// so (take_launch_failures, every frame): a button that does nothing visible looks broken.
void open_with_desktop(AppState& s, const std::filesystem::path& path);
// Reports xdg-open runs that ended in failure since the last call.
void take_launch_failures(AppState& s);

// Saves the open quote ("Salva"); returns whether it succeeded and sets the status line.
// An empty new quote is not saved: it would only use up a number (the status line says so).
bool save_open_quote(AppState& s);
// A new quote with nothing in it yet: no number, no lines, no customer and no text typed
// (its date, state, signature box and price list do not count).
bool open_quote_is_empty(const AppState& s);

// Incoming designs: rescans at most every 5 seconds unless forced; empties the list while the
// exchange is off. A listed design is read again only when its size or time changed.
void refresh_incoming(AppState& s, bool force);

// Reads a design file into the open quote, into a new line or the targeted one. A path that
// is not valid UTF-8 is refused (the quote could not store it and find the design again).
void import_design_file(AppState& s, const std::filesystem::path& path, LineTarget target);

// The incoming screen's two buttons.
void use_incoming_in_new_quote(AppState& s, const std::filesystem::path& design);
void add_incoming_to_open_quote(AppState& s, const std::filesystem::path& design);

// "Salva e crea il PDF": saves the open quote, writes its document into the PDF folder,
// records the file in the quote, saves again and opens the document.
void create_quote_pdf(AppState& s);

// "Crea il foglio di approvazione": saves the open quote, writes the approval sheet of its
// designs into the PDF folder and opens it. The quote's own document is not touched.
void create_approval_sheet(AppState& s);
// Writes the approval sheet of the open quote as it stands (already saved) into the PDF folder.
std::expected<std::filesystem::path, std::string> write_open_approval_sheet(AppState& s);

// "Manda a Guidatela": copies the accepted quote's designs and reports in the status line.
void send_open_quote_to_machine(AppState& s);

}  // namespace tavolinex
