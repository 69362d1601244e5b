// The design file browser: listing, thumbnail worker, navigation, memorised folders and the
// memory file. Drawing lives in the window; everything it decides is here.

#include "ui/sfoglia/sfoglia.hpp"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <exception>
#include <system_error>
#include <thread>

#include <fmt/format.h>

#include "logo/picture.hpp"
#include "logo/shop_logo.hpp"
#include "ui/sfoglia/folder_memory.hpp"
#include "util/file_safety.hpp"
#include "util/files.hpp"
#include "util/text.hpp"

namespace tavolinex {

namespace fs = std::filesystem;

namespace {

bool is_folder(const fs::path& p) {
    std::error_code ec;
    return fs::is_directory(p, ec);
}

// Absolute, without "." and ".." and without a trailing separator, so that the path field,
// "⬆" and the comparison with memorised folders all see one spelling.
fs::path clean_folder(const fs::path& p) {
    std::error_code ec;
    fs::path out = fs::absolute(p, ec);
    if (ec) out = p;
    out = out.lexically_normal();
    if (!out.has_filename() && out.has_relative_path()) out = out.parent_path();
    return out;
}

// The folder's own name: its last component, or the whole path when it has none ("/").
std::string own_name(const fs::path& folder) {
    const fs::path clean = clean_folder(folder);
    std::string name = clean.filename().string();
    return name.empty() ? clean.string() : name;
}

// A typed folder number: digits only, 1..MAX_MEMORISED_FOLDERS.
std::optional<std::uint32_t> folder_number(std::string_view typed) {
    const auto value = parse_u32(trim(typed));
    if (!value || *value < 1 || *value > MAX_MEMORISED_FOLDERS) return std::nullopt;
    return value;
}

std::string number_problem(std::string_view name) {
    return fmt::format("«{}»: il numero va da 1 a {}", trim(name), MAX_MEMORISED_FOLDERS);
}

const MemorisedFolder* find_memorised(const FileBrowser& b, std::uint32_t number) {
    for (const MemorisedFolder& f : b.memorised)
        if (f.numero == number) return &f;
    return nullptr;
}

void sort_memorised(std::vector<MemorisedFolder>& folders) {
    std::stable_sort(folders.begin(), folders.end(),
                     [](const MemorisedFolder& a, const MemorisedFolder& b) { return a.numero < b.numero; });
}

void refresh_memorised_buttons(FileBrowser& b) {
    b.memorised_buttons.clear();
    for (const MemorisedFolder& f : b.memorised) {
        MemorisedButton button;
        button.number = f.numero;
        button.path = f.path;
        button.label = fmt::format("{}  {}", f.numero, f.nome);
        button.missing = !is_folder(f.path);
        button.hover = button.missing ? fmt::format("Cartella non trovata:\n{}", f.path.string())
                                      : fmt::format("{}\nTasto rapido: {}", f.path.string(), f.numero);
        b.memorised_buttons.push_back(std::move(button));
    }
}

// After a memorise or an edit: the buttons change and the file is rewritten.
void memorised_changed(FileBrowser& b) {
    refresh_memorised_buttons(b);
    if (auto saved = save_browser_memory(b); !saved) b.message = saved.error();
}

// The thumbnails of one listing, shared by its workers: the paths in listing order, the next
// one to take, and the finished ones waiting for those before them, so that the window gets
// them in listing order whichever worker finishes first.
struct PreviewJob {
    std::vector<fs::path> paths;
    std::atomic<std::size_t> next{0};
    std::mutex mutex;
    std::map<std::size_t, PreviewMessage> finished;  // by position, not yet sent
    std::size_t sent = 0;                            // positions handed over so far
};

// A worker: up to PREVIEW_WORKERS per listing, detached. Each takes the next path of the
// listing and stops before its next file once the window has moved on (generation) or dropped
// the channel.
void run_preview_worker(std::shared_ptr<PreviewJob> job, std::uint64_t generation,
                        std::shared_ptr<std::atomic<std::uint64_t>> counter, std::weak_ptr<PreviewChannel> channel,
                        std::function<void()> wake, PreviewBuilder builder) {
    // Thumbnails are background work: on a machine of two cores the window's thread, which
    // draws a frame for every picture that arrives, goes first. Linux gives each thread its own
    // nice value; where that fails the worker simply runs at the usual priority.
    (void)::setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), 10);
    for (;;) {
        if (counter->load(std::memory_order_acquire) != generation) return;
        if (channel.expired()) return;
        const std::size_t index = job->next.fetch_add(1, std::memory_order_relaxed);
        if (index >= job->paths.size()) return;
        const fs::path& path = job->paths[index];
        std::expected<DesignPreview, std::string> result = std::unexpected(std::string());
        try {
            result = builder ? builder(path) : build_preview(path);
        } catch (const std::exception& e) {
            // Out of memory on a huge design: that file fails, the others go on.
            result = std::unexpected(std::string(e.what()));
        }
        std::size_t handed = 0;
        {
            const std::shared_ptr<PreviewChannel> receiver = channel.lock();
            if (!receiver) return;
            const std::lock_guard lock(job->mutex);
            job->finished.emplace(index, PreviewMessage{path, std::move(result), generation});
            for (auto first = job->finished.begin(); first != job->finished.end() && first->first == job->sent;
                 first = job->finished.erase(first), ++job->sent, ++handed)
                receiver->send(std::move(first->second));
        }
        if (wake)
            for (std::size_t i = 0; i < handed; ++i) wake();
    }
}

