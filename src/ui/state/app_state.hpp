#pragma once
// The application state that every screen reads and edits: plain data, types only. The actions
// on it are in ui/commands (shared by screens) and ui/screens (one screen's decisions); the
// status line is ui/state/status.hpp and the "is anything unsaved?" checks
// ui/state/unsaved_work.hpp.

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
#include "storage/invii.hpp"
#include "ui/sfoglia/sfoglia.hpp"
#include "ui/state/launches.hpp"
#include "ui/state/invoicing_state.hpp"
#include "ui/state/production_state.hpp"
#include "ui/state/quote_history.hpp"
#include "ui/state/recovery_state.hpp"
#include "ui/state/thread_window_state.hpp"
#include "ui/state/unsaved_work.hpp"

namespace tavolinex {

using Clock = std::chrono::steady_clock;
// The monotonic clock, injectable so that timed behaviour is testable without waiting.
using ClockFn = std::function<Clock::time_point()>;

enum class Screen { Quote, Archive, Customers, Incoming, PriceList, Production, Invoices };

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
// "Scarta la bozza" of the invoice being prepared, named as the question names it.
struct DiscardInvoiceDraft {
    std::string name;
};
}  // namespace pending

using PendingAction = std::variant<pending::NewQuote, pending::OpenQuote, pending::RepeatOrder, pending::DeleteQuote,
                                   pending::DeleteCustomer, pending::ResetPriceList, pending::MarkSent,
                                   pending::DiscardInvoiceDraft>;

// Size and modification time of a file as it was when read.
struct FileStamp {
    std::uint64_t size = 0;
    std::int64_t modified_ns = 0;
    bool operator==(const FileStamp&) const = default;
};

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
    Sfoglia state;
    LineTarget target;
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
    InvoicingState invoicing;
};

}  // namespace tavolinex
