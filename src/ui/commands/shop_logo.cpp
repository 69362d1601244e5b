// The shop's logo: picking it, keeping it, taking it away, and the logo of each document.

#include "ui/commands/shop_logo.hpp"

#include <atomic>
#include <memory>

#include <fmt/format.h>

#include "logo/shop_logo.hpp"
#include "pdf/pdf.hpp"
#include "ui/sfoglia/sfoglia.hpp"
#include "ui/state/app_state.hpp"
#include "ui/state/status.hpp"
#include "util/files.hpp"
#include "util/text.hpp"

namespace tavolinex {

namespace {

// Carries a logo picture from a typed, browsed or dropped path to one of two places: the open
// welcome form, or the data folder together with the settings view. Field text goes through
// typed_logo_path, the picture is read and checked, and only a good one replaces what was there.
// Refusals end up as status messages and leave the earlier logo in place. Documents don't use the
// picture on screen: document_logo reads the stored file again, and the note it leaves is what
// with_logo_note puts into the status line.
constexpr const char* kHowToPick =
    "Scrivi nel campo il percorso dell'immagine (PNG o JPEG) e premi Invio, oppure scegli il file con \"Scegli il "
    "logo...\" o trascinalo sulla finestra.";

// The value 0 to 15 of a hex digit in either case ('b' gives 11), or -1, which percent_decoded
// takes as "not an escape".
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "%20" and the like in a file address.
std::string percent_decoded(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // `i + 2 < s.size()` keeps both digits inside the text. "%20" gives 2 * 16 + 0 = 32, a
        // blank; a '%' without two hex digits after it, as in "50%.png", is kept as it stands.
        if (s[i] == '%' && i + 2 < s.size()) {
            const int hi = hex_digit(s[i + 1]), lo = hex_digit(s[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out += static_cast<char>(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

ShownPicture shown(RgbaImage image) {
    return ShownPicture{std::move(image), next_picture_serial()};
}

}  // namespace

std::uint64_t next_picture_serial() {
    // Counted up before it is returned, so the first number is 1 and 0 is never given; atomic, so
    // two threads can't get the same one.
    static std::atomic<std::uint64_t> serial{0};
    return ++serial;
}

std::filesystem::path typed_logo_path(std::string_view typed) {
    std::string_view t = trim(typed);
    // At least two characters, so that a lone quote isn't taken as both the opening and the
    // closing one. Blanks inside the quotes are trimmed as well.
    if (t.size() >= 2 && ((t.front() == '"' && t.back() == '"') || (t.front() == '\'' && t.back() == '\'')))
        t = trim(t.substr(1, t.size() - 2));
    if (t.starts_with("file://")) return percent_decoded(t.substr(7));
    if (t.starts_with("~/")) return home_folder() / std::string(t.substr(2));
    return std::string(t);
}

// The old picture and problem go first, so each outcome shows only itself: an error sets
// `problem`, a picture sets `picture`, and no logo file leaves both empty.
void refresh_shop_logo(AppState& s) {
    ShopLogoView& v = s.shop_logo;
    v.read = true;
    v.picture.reset();
    v.problem.clear();
    auto logo = read_shop_logo(s.store.data_folder);
    if (!logo)
        v.problem = logo.error();
    else if (*logo)
        v.picture = shown(std::move(**logo));
}

void open_logo_picker(AppState& s) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // With the error code, a folder that can't be examined counts as no folder instead of
    // throwing.
    const auto folder = [&](const fs::path& p) { return !p.empty() && fs::is_directory(p, ec); };
    const fs::path home = home_folder();
    const fs::path typed = typed_logo_path(s.welcome ? s.welcome->logo_path : s.shop_logo.path_input);
    fs::path start;
    std::optional<fs::path> named_file;
    if (folder(typed)) {
        start = typed;
    } else if (!typed.empty() && typed.is_absolute() && folder(typed.parent_path())) {
        start = typed.parent_path();
        named_file = typed;
    } else if (folder(s.shop_logo.picked_from)) {
        start = s.shop_logo.picked_from;
    } else {
        start = home;
        for (const char* name : {"Immagini", "Pictures"})
            if (folder(home / name)) {
                start = home / name;
                break;
            }
    }
    // Opened over another browser: that one's thumbnails go with the new one's dropped ones.
    std::vector<std::uint64_t> replaced;
    // Collected before the assignment below, which destroys the old browser and with it the list
    // of its textures.
    if (s.browser) replaced = all_textures(s.browser->state);
    s.browser = OpenBrowser{open_logo_browser(start, home, s.wake_window), LineTarget{}};
    Sfoglia& b = s.browser->state;
    b.released_textures.insert(b.released_textures.end(), replaced.begin(), replaced.end());
    // A typed name that isn't among the browser's previews selects nothing.
    if (named_file && b.previews.contains(*named_file)) b.selected = *named_file;
}

// `file` is the function's own copy, so it outlives the browser closed here. Its folder is
// remembered even when the picture is then refused.
void logo_picker_chose_file(AppState& s, std::filesystem::path file) {
    s.browser.reset();
    s.shop_logo.picked_from = file.parent_path();
    if (s.welcome) {
        s.welcome->logo_path = file.string();
        (void)pick_welcome_logo(s);
        return;
    }
    choose_shop_logo_file(s, file);
}

void choose_shop_logo(AppState& s) {
    const std::filesystem::path file = typed_logo_path(s.shop_logo.path_input);
    if (file.empty()) {
        set_info(s, kHowToPick);
        return;
    }
    choose_shop_logo_file(s, file);
}

void choose_shop_logo_file(AppState& s, const std::filesystem::path& file) {
    auto logo = read_logo_picture(file);
    if (!logo) {
        set_error(s, logo.error());
        return;
    }
    // Stored before the view changes: a failed write leaves the shown picture and the typed path
    // untouched. The pixels are moved into the view only after storing has used them.
    if (auto kept = store_shop_logo(s.store.data_folder, *logo); !kept) {
        set_error(s, kept.error());
        return;
    }
    s.shop_logo.read = true;
    s.shop_logo.problem.clear();
    s.shop_logo.picture = shown(std::move(*logo));
    s.shop_logo.path_input.clear();
    set_info(s, fmt::format("Logo salvato da {}: va in cima ai documenti, con i dati della ditta.",
                            file.filename().string()));
}

void drop_shop_logo(AppState& s) {
    // The view is emptied only once the file is gone, so a failed removal still shows the logo.
    if (auto removed = remove_shop_logo(s.store.data_folder); !removed) {
        set_error(s, removed.error());
        return;
    }
    s.shop_logo.read = true;
    s.shop_logo.problem.clear();
    s.shop_logo.picture.reset();
    set_info(s, "Logo tolto: i documenti escono senza.");
}

bool pick_welcome_logo(AppState& s) {
    if (!s.welcome) return false;
    WelcomeForm& f = *s.welcome;
    const std::filesystem::path file = typed_logo_path(f.logo_path);
    if (file.empty()) {
        set_info(s, kHowToPick);
        return false;
    }
    auto logo = read_logo_picture(file);
    if (!logo) {
        set_error(s, logo.error());
        return false;
    }
    f.logo = shown(std::move(*logo));
    // Remembers the field text this picture came from. After a refused pick, `logo` and
    // `logo_from` still belong together while `logo_path` holds the new text.
    f.logo_from = f.logo_path;
    set_info(s, "Logo pronto: si tiene con \"Salva\".");
    return true;
}

void drop_welcome_logo(AppState& s) {
    if (!s.welcome) return;
    s.welcome->logo.reset();
    s.welcome->logo_path.clear();
    s.welcome->logo_from.clear();
}

// True means the drop was dealt with here, not that the picture was good: a refused one also
// returns true, with its error in the status line.
bool take_dropped_logo(AppState& s, const std::filesystem::path& file) {
    if (s.welcome) {
        s.welcome->logo_path = file.string();
        (void)pick_welcome_logo(s);
        return true;
    }
    if (s.screen != Screen::PriceList) return false;
    choose_shop_logo_file(s, file);
    return true;
}

DocumentLogo document_logo(AppState& s, const Impostazioni& document_settings) {
    std::string& note = s.shop_logo.document_note;
    // Cleared before any return, so a reason from an earlier document can't appear beside this
    // one.
    note.clear();
    if (!document_settings.intestazione) return nullptr;
    auto logo = read_shop_logo(s.store.data_folder);
    if (!logo) {
        note = fmt::format("Senza logo: {}", logo.error());
        return nullptr;
    }
    // Two levels: the outer result is a failed read, which leaves a note; the inner one is simply
    // no logo, which is normal and leaves none.
    if (!*logo) return nullptr;
    auto image = make_pdf_image((*logo)->pixels, (*logo)->width, (*logo)->height);
    if (!image) {
        note = "Senza logo: manca la memoria per metterlo sul documento.";
        return nullptr;
    }
    return std::make_shared<const PdfImage>(std::move(*image));
}

// Reading the note doesn't clear it: each call gives the same prefix until document_logo runs
// again.
std::string with_logo_note(const AppState& s, std::string_view done) {
    if (s.shop_logo.document_note.empty()) return std::string(done);
    return fmt::format("{} {}", s.shop_logo.document_note, done);
}

}  // namespace tavolinex