void start_preview_worker(FileBrowser& b, std::vector<fs::path> paths) {
    auto job = std::make_shared<PreviewJob>();
    job->paths = std::move(paths);
    const unsigned workers = std::min<std::size_t>(preview_worker_count(), job->paths.size());
    unsigned started = 0;
    try {
        for (; started < workers; ++started)
            std::thread(run_preview_worker, job, b.generation, b.generation_counter,
                        std::weak_ptr<PreviewChannel>(b.channel), b.wake, b.builder)
                .detach();
    } catch (const std::exception& e) {
        // No thread to be had: the designs stay listed, their pictures fail (unless one worker
        // is already drawing them).
        if (started == 0)
            for (auto& [path, slot] : b.previews) slot = PreviewFailed{e.what()};
    }
}

}  // namespace

// ---- Channel --------------------------------------------------------------------------------

void PreviewChannel::send(PreviewMessage message) {
    const std::lock_guard lock(mutex_);
    queue_.push_back(std::move(message));
}

std::vector<PreviewMessage> PreviewChannel::take_all() {
    std::deque<PreviewMessage> taken;
    {
        const std::lock_guard lock(mutex_);
        taken.swap(queue_);
    }
    return {std::make_move_iterator(taken.begin()), std::make_move_iterator(taken.end())};
}

unsigned preview_worker_count() {
    return std::thread::hardware_concurrency() >= 2 ? PREVIEW_WORKERS : 1;
}

// ---- Listing --------------------------------------------------------------------------------

std::expected<std::vector<FolderEntry>, std::string> read_folder_entries(const fs::path& folder,
                                                                        BrowserPurpose purpose) {
    const auto listed = purpose == BrowserPurpose::Logo ? is_logo_extension : is_design_extension;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return std::unexpected(ec.message());
    std::vector<FolderEntry> entries;
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        const fs::directory_entry& item = *it;
        std::string name = item.path().filename().string();
        if (name.empty() || name.front() == '$' || name.front() == '.') continue;
        std::error_code kind_ec;
        if (item.is_directory(kind_ec)) {
            entries.push_back({item.path(), std::move(name), true, 0});
        } else if (listed(item.path())) {
            std::error_code size_ec;
            const std::uintmax_t bytes = item.file_size(size_ec);
            const std::uint64_t kb = size_ec ? 0 : (static_cast<std::uint64_t>(bytes) + 1023) / 1024;
            entries.push_back({item.path(), std::move(name), false, kb});
        }
    }
    if (ec) return std::unexpected(ec.message());

    std::vector<std::pair<std::string, std::size_t>> keys;
    keys.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) keys.emplace_back(to_lower(entries[i].name), i);
    std::sort(keys.begin(), keys.end(), [&](const auto& a, const auto& b) {
        const FolderEntry& ea = entries[a.second];
        const FolderEntry& eb = entries[b.second];
        if (ea.is_folder != eb.is_folder) return ea.is_folder;
        if (a.first != b.first) return a.first < b.first;  // byte order of the lower-cased names
        return ea.name < eb.name;
    });
    std::vector<FolderEntry> sorted;
    sorted.reserve(entries.size());
    for (const auto& key : keys) sorted.push_back(std::move(entries[key.second]));
    return sorted;
}

