#pragma once
// The design file browser "Apri un ricamo": its state and every decision it takes, as plain
// data and functions. The window only draws from a Sfoglia and calls these; nothing here
// depends on the GUI toolkit.
//
// The same browser picks the shop's logo ("Scegli il logo"): it then lists folders and
// pictures (PNG, JPEG) instead of designs, draws a small picture of each, and has neither
// memorised folders nor a memory file (those belong to the designs).
//
// Threads: each listing starts up to PREVIEW_WORKERS detached workers (one per core, two at
// most) that draw the thumbnails with build_preview and hand them over a channel in listing
// order. The workers share nothing with the window but an atomic generation counter and that
// channel; each stops at its next file once the generation has moved on or the receiving end is
// gone, so leaving a folder or closing the browser never waits for them.
//
// Lists drawn by the window (entries, editor rows): a click that changes the list is applied
// after the list has been drawn (click_entry, remove_editor_row), never inside the loop.

#include <atomic>
#include <cstdint>
#include <deque>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "designs/ricamo.hpp"
#include "ui/sfoglia/folder_memory.hpp"

namespace tavolinex {

// ---- Window geometry (logical points) -------------------------------------------------------

inline constexpr float BROWSER_WIDTH = 1000.0f;
inline constexpr float BROWSER_HEIGHT = 640.0f;
inline constexpr float BROWSER_MIN_WIDTH = 760.0f;
inline constexpr float BROWSER_MIN_HEIGHT = 480.0f;
inline constexpr float SELECTED_PICTURE_FRAME = 240.0f;  // the selected design's frame
inline constexpr float SELECTED_PICTURE_INSET = 6.0f;
inline constexpr float FOLDER_EDITOR_WIDTH = 560.0f;

// ---- Listing --------------------------------------------------------------------------------

// What the browser is opened for: a design file, or a picture for the shop's logo.
enum class BrowserPurpose { Design, Logo };

struct FolderEntry {
    std::filesystem::path path;
    std::string name;
    bool is_folder = false;
    std::uint64_t size_kb = 0;  // files only: size / 1024 rounded up, 0 when unreadable
    bool operator==(const FolderEntry&) const = default;
};

// The folder's sub-folders and design files (pictures for the logo), hidden names ("$...",
// "...") left out, folders first, then by lower-cased name in byte order. The error is the
// system's description.
[[nodiscard]] std::expected<std::vector<FolderEntry>, std::string> read_folder_entries(
    const std::filesystem::path& folder, BrowserPurpose purpose = BrowserPurpose::Design);

// ---- Thumbnails -----------------------------------------------------------------------------

// Workers per listing where the machine has a second core: drawing is nearly all of their
// work, and the window's thread stays free on a machine of two.
inline constexpr unsigned PREVIEW_WORKERS = 2;
// PREVIEW_WORKERS, or 1 on a machine of one core.
unsigned preview_worker_count();

// A drawn thumbnail: the facts, and the window's texture made from the picture (the picture
// itself is let go once the texture exists: preview.image is then empty).
struct PreviewReady {
    DesignPreview preview;
    std::uint64_t texture = 0;
};
struct PreviewPending {};
struct PreviewFailed {
    std::string error;  // read_design's text
};
using PreviewSlot = std::variant<PreviewPending, PreviewReady, PreviewFailed>;

using PreviewBuilder = std::function<std::expected<DesignPreview, std::string>(const std::filesystem::path&)>;

// A picture's thumbnail for the logo browser: the picture checked as a logo is (the same
// messages), fitted into the PREVIEW_SIZE square and centred on a transparent ground; its
// format is "PNG" or "JPEG". Nothing else of the preview is filled in.
[[nodiscard]] std::expected<DesignPreview, std::string> picture_preview(const std::filesystem::path& file);

// One worker's answer for one file.
struct PreviewMessage {
    std::filesystem::path path;
    std::expected<DesignPreview, std::string> result;
    std::uint64_t generation = 0;
};

// Worker -> window. The window owns it through a shared_ptr; a worker holds only a weak_ptr
// and stops when it can no longer lock it.
class PreviewChannel {
public:
    void send(PreviewMessage message);
    std::vector<PreviewMessage> take_all();

private:
    std::mutex mutex_;
    std::deque<PreviewMessage> queue_;
};

// ---- Shortcuts and memorised folders --------------------------------------------------------

struct Shortcut {
    std::string label;  // "Ricami in arrivo", "Desktop", "Download"
    std::filesystem::path path;
    bool operator==(const Shortcut&) const = default;
};

// "Ricami in arrivo" (the incoming folder, when given and existing), then the first existing
// Desktop / OneDrive/Desktop / Scrivania / OneDrive/Scrivania and Downloads / Download /
// Scaricati inside `home`.
std::vector<Shortcut> browser_shortcuts(const std::optional<std::filesystem::path>& incoming,
                                        const std::filesystem::path& home);

// A button of "Le mie cartelle:", worked out when the memorised folders or the listing change
// (not every frame: a vanished network share can take long to answer).
struct MemorisedButton {
    std::uint32_t number = 0;
    std::filesystem::path path;
    std::string label;     // "{number}  {name}"
    std::string hover;     // "{path}\nTasto rapido: {number}", or "Cartella non trovata:\n{path}"
    bool missing = false;  // drawn in red (BE2828)
};

// The "➕ Memorizza questa cartella" form.
struct MemoriseForm {
    std::string name;
    std::string number;  // typed text; hint memorise_number_hint()
};

// The "Le mie cartelle" editor window.
struct EditorRow {
    std::string number;
    std::string name;
    std::string path;
};
struct FolderEditor {
    std::vector<EditorRow> rows;
    std::optional<std::string> problem;  // shown in the editor; nothing was changed
};

// ---- The browser ----------------------------------------------------------------------------

enum class BrowserStatus { Open, Chosen, Cancelled };
struct BrowserResult {
    BrowserStatus status = BrowserStatus::Open;
    std::filesystem::path file;  // when Chosen
};

struct Sfoglia {
    BrowserPurpose purpose = BrowserPurpose::Design;
    std::filesystem::path folder;  // the folder listed
    std::string path_input;        // the navigation row's editable path field
    std::vector<FolderEntry> entries;
    std::optional<std::filesystem::path> selected;
    std::map<std::filesystem::path, PreviewSlot> previews;

