// Sfoglia, the design browser: opening it, listing a folder, moving about and closing it with
// a choice. Its thumbnails are thumbnails.cpp, its memorised folders memorised.cpp; drawing
// lives in the window (ui/gui/sfoglia.cpp), everything it decides is here.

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
#include "ui/sfoglia/parts.hpp"
#include "util/file_safety.hpp"
#include "util/files.hpp"
#include "util/text.hpp"

namespace tavolinex {

namespace fs = std::filesystem;

// Builds the design or logo browser's state and changes it as the user moves about. Both open
// functions end in list_folder, and moving to another folder goes through it too: it replaces the
// entries, retires the old previews and starts a worker for the new ones. read_folder_entries
// supplies the sorted rows, with the browser's purpose deciding which files count. Choosing or
// cancelling changes only the Sfoglia; save_browser_memory writes the last folder and the
// memorised ones to disk when it is called.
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
    // Normalising "/dati/fiori/" keeps the final separator, which leaves an empty filename; the
    // parent is then "/dati/fiori". The root has no relative part and stays "/".
    if (!out.has_filename() && out.has_relative_path()) out = out.parent_path();
    return out;
}

// The folder's own name: its last component, or the whole path when it has none ("/").
std::string own_name(const fs::path& folder) {
    const fs::path clean = clean_folder(folder);
    std::string name = clean.filename().string();
    return name.empty() ? clean.string() : name;
}

// ---- Listing --------------------------------------------------------------------------------