std::vector<Shortcut> browser_shortcuts(const std::optional<fs::path>& incoming, const fs::path& home) {
    std::vector<Shortcut> out;
    if (incoming && is_folder(*incoming)) out.push_back({"Ricami in arrivo", *incoming});
    const auto first_existing = [&](const char* label, std::initializer_list<const char*> names) {
        for (const char* name : names) {
            const fs::path candidate = home / name;
            if (is_folder(candidate)) {
                out.push_back({label, candidate});
                return;
            }
        }
    };
    first_existing("Desktop", {"Desktop", "OneDrive/Desktop", "Scrivania", "OneDrive/Scrivania"});
    first_existing("Download", {"Downloads", "Download", "Scaricati"});
    return out;
}

std::expected<DesignPreview, std::string> picture_preview(const fs::path& file) {
    const auto bytes = read_outside_file(file, SHOP_LOGO_FILE_LIMIT);
    if (!bytes) return std::unexpected(fmt::format("Non riesco a leggere {} ({}).", file.string(), bytes.error()));
    const std::span<const std::uint8_t> data(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size());
    // Checked as the logo will be, so that a picture shown here is one the logo takes.
    auto logo = logo_from_bytes(data, file.filename().string());
    if (!logo) return std::unexpected(logo.error());
    auto small = fit_picture(std::move(*logo), PREVIEW_SIZE, PREVIEW_SIZE);
    if (!small) return std::unexpected(fmt::format("L'immagine {} è troppo stretta per fare da logo.",
                                                   file.filename().string()));
    DesignPreview p;
    p.format = picture_format(data) == PictureFormat::Jpeg ? "JPEG" : "PNG";
    p.image.assign(static_cast<std::size_t>(PREVIEW_SIZE) * PREVIEW_SIZE * 4, 0);
    const int left = (PREVIEW_SIZE - small->width) / 2, top = (PREVIEW_SIZE - small->height) / 2;
    for (int y = 0; y < small->height; ++y)
        std::copy_n(small->pixels.begin() + static_cast<std::ptrdiff_t>(y) * small->width * 4, small->width * 4,
                    p.image.begin() + (static_cast<std::ptrdiff_t>(top + y) * PREVIEW_SIZE + left) * 4);
    return p;
}

FileBrowser open_file_browser(const fs::path& start, const fs::path& data_folder,
                              const std::optional<fs::path>& incoming, const fs::path& home,
                              std::function<void()> wake) {
    FileBrowser b;
    b.data_folder = data_folder;
    b.incoming_folder = incoming;
    b.memory_file = folder_memory_file(data_folder);
    if (auto memory = read_folder_memory(b.memory_file)) {
        b.memorised = std::move(memory->folders);
        b.last_folder = std::move(memory->last_folder);
    }
    b.shortcuts = browser_shortcuts(incoming, home);
    b.wake = std::move(wake);
    b.generation_counter = std::make_shared<std::atomic<std::uint64_t>>(0);
    list_folder(b, start);
    return b;
}

FileBrowser open_logo_browser(const fs::path& start, const fs::path& home, std::function<void()> wake) {
    FileBrowser b;
    b.purpose = BrowserPurpose::Logo;
    b.shortcuts = browser_shortcuts(std::nullopt, home);
    for (const char* name : {"Immagini", "Pictures"}) {
        if (is_folder(home / name)) {
            b.shortcuts.push_back({"Immagini", home / name});
            break;
        }
    }
    b.wake = std::move(wake);
    b.builder = picture_preview;
    b.generation_counter = std::make_shared<std::atomic<std::uint64_t>>(0);
    list_folder(b, start);
    return b;
}

const char* browser_title(const FileBrowser& b) {
    return b.purpose == BrowserPurpose::Logo ? "Scegli il logo" : "Apri un ricamo";
}

bool offers_memorised_folders(const FileBrowser& b) {
    return b.purpose == BrowserPurpose::Design;
}