    // Shared with the workers: the counter they compare their own generation with, and the
    // receiving end of the current listing's channel.
    std::uint64_t generation = 0;
    std::shared_ptr<std::atomic<std::uint64_t>> generation_counter;
    std::shared_ptr<PreviewChannel> channel;
    // Called by a worker after each thumbnail it sends (the window passes glfwPostEmptyEvent),
    // so pictures appear without input. May be empty.
    std::function<void()> wake;
    // build_preview unless a test puts something else here.
    PreviewBuilder builder;
    // Textures of thumbnails dropped by a new listing, for the window to delete.
    std::vector<std::uint64_t> released_textures;

    std::filesystem::path data_folder;
    std::optional<std::filesystem::path> incoming_folder;  // DA_PREVENTIVARE while the exchange is on
    std::filesystem::path memory_file;                     // "cartelle_{computer}.txt"; empty for the logo
    std::vector<MemorisedFolder> memorised;                // sorted by number, one per number
    std::vector<MemorisedButton> memorised_buttons;
    std::optional<std::filesystem::path> last_folder;
    std::vector<Shortcut> shortcuts;

    std::optional<std::string> message;  // the window's last error text
    std::optional<MemoriseForm> memorise_form;
    std::optional<FolderEditor> editor;

    BrowserResult result;
    // The listing the window last showed from its top: a new listing starts at the top, not
    // at the previous folder's scroll position.
    std::uint64_t shown_generation = 0;
};

// Opens the browser: reads the memory file of the data folder (its memorised folders and last
// folder; the last folder is only kept to be written back), builds the shortcuts and lists
// `start`. `incoming` is DA_PREVENTIVARE while the exchange folder is in use.
Sfoglia open_file_browser(const std::filesystem::path& start, const std::filesystem::path& data_folder,
                              const std::optional<std::filesystem::path>& incoming, const std::filesystem::path& home,
                              std::function<void()> wake = {});

// Opens the logo browser ("Scegli il logo") on `start`: folders and pictures, the shortcuts
// "Desktop", "Download" and "Immagini" (Pictures / Immagini in `home`), no memorised folders.
Sfoglia open_logo_browser(const std::filesystem::path& start, const std::filesystem::path& home,
                              std::function<void()> wake = {});

// The window's title: "Apri un ricamo", or "Scegli il logo".
const char* browser_title(const Sfoglia& b);
// Whether the row of memorised folders (and its quick keys, form and editor) is offered:
// only for designs.
bool offers_memorised_folders(const Sfoglia& b);

// Lists a folder and starts its thumbnail worker (on opening, entering, "⟳", shortcuts and
// memorised folders). Clears the entries, previews and message; keeps the selection only when
// it is still listed. A folder that cannot be read sets "Non riesco a leggere la cartella ({})".
void list_folder(Sfoglia& b, const std::filesystem::path& folder);

// Every frame before drawing: takes every waiting thumbnail; stale generations are dropped,
// errors stored as failed, pictures turned into textures by `make_texture` (named
// "mini {path}") and stored as ready without their pixels. Returns how many results were
// applied.
std::size_t poll_previews(
    Sfoglia& b, const std::function<std::uint64_t(const DesignPreview&, const std::string& name)>& make_texture);

// Textures the window must delete: those of dropped thumbnails, emptied from the browser.
std::vector<std::uint64_t> take_released_textures(Sfoglia& b);
// Every texture the browser still holds (ready thumbnails and released ones), for the window
// to delete before the browser is dropped.
std::vector<std::uint64_t> all_textures(const Sfoglia& b);

// ---- Navigation -----------------------------------------------------------------------------

// "⬆" (hover "Cartella superiore").
void go_to_parent(Sfoglia& b);
// "⟳" (hover "Aggiorna").
void refresh_folder(Sfoglia& b);
// A shortcut, a memorised folder's button or a folder entry: "Cartella non trovata: {}" when it
// is no longer there.
void enter_folder(Sfoglia& b, const std::filesystem::path& folder);
// Enter in the path field: the text trimmed and stripped of surrounding double quotes (relative
// to the current folder); an existing design file (a picture for the logo) is chosen at once,
// else its folder is listed or "Cartella non trovata: {}" is set.
void submit_path_field(Sfoglia& b);

// One click (or a double click) on entry `index`, applied after the entries were drawn: a
// folder is entered, a design selected; a double click on a design chooses it.
void click_entry(Sfoglia& b, std::size_t index, bool double_click);

// Folders: the name ("🗀  " in front is drawn by the window as an icon: the font lacks the
// sign), hover "Clic per entrare". Designs: "{name}   ({kB} kB)".
std::string entry_label(const FolderEntry& e);
// "Nessun ricamo in questa cartella" ("Nessuna immagine in questa cartella" for the logo):
// only when nothing is listed and no message is set.
std::optional<std::string> empty_listing_text(const Sfoglia& b);

// ---- Selected design panel ------------------------------------------------------------------

enum class SelectedKind { None, Pending, Failed, Ready };
struct SelectedDesign {
    SelectedKind kind = SelectedKind::None;
    // None: "Un clic su un ricamo per vederlo qui.\nDoppio clic per aprirlo."; Pending:
    // "Sto leggendo il ricamo…"; Failed: "Non riesco a leggerlo: {}" (drawn red). For the
    // logo: "Un clic su un'immagine per vederla qui.\nDoppio clic per sceglierla.", "Sto
    // leggendo l'immagine…" and the picture's own message.
    std::string text;
    const PreviewReady* ready = nullptr;  // Ready only; valid until the next browser call
};
SelectedDesign selected_design(const Sfoglia& b);

// The details grid: "Formato", "Punti" (12.345), "Colori", "Misura" ("{:.1f} x {:.1f} mm");
// a picture's only "Formato".
std::vector<std::pair<std::string, std::string>> preview_details(const DesignPreview& p);
std::vector<std::pair<std::string, std::string>> preview_details(const Sfoglia& b, const DesignPreview& p);
// The button that chooses the selected file: "Apri questo ricamo" or "Scegli questa immagine".
const char* choose_button_label(const Sfoglia& b);
// "Fili (scritti nel ricamo)" or "Fili (dal file colori)".
std::string threads_heading(const DesignPreview& p);

// ---- Closing --------------------------------------------------------------------------------

// Double click or "Apri questo ricamo": the result becomes Chosen and the file's folder the
// last folder. The memory file is written by the shell with save_browser_memory.
void choose_design(Sfoglia& b, const std::filesystem::path& file);
// "Apri questo ricamo" (does nothing without a selection).
void choose_selected(Sfoglia& b);
// "Annulla" or the window's close button: Cancelled, nothing is written.
void cancel_browser(Sfoglia& b);

// Writes the memory file (last folder and memorised folders); the error is
// "Non riesco a salvare le cartelle ({system error})".
[[nodiscard]] std::expected<void, std::string> save_browser_memory(const Sfoglia& b);

// ---- Memorised folders ----------------------------------------------------------------------

// "Le mie cartelle:" buttons: b.memorised_buttons. "nessuna" when empty.
// A button or quick key: lists the folder (see enter_folder).
void open_memorised(Sfoglia& b, std::uint32_t number);

// The number of the current folder when it is memorised.
std::optional<std::uint32_t> current_folder_number(const Sfoglia& b);
// Hover of "➕ Memorizza questa cartella": "Dà un numero (da 1 a 5) e un nome alla cartella che
// stai guardando", or "Questa cartella è già il numero {}: puoi cambiarle numero o nome".
std::string memorise_button_hover(const Sfoglia& b);
// Hover of "✏ Sistema…".
inline constexpr const char* EDIT_FOLDERS_HOVER = "Cambia numeri e nomi, togli cartelle dall'elenco";

// The form starts with the folder's name and number when memorised, else the folder's own
// name and the first free number.
void open_memorise_form(Sfoglia& b);
void close_memorise_form(Sfoglia& b);
// "numero da 1 a 5".
std::string memorise_number_hint();
// "prende il posto di «{}»" while the typed number belongs to another folder.
std::optional<std::string> memorise_warning(const Sfoglia& b);
// "✔ Memorizza": replaces the folder with that number (and the current folder's old entry),
// sorts by number, rewrites the file and closes the form. A number outside 1..5 leaves the form
// open with "«{}»: il numero va da 1 a {}" as the message; a failed write sets the message.
void confirm_memorise(Sfoglia& b);

// "✏ Sistema…": one row per memorised folder.
void open_folder_editor(Sfoglia& b);
void close_folder_editor(Sfoglia& b);
// "Numero da 1 a 5 e nome. «✖» toglie la cartella dall'elenco: sul disco non si cancella niente."
std::string folder_editor_explanation();
// "✖" on a row, applied after the rows were drawn.
void remove_editor_row(Sfoglia& b, std::size_t row);
// Checks the rows in order and stops at the first problem ("«{}»: il numero va da 1 a {}",
// "Il numero {} è usato due volte"), left in editor->problem with nothing changed. Otherwise
// the rows (trimmed; an empty name takes the folder's own name) sorted by number become the
// memorised folders, the file is rewritten and the editor closes.
void confirm_folder_editor(Sfoglia& b);

// ---- Quick keys -----------------------------------------------------------------------------

// A digit key pressed in the browser window. Acts only for 1..5 while neither the form nor the
// editor is open and no widget has keyboard focus: lists that memorised folder, or sets
// "Nessuna cartella con il numero {}" / "La cartella {} «{}» non si trova: {}".
void press_quick_key(Sfoglia& b, int digit, bool widget_has_focus);

}  // namespace tavolinex
