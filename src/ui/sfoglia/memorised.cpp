// Sfoglia's memorised folders: the numbered buttons, memorising the folder shown, the editor
// of the list and the quick keys.

#include "ui/sfoglia/sfoglia.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "ui/sfoglia/folder_memory.hpp"
#include "ui/sfoglia/parts.hpp"
#include "util/files.hpp"
#include "util/text.hpp"

namespace tavolinex {

namespace fs = std::filesystem;

namespace {

// A typed folder number: digits only, 1..MAX_MEMORISED_FOLDERS.
std::optional<std::uint32_t> folder_number(std::string_view typed) {
    const auto value = parse_u32(trim(typed));
    if (!value || *value < 1 || *value > MAX_MEMORISED_FOLDERS) return std::nullopt;
    return value;
}

std::string number_problem(std::string_view name) {
    return fmt::format("«{}»: il numero va da 1 a {}", trim(name), MAX_MEMORISED_FOLDERS);
}

// The pointer leads into b.memorised and holds only until that vector is changed. Null means that
// no folder has the number.
const MemorisedFolder* find_memorised(const Sfoglia& b, std::uint32_t number) {
    for (const MemorisedFolder& f : b.memorised)
        if (f.numero == number) return &f;
    return nullptr;
}

void sort_memorised(std::vector<MemorisedFolder>& folders) {
    std::stable_sort(folders.begin(), folders.end(),
                     [](const MemorisedFolder& a, const MemorisedFolder& b) { return a.numero < b.numero; });
}

}  // namespace

void refresh_memorised_buttons(Sfoglia& b) {
    b.memorised_buttons.clear();
    for (const MemorisedFolder& f : b.memorised) {
        MemorisedButton button;
        button.number = f.numero;
        button.path = f.path;
        button.label = fmt::format("{}  {}", f.numero, f.nome);
        // Looked up on disk now and not again until the next listing or edit, so a share that
        // comes back later shows as missing until then.
        button.missing = !is_folder(f.path);
        button.hover = button.missing ? fmt::format("Cartella non trovata:\n{}", f.path.string())
                                      : fmt::format("{}\nTasto rapido: {}", f.path.string(), f.numero);
        b.memorised_buttons.push_back(std::move(button));
    }
}

namespace {

// After a memorise or an edit: the buttons change and the file is rewritten.
void memorised_changed(Sfoglia& b) {
    refresh_memorised_buttons(b);
    // A failed save is only reported: the change stays in memory and its buttons stay.
    if (auto saved = save_browser_memory(b); !saved) b.message = saved.error();
}

}  // namespace

// ---- Memorised folders ----------------------------------------------------------------------

void open_memorised(Sfoglia& b, std::uint32_t number) {
    const MemorisedFolder* f = find_memorised(b, number);
    if (f == nullptr) {
        b.message = fmt::format("Nessuna cartella con il numero {}", number);
        return;
    }
    enter_folder(b, fs::path(f->path));
}

std::optional<std::uint32_t> current_folder_number(const Sfoglia& b) {
    const fs::path here = clean_folder(b.folder);
    // Both sides are cleaned, so a stored "/dati/fiori/" matches the folder shown as
    // "/dati/fiori".
    for (const MemorisedFolder& f : b.memorised)
        if (clean_folder(f.path) == here) return f.numero;
    return std::nullopt;
}

std::string memorise_button_hover(const Sfoglia& b) {
    if (const auto number = current_folder_number(b))
        return fmt::format("Questa cartella è già il numero {}: puoi cambiarle numero o nome", *number);
    return fmt::format("Dà un numero (da 1 a {}) e un nome alla cartella che stai guardando", MAX_MEMORISED_FOLDERS);
}

// Fills the form for the folder shown. One already memorised brings its number and name, ready for
// a change; another gets its own name and the lowest free number: with 1, 2 and 4 taken, 3. With
// all five taken the number stays empty and the user must pick one to replace.
void open_memorise_form(Sfoglia& b) {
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

void close_memorise_form(Sfoglia& b) {
    b.memorise_form.reset();
}

std::string memorise_number_hint() {
    return fmt::format("numero da 1 a {}", MAX_MEMORISED_FOLDERS);
}

// Speaks only when confirming would push out another folder: an invalid number, a free one and
// this folder's own give nothing.
std::optional<std::string> memorise_warning(const Sfoglia& b) {
    if (!b.memorise_form) return std::nullopt;
    const auto number = folder_number(b.memorise_form->number);
    if (!number) return std::nullopt;
    const MemorisedFolder* taken = find_memorised(b, *number);
    if (taken == nullptr || clean_folder(taken->path) == clean_folder(b.folder)) return std::nullopt;
    return fmt::format("prende il posto di «{}»", taken->nome);
}

void confirm_memorise(Sfoglia& b) {
    if (!b.memorise_form) return;
    const auto number = folder_number(b.memorise_form->number);
    // Nothing has changed yet, and the form stays open for another try.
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
    // With 2 for "/a" and 4 for "/b", memorising "/b" as 2 has removed both, and only 2 for "/b"
    // goes back in.
    b.memorised.push_back({*number, std::move(name), here});
    sort_memorised(b.memorised);
    b.memorise_form.reset();
    memorised_changed(b);
}

// The rows are text copies, so typing and removing leave b.memorised alone until
// confirm_folder_editor; closing the editor throws them away.
void open_folder_editor(Sfoglia& b) {
    FolderEditor editor;
    for (const MemorisedFolder& f : b.memorised)
        editor.rows.push_back({std::to_string(f.numero), f.nome, f.path.string()});
    b.editor = std::move(editor);
}

void close_folder_editor(Sfoglia& b) {
    b.editor.reset();
}

std::string folder_editor_explanation() {
    return fmt::format("Numero da 1 a {} e nome. «✖» toglie la cartella dall'elenco: sul disco non si cancella niente.",
                       MAX_MEMORISED_FOLDERS);
}

// A row past the end, or no open editor, is ignored.
void remove_editor_row(Sfoglia& b, std::size_t row) {
    if (b.editor && row < b.editor->rows.size())
        b.editor->rows.erase(b.editor->rows.begin() + static_cast<std::ptrdiff_t>(row));
}

// Builds the new list aside and swaps it in only when each row has passed, so a wrong row leaves
// the memorised folders as they were and the editor open with its problem.
void confirm_folder_editor(Sfoglia& b) {
    if (!b.editor) return;
    std::vector<MemorisedFolder> folders;
    for (const EditorRow& row : b.editor->rows) {
        const auto number = folder_number(row.number);
        if (!number) {
            b.editor->problem = number_problem(row.name);
            return;
        }
        // Rows with an emptied path are still in the list at this point, so their numbers must be
        // valid and unrepeated too.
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
    // Renumbering can leave the rows out of order, while FolderMemory expects its folders sorted
    // by number.
    sort_memorised(folders);
    b.memorised = std::move(folders);
    b.editor.reset();
    memorised_changed(b);
}

// ---- Quick keys -----------------------------------------------------------------------------

void press_quick_key(Sfoglia& b, int digit, bool widget_has_focus) {
    // A digit typed into a field or with a form open is text, not a command; the logo browser has
    // no memorised folders to jump to.
    if (widget_has_focus || b.memorise_form || b.editor || !offers_memorised_folders(b)) return;
    // Tested before the cast, which would turn a negative digit into a huge number.
    if (digit < 1 || digit > static_cast<int>(MAX_MEMORISED_FOLDERS)) return;
    const auto number = static_cast<std::uint32_t>(digit);
    const MemorisedFolder* f = find_memorised(b, number);
    if (f == nullptr) {
        b.message = fmt::format("Nessuna cartella con il numero {}", number);
        return;
    }
    // Tested here rather than through enter_folder so that the message can give the folder's
    // number and name; the listing stays.
    if (!is_folder(f->path)) {
        b.message = fmt::format("La cartella {} «{}» non si trova: {}", f->numero, f->nome, f->path.string());
        return;
    }
    list_folder(b, fs::path(f->path));
}

}  // namespace tavolinex