void list_folder(FileBrowser& b, const fs::path& folder) {
    for (auto& [path, slot] : b.previews)
        if (const auto* ready = std::get_if<PreviewReady>(&slot)) b.released_textures.push_back(ready->texture);
    b.entries.clear();
    b.previews.clear();
    b.message.reset();
    if (!b.generation_counter) b.generation_counter = std::make_shared<std::atomic<std::uint64_t>>(0);
    b.generation = b.generation_counter->fetch_add(1, std::memory_order_acq_rel) + 1;
    // A fresh channel: the previous listing's worker finds its receiver gone and stops.
    b.channel = std::make_shared<PreviewChannel>();

    b.folder = clean_folder(folder);
    b.path_input = b.folder.string();
    refresh_memorised_buttons(b);

    auto read = read_folder_entries(b.folder, b.purpose);
    if (!read) {
        b.selected.reset();
        b.message = fmt::format("Non riesco a leggere la cartella ({})", read.error());
        return;
    }
    b.entries = std::move(*read);

    std::vector<fs::path> designs;
    for (const FolderEntry& e : b.entries) {
        if (e.is_folder) continue;
        designs.push_back(e.path);
        b.previews.emplace(e.path, PreviewPending{});
    }
    if (b.selected && !b.previews.contains(*b.selected)) b.selected.reset();
    if (!designs.empty()) start_preview_worker(b, std::move(designs));
}

std::size_t poll_previews(
    FileBrowser& b, const std::function<std::uint64_t(const DesignPreview&, const std::string& name)>& make_texture) {
    if (!b.channel) return 0;
    std::size_t applied = 0;
    for (PreviewMessage& m : b.channel->take_all()) {
        if (m.generation != b.generation) continue;
        const auto slot = b.previews.find(m.path);
        if (slot == b.previews.end()) continue;
        if (!m.result) {
            slot->second = PreviewFailed{std::move(m.result.error())};
        } else {
            const std::uint64_t texture = make_texture ? make_texture(*m.result, "mini " + m.path.string()) : 0;
            // The picture lives on in its texture: 193,600 bytes a design are not kept twice.
            std::vector<std::uint8_t>().swap(m.result->image);
            slot->second = PreviewReady{std::move(*m.result), texture};
        }
        ++applied;
    }
    return applied;
}

std::vector<std::uint64_t> take_released_textures(FileBrowser& b) {
    std::vector<std::uint64_t> out;
    out.swap(b.released_textures);
    return out;
}

std::vector<std::uint64_t> all_textures(const FileBrowser& b) {
    std::vector<std::uint64_t> out = b.released_textures;
    for (const auto& [path, slot] : b.previews)
        if (const auto* ready = std::get_if<PreviewReady>(&slot)) out.push_back(ready->texture);
    return out;
}

// ---- Navigation -----------------------------------------------------------------------------

void go_to_parent(FileBrowser& b) {
    list_folder(b, clean_folder(b.folder).parent_path());
}

void refresh_folder(FileBrowser& b) {
    list_folder(b, b.folder);
}

void enter_folder(FileBrowser& b, const fs::path& folder) {
    if (!is_folder(folder)) {
        b.message = fmt::format("Cartella non trovata: {}", folder.string());
        return;
    }
    list_folder(b, folder);
}

void submit_path_field(FileBrowser& b) {
    std::string_view typed = trim(b.path_input);
    if (typed.size() >= 2 && typed.front() == '"' && typed.back() == '"') typed = typed.substr(1, typed.size() - 2);
    if (typed.empty()) {
        b.path_input = b.folder.string();
        return;
    }
    const std::string text(typed);
    fs::path target(text);
    if (target.is_relative()) target = b.folder / target;
    std::error_code ec;
    const bool chosen_kind = b.purpose == BrowserPurpose::Logo ? is_logo_extension(target) : is_design_extension(target);
    if (fs::exists(target, ec) && !fs::is_directory(target, ec) && chosen_kind) {
        choose_design(b, target.lexically_normal());
        return;
    }
    if (!is_folder(target)) {
        b.message = fmt::format("Cartella non trovata: {}", text);
        return;
    }
    list_folder(b, target);
}

void click_entry(FileBrowser& b, std::size_t index, bool double_click) {
    if (index >= b.entries.size()) return;
    const FolderEntry entry = b.entries[index];
    if (entry.is_folder) {
        enter_folder(b, entry.path);
        return;
    }
    b.selected = entry.path;
    if (double_click) choose_design(b, entry.path);
}

std::string entry_label(const FolderEntry& e) {
    if (e.is_folder) return e.name;
    return fmt::format("{}   ({} kB)", e.name, e.size_kb);
}

std::optional<std::string> empty_listing_text(const FileBrowser& b) {
    if (!b.entries.empty() || b.message) return std::nullopt;
    return std::string(b.purpose == BrowserPurpose::Logo ? "Nessuna immagine in questa cartella"
                                                         : "Nessun ricamo in questa cartella");
}