std::expected<std::vector<FolderEntry>, std::string> read_folder_entries(const fs::path& folder,
                                                                        BrowserPurpose purpose) {
    const auto listed = purpose == BrowserPurpose::Logo ? is_logo_extension : is_design_extension;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return std::unexpected(ec.message());
    std::vector<FolderEntry> entries;
    // A failed increment sets ec and makes the iterator the end one, so the loop stops and the
    // check after it refuses the half-read listing.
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
            // Rounded up: 1 byte and 1024 bytes both give 1 kB, 1025 give 2. A size that cannot be
            // read shows as 0.
            const std::uint64_t kb = size_ec ? 0 : (static_cast<std::uint64_t>(bytes) + 1023) / 1024;
            entries.push_back({item.path(), std::move(name), false, kb});
        }
    }
    if (ec) return std::unexpected(ec.message());

    // Each name is lower-cased once here rather than at each comparison. The indices are sorted
    // while entries stays in place, because the comparison looks into it.
    std::vector<std::pair<std::string, std::size_t>> keys;
    keys.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) keys.emplace_back(to_lower(entries[i].name), i);
    std::sort(keys.begin(), keys.end(), [&](const auto& a, const auto& b) {
        const FolderEntry& ea = entries[a.second];
        const FolderEntry& eb = entries[b.second];
        if (ea.is_folder != eb.is_folder) return ea.is_folder;
        if (a.first != b.first) return a.first < b.first;  // byte order of the lower-cased names
        // Names equal but for case, such as "Rosa" and "rosa", still get a fixed order whatever
        // order the disk lists them in.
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
    // Adds at most one shortcut per label, for the first of the names found under home, so a
    // desktop present under two names gives one button.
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

Sfoglia open_file_browser(const fs::path& start, const fs::path& data_folder,
                              const std::optional<fs::path>& incoming, const fs::path& home,
                              std::function<void()> wake) {
    Sfoglia b;
    b.data_folder = data_folder;
    b.incoming_folder = incoming;
    b.memory_file = folder_memory_file(data_folder);
    // The memory is loaded before list_folder, which builds the memorised buttons from it. Without
    // a readable file both fields stay as they were constructed.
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

Sfoglia open_logo_browser(const fs::path& start, const fs::path& home, std::function<void()> wake) {
    Sfoglia b;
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

const char* browser_title(const Sfoglia& b) {
    return b.purpose == BrowserPurpose::Logo ? "Scegli il logo" : "Apri un ricamo";
}

bool offers_memorised_folders(const Sfoglia& b) {
    return b.purpose == BrowserPurpose::Design;
}

void list_folder(Sfoglia& b, const fs::path& folder) {
    // The texture handles move to released_textures before the previews that hold them are
    // cleared, or they would be lost.
    for (auto& [path, slot] : b.previews)
        if (const auto* ready = std::get_if<PreviewReady>(&slot)) b.released_textures.push_back(ready->texture);
    b.entries.clear();
    b.previews.clear();
    b.message.reset();
    if (!b.generation_counter) b.generation_counter = std::make_shared<std::atomic<std::uint64_t>>(0);
    // fetch_add returns the old count, so adding 1 gives this listing's own number: 1 for the
    // first, then 2. It rises even if the folder turns out unreadable.
    b.generation = b.generation_counter->fetch_add(1, std::memory_order_acq_rel) + 1;
    // A fresh channel: the previous listing's worker finds its receiver gone and stops.
    b.channel = std::make_shared<PreviewChannel>();

    // clean_folder returns a new path, so passing b.folder itself, as refresh_folder does, works.
    // The folder and the field are set before the read and show the requested folder even when it
    // fails.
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

    // Each file gets its pending slot before the worker starts; the slots also tell below whether
    // the selected file is still listed, which keeps a selection across a refresh.
    std::vector<fs::path> designs;
    for (const FolderEntry& e : b.entries) {
        if (e.is_folder) continue;
        designs.push_back(e.path);
        b.previews.emplace(e.path, PreviewPending{});
    }
    if (b.selected && !b.previews.contains(*b.selected)) b.selected.reset();
    if (!designs.empty()) start_preview_worker(b, std::move(designs));
}

// ---- Navigation -----------------------------------------------------------------------------

void go_to_parent(Sfoglia& b) {
    list_folder(b, clean_folder(b.folder).parent_path());
}

void refresh_folder(Sfoglia& b) {
    list_folder(b, b.folder);
}

void enter_folder(Sfoglia& b, const fs::path& folder) {
    // Checked first so that a folder that has gone leaves the present listing on screen with a
    // message; list_folder would clear it before finding out.
    if (!is_folder(folder)) {
        b.message = fmt::format("Cartella non trovata: {}", folder.string());
        return;
    }
    list_folder(b, folder);
}

void submit_path_field(Sfoglia& b) {
    std::string_view typed = trim(b.path_input);
    // One pair of enclosing quotes is dropped, as in a pasted "/dati/fiori". The length test keeps
    // a lone quote from counting as both ends.
    if (typed.size() >= 2 && typed.front() == '"' && typed.back() == '"') typed = typed.substr(1, typed.size() - 2);
    if (typed.empty()) {
        b.path_input = b.folder.string();
        return;
    }
    const std::string text(typed);
    fs::path target(text);
    // Relative to the folder shown, not the process's working directory: "rose" typed in
    // "/dati/fiori" means "/dati/fiori/rose".
    if (target.is_relative()) target = b.folder / target;
    std::error_code ec;
    const bool chosen_kind = b.purpose == BrowserPurpose::Logo ? is_logo_extension(target) : is_design_extension(target);
    // A file of the browser's kind is chosen at once, as by a double click. One of another kind
    // goes on to the folder test and is reported as not found.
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

void click_entry(Sfoglia& b, std::size_t index, bool double_click) {
    if (index >= b.entries.size()) return;
    // A copy, because entering a folder clears b.entries while its path is still in use.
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

std::optional<std::string> empty_listing_text(const Sfoglia& b) {
    if (!b.entries.empty() || b.message) return std::nullopt;
    return std::string(b.purpose == BrowserPurpose::Logo ? "Nessuna immagine in questa cartella"
                                                         : "Nessun ricamo in questa cartella");
}

// ---- Closing --------------------------------------------------------------------------------

void choose_design(Sfoglia& b, const fs::path& file) {
    b.result = BrowserResult{BrowserStatus::Chosen, file};
    // Kept in memory only: "/dati/fiori/rosa.png" makes "/dati/fiori" the last folder, and
    // save_browser_memory has to be called to write it.
    b.last_folder = clean_folder(file).parent_path();
}

void choose_selected(Sfoglia& b) {
    if (b.selected) choose_design(b, *b.selected);
}

void cancel_browser(Sfoglia& b) {
    b.result = BrowserResult{BrowserStatus::Cancelled, {}};
}

std::expected<void, std::string> save_browser_memory(const Sfoglia& b) {
    const FolderMemory memory{b.last_folder, b.memorised};
    fs::path temporary = b.memory_file;
    temporary.replace_extension("tmp");
    if (auto done = file_safety::replace_file(b.memory_file, temporary, format_folder_memory(memory)); !done)
        return std::unexpected(fmt::format("Non riesco a salvare le cartelle ({})", os_error_text(done.error())));
    return {};
}

}  // namespace tavolinex