// ---- Selected design panel ------------------------------------------------------------------

SelectedDesign selected_design(const FileBrowser& b) {
    const bool picture = b.purpose == BrowserPurpose::Logo;
    SelectedDesign out;
    out.text = picture ? "Un clic su un'immagine per vederla qui.\nDoppio clic per sceglierla."
                       : "Un clic su un ricamo per vederlo qui.\nDoppio clic per aprirlo.";
    if (!b.selected) return out;
    const auto slot = b.previews.find(*b.selected);
    if (slot == b.previews.end()) return out;
    if (std::holds_alternative<PreviewPending>(slot->second)) {
        out.kind = SelectedKind::Pending;
        out.text = picture ? "Sto leggendo l'immagine…" : "Sto leggendo il ricamo…";
    } else if (const auto* failed = std::get_if<PreviewFailed>(&slot->second)) {
        out.kind = SelectedKind::Failed;
        // A picture's message is a whole sentence naming the file.
        out.text = picture ? failed->error : fmt::format("Non riesco a leggerlo: {}", failed->error);
    } else {
        out.kind = SelectedKind::Ready;
        out.text.clear();
        out.ready = &std::get<PreviewReady>(slot->second);
    }
    return out;
}

std::vector<std::pair<std::string, std::string>> preview_details(const DesignPreview& p) {
    return {
        {"Formato", p.format},
        {"Punti", stitch_count_text(p.stitches)},
        {"Colori", std::to_string(p.colours)},
        {"Misura", fmt::format("{:.1f} x {:.1f} mm", p.width_mm, p.height_mm)},
    };
}

std::vector<std::pair<std::string, std::string>> preview_details(const FileBrowser& b, const DesignPreview& p) {
    if (b.purpose == BrowserPurpose::Logo) return {{"Formato", p.format}};
    return preview_details(p);
}

const char* choose_button_label(const FileBrowser& b) {
    return b.purpose == BrowserPurpose::Logo ? "Scegli questa immagine" : "Apri questo ricamo";
}

std::string threads_heading(const DesignPreview& p) {
    return p.threads_from_sheet ? "Fili (dal file colori)" : "Fili (scritti nel ricamo)";
}

// ---- Closing --------------------------------------------------------------------------------

void choose_design(FileBrowser& b, const fs::path& file) {
    b.result = BrowserResult{BrowserStatus::Chosen, file};
    b.last_folder = clean_folder(file).parent_path();
}

void choose_selected(FileBrowser& b) {
    if (b.selected) choose_design(b, *b.selected);
}

void cancel_browser(FileBrowser& b) {
    b.result = BrowserResult{BrowserStatus::Cancelled, {}};
}

std::expected<void, std::string> save_browser_memory(const FileBrowser& b) {
    const FolderMemory memory{b.last_folder, b.memorised};
    fs::path temporary = b.memory_file;
    temporary.replace_extension("tmp");
    if (auto done = file_safety::replace_file(b.memory_file, temporary, format_folder_memory(memory)); !done)
        return std::unexpected(fmt::format("Non riesco a salvare le cartelle ({})", os_error_text(done.error())));
    return {};
}

// ---- Memorised folders ----------------------------------------------------------------------

void open_memorised(FileBrowser& b, std::uint32_t number) {
    const MemorisedFolder* f = find_memorised(b, number);
    if (f == nullptr) {
        b.message = fmt::format("Nessuna cartella con il numero {}", number);
        return;
    }
    enter_folder(b, fs::path(f->path));
}

std::optional<std::uint32_t> current_folder_number(const FileBrowser& b) {
    const fs::path here = clean_folder(b.folder);
    for (const MemorisedFolder& f : b.memorised)
        if (clean_folder(f.path) == here) return f.numero;
    return std::nullopt;
}

std::string memorise_button_hover(const FileBrowser& b) {
    if (const auto number = current_folder_number(b))
        return fmt::format("Questa cartella è già il numero {}: puoi cambiarle numero o nome", *number);
    return fmt::format("Dà un numero (da 1 a {}) e un nome alla cartella che stai guardando", MAX_MEMORISED_FOLDERS);
}

void open_memorise_form(FileBrowser& b) {
    MemoriseForm form;
    if (const auto number = current_folder_number(b)) {
        form.number = std::to_string(*number);
        form.name = find_memorised(b, *number)->nome;
    } else {
        form.name = own_name(b.folder);
        for (std::uint32_t n = 1; n <= MAX_MEMORISED_FOLDERS; ++n) {
            if (find_memorised(b, n) == nullptr) {
                form.number = std::to_string(n);
                break;
            }
        }
    }
    b.memorise_form = std::move(form);
}

void close_memorise_form(FileBrowser& b) {
    b.memorise_form.reset();
}

std::string memorise_number_hint() {
    return fmt::format("numero da 1 a {}", MAX_MEMORISED_FOLDERS);
}

std::optional<std::string> memorise_warning(const FileBrowser& b) {
    if (!b.memorise_form) return std::nullopt;
    const auto number = folder_number(b.memorise_form->number);
    if (!number) return std::nullopt;
    const MemorisedFolder* taken = find_memorised(b, *number);
    if (taken == nullptr || clean_folder(taken->path) == clean_folder(b.folder)) return std::nullopt;
    return fmt::format("prende il posto di «{}»", taken->nome);
}

void confirm_memorise(FileBrowser& b) {
    if (!b.memorise_form) return;
    const auto number = folder_number(b.memorise_form->number);
    if (!number) {
        b.message = number_problem(b.memorise_form->name);
        return;
    }
    std::string name(trim(b.memorise_form->name));
    if (name.empty()) name = own_name(b.folder);
    const fs::path here = clean_folder(b.folder);
    // The number's old folder goes, and so does this folder under another number: one folder,
    // one number.
    std::erase_if(b.memorised,
                  [&](const MemorisedFolder& f) { return f.numero == *number || clean_folder(f.path) == here; });
    b.memorised.push_back({*number, std::move(name), here});
    sort_memorised(b.memorised);
    b.memorise_form.reset();
    memorised_changed(b);
}

void open_folder_editor(FileBrowser& b) {
    FolderEditor editor;
    for (const MemorisedFolder& f : b.memorised)
        editor.rows.push_back({std::to_string(f.numero), f.nome, f.path.string()});
    b.editor = std::move(editor);
}

void close_folder_editor(FileBrowser& b) {
    b.editor.reset();
}

std::string folder_editor_explanation() {
    return fmt::format("Numero da 1 a {} e nome. «✖» toglie la cartella dall'elenco: sul disco non si cancella niente.",
                       MAX_MEMORISED_FOLDERS);
}

void remove_editor_row(FileBrowser& b, std::size_t row) {
    if (b.editor && row < b.editor->rows.size())
        b.editor->rows.erase(b.editor->rows.begin() + static_cast<std::ptrdiff_t>(row));
}

void confirm_folder_editor(FileBrowser& b) {
    if (!b.editor) return;
    std::vector<MemorisedFolder> folders;
    for (const EditorRow& row : b.editor->rows) {
        const auto number = folder_number(row.number);
        if (!number) {
            b.editor->problem = number_problem(row.name);
            return;
        }
        if (std::any_of(folders.begin(), folders.end(),
                        [&](const MemorisedFolder& f) { return f.numero == *number; })) {
            b.editor->problem = fmt::format("Il numero {} è usato due volte", *number);
            return;
        }
        const fs::path path{std::string(trim(row.path))};
        std::string name(trim(row.name));
        if (name.empty()) name = own_name(path);
        folders.push_back({*number, std::move(name), path});
    }
    // A row whose path was emptied cannot be stored or opened: it leaves the list.
    std::erase_if(folders, [](const MemorisedFolder& f) { return f.path.empty(); });
    sort_memorised(folders);
    b.memorised = std::move(folders);
    b.editor.reset();
    memorised_changed(b);
}

// ---- Quick keys -----------------------------------------------------------------------------

void press_quick_key(FileBrowser& b, int digit, bool widget_has_focus) {
    if (widget_has_focus || b.memorise_form || b.editor || !offers_memorised_folders(b)) return;
    if (digit < 1 || digit > static_cast<int>(MAX_MEMORISED_FOLDERS)) return;
    const auto number = static_cast<std::uint32_t>(digit);
    const MemorisedFolder* f = find_memorised(b, number);
    if (f == nullptr) {
        b.message = fmt::format("Nessuna cartella con il numero {}", number);
        return;
    }
    if (!is_folder(f->path)) {
        b.message = fmt::format("La cartella {} «{}» non si trova: {}", f->numero, f->nome, f->path.string());
        return;
    }
    list_folder(b, fs::path(f->path));
}

}  // namespace tavolinex
