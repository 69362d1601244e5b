// The decisions of the window's shell.

#include "ui/screens/shell.hpp"

#include <fmt/format.h>

#include "exchange/scambio.hpp"
#include "logo/shop_logo.hpp"
#include "ui/commands/confirm.hpp"
#include "ui/commands/design_import.hpp"
#include "ui/commands/documents.hpp"
#include "ui/commands/invoice_drafts.hpp"
#include "ui/commands/printing.hpp"
#include "ui/commands/production_jobs.hpp"
#include "ui/commands/quote_file.hpp"
#include "ui/commands/shop_logo.hpp"
#include "ui/commands/undo.hpp"
#include "ui/screens/customers_screen.hpp"
#include "ui/screens/fiscal_data.hpp"
#include "ui/screens/invoices_screen.hpp"
#include "ui/screens/settings_screen.hpp"
#include "ui/sfoglia/sfoglia.hpp"
#include "ui/state/app_state.hpp"
#include "ui/state/status.hpp"
#include "ui/state/unsaved_work.hpp"
#include "util/files.hpp"
#include "util/text.hpp"

namespace tavolinex {

std::string tab_label(const AppState& s, Screen screen) {
    switch (screen) {
        case Screen::Quote:
            return "Preventivo";
        case Screen::Archive:
            return fmt::format("Archivio ({})", s.store.quotes.size());
        case Screen::Customers:
            return "Clienti";
        case Screen::Incoming:
            return s.incoming.empty() ? std::string("Ricami in arrivo")
                                      : fmt::format("Ricami in arrivo ({})", s.incoming.size());
        case Screen::PriceList:
            return "Listino e impostazioni";
        case Screen::Production:
            return std::string(PRODUCTION_TAB);
        case Screen::Invoices:
            return "Fatture";
    }
    return {};
}

bool incoming_tab_attention(const AppState& s) {
    return !s.incoming.empty();
}

void click_tab(AppState& s, Screen screen) {
    if (screen == Screen::Incoming) refresh_incoming(s, true);
    if (screen == Screen::Archive) s.sends = read_send_memory(s.store.data_folder);
    // Unsaved edits of the settings screen are dropped, also when it is the current tab.
    if (screen == Screen::PriceList) {
        s.settings_edit = s.store.settings;
        begin_production_settings_edit(s);
        begin_shop_fiscal_edit(s);
        refresh_shop_logo(s);
        // Printers come and go, and another computer may have changed the shared choices.
        refresh_printers(s);
        s.sends = read_send_memory(s.store.data_folder);
    }
    if (screen == Screen::Production) refresh_production_file(s, true);
    // Another computer may have issued an invoice or marked one paid.
    if (screen == Screen::Invoices) refresh_invoices(s);
    s.screen = screen;
}

// A design the user takes in: a new line's card is brought into view.
void import_and_reveal(AppState& s, const std::filesystem::path& path, LineTarget target) {
    const std::size_t before = s.open_quote.righe.size();
    import_design_file(s, path, target);
    if (s.open_quote.righe.size() > before) s.reveal_line = s.open_quote.righe.size() - 1;
}

void take_dropped_files(AppState& s, std::span<const std::string> paths) {
    for (const std::string& p : paths) {
        if (p.empty()) continue;
        const std::filesystem::path path(p);
        // A picture on the welcome window or the settings screen is the shop's logo.
        if (is_logo_extension(path) && take_dropped_logo(s, path)) continue;
        if (is_design_extension(path))
            import_and_reveal(s, path, LineTarget{});
        else
            set_error(s, "Si possono trascinare solo file da ricamo (PES, DST, JEF, EXP, HUS, VP3...).");
    }
}

// "a", "a e b", "a, b e c", "a, b e altri 3".
std::string listed_names(const std::vector<std::string>& names) {
    constexpr std::size_t kShown = 3;
    if (names.size() == 1) return names[0];
    if (names.size() <= kShown)
        return fmt::format("{} e {}", join(std::vector(names.begin(), names.end() - 1), ", "), names.back());
    return fmt::format("{} e altri {}", join(std::vector(names.begin(), names.begin() + kShown - 1), ", "),
                       names.size() - (kShown - 1));
}

void take_command_line_files(AppState& s, std::span<const std::string> paths) {
    std::vector<std::string> not_designs, failed, read;
    for (const std::string& p : paths) {
        if (p.empty()) continue;
        const std::filesystem::path path(p);
        if (!is_design_extension(path)) {
            not_designs.push_back(utf8_repair(path.filename().native()));
            continue;
        }
        s.status.reset();
        import_design_file(s, path, LineTarget{});
        if (s.status) (s.status->is_error ? failed : read).push_back(s.status->text);
    }
    if (not_designs.empty() && failed.empty() && read.size() <= 1) return;  // the import's own message
    // What went wrong first, then what was read: the new cards show the designs themselves.
    std::vector<std::string> parts;
    if (failed.size() == 1)
        parts.push_back(failed[0]);
    else if (failed.size() == 2)
        parts.push_back(fmt::format("{} (e un altro ricamo non letto)", failed[0]));
    else if (failed.size() > 2)
        parts.push_back(fmt::format("{} (e altri {} ricami non letti)", failed[0], failed.size() - 1));
    if (!not_designs.empty())
        parts.push_back(fmt::format("{} {} file da ricamo.", listed_names(not_designs),
                                    not_designs.size() == 1 ? "non è un" : "non sono"));
    if (read.size() == 1)
        parts.push_back(read[0]);
    else if (read.size() > 1)
        parts.push_back(fmt::format("Letti {} ricami.", read.size()));
    const std::string text = join(parts, " ");
    if (not_designs.empty() && failed.empty())
        set_info(s, text);
    else
        set_error(s, text);
}

void open_browser(AppState& s, LineTarget target) {
    const bool exchange = s.store.settings.usa_scambio;
    // The shortcut to the incoming folder needs the tree; a failure only loses the shortcut.
    if (exchange) (void)ensure_exchange_tree(s.store);
    std::error_code ec;
    const std::filesystem::path remembered(s.browser_folder);
    const std::filesystem::path home = home_folder();
    const std::filesystem::path start =
        !remembered.empty() && std::filesystem::is_directory(remembered, ec) ? remembered : home;
    std::optional<std::filesystem::path> incoming;
    if (exchange) incoming = incoming_folder(s.store);
    // Opened again while open: the browser it replaces hands its thumbnails' textures to the
    // new one, for the window to delete with the new browser's own dropped ones.
    std::vector<std::uint64_t> replaced;
    if (s.browser) replaced = all_textures(s.browser->state);
    s.browser = OpenBrowser{open_file_browser(start, s.store.data_folder, incoming, home, s.wake_window), target};
    auto& released = s.browser->state.released_textures;
    released.insert(released.end(), replaced.begin(), replaced.end());
}

void browser_chose_file(AppState& s, std::filesystem::path file) {
    if (s.browser && s.browser->state.purpose == BrowserPurpose::Logo) {
        logo_picker_chose_file(s, std::move(file));
        return;
    }
    LineTarget target;
    if (s.browser) {
        target = s.browser->target;
        choose_design(s.browser->state, file);  // the file's folder becomes the last folder
        // The memory only spares the user some clicks next time: the import goes on without it,
        // and its own message takes the status line anyway.
        (void)save_browser_memory(s.browser->state);
    }
    s.browser.reset();
    import_and_reveal(s, file, target);
}

void close_browser(AppState& s) {
    s.browser.reset();
}

// ---- Keyboard shortcuts -----------------------------------------------------------------------

std::optional<KeyShortcut> shortcut_for(char letter, bool ctrl, bool shift, bool alt) {
    if (!ctrl || alt) return std::nullopt;
    switch (letter) {
        case 'S':
            return KeyShortcut::Save;
        case 'P':
            return KeyShortcut::Pdf;
        case 'N':
            return KeyShortcut::NewQuote;
        case 'O':
            return KeyShortcut::OpenDesign;
        case 'Z':
            return shift ? KeyShortcut::Redo : KeyShortcut::Undo;
        case 'Y':
            return KeyShortcut::Redo;
        default:
            return std::nullopt;
    }
}

bool shortcuts_wait(const AppState& s) {
    return s.pending || s.unsaved_question || s.recovery.offer || s.production.asking_delivery || s.welcome;
}

WhileEditing shortcut_while_editing(KeyShortcut key, bool field_has_typing) {
    if (key != KeyShortcut::Undo && key != KeyShortcut::Redo) return WhileEditing::LeaveFieldRunNextFrame;
    return field_has_typing ? WhileEditing::FieldKeepsIt : WhileEditing::LeaveFieldAndRun;
}

void run_shortcut(AppState& s, KeyShortcut key) {
    switch (key) {
        case KeyShortcut::Save:
            // The screen in front decides what is saved.
            if (s.screen == Screen::Customers)
                (void)save_customer_form(s);
            else if (s.screen == Screen::PriceList)
                (void)save_settings_edit(s);
            else
                (void)save_open_quote(s);
            break;
        case KeyShortcut::Pdf:
            if (can_create_pdf(s))
                create_quote_pdf(s);
            else
                set_error(s, "Il preventivo non ha righe: aggiungi un ricamo prima di creare il PDF.");
            break;
        case KeyShortcut::NewQuote:
            request_quote_change(s, pending::NewQuote{});
            break;
        case KeyShortcut::OpenDesign:
            open_browser(s, LineTarget{});
            break;
        case KeyShortcut::Undo:
            if (s.screen == Screen::Quote) undo(s);
            break;
        case KeyShortcut::Redo:
            if (s.screen == Screen::Quote) redo(s);
            break;
    }
}

// ---- The question before unsaved work is lost ------------------------------------------------

namespace {

// "il preventivo P004 per Pizzeria Da Gino", "il preventivo nuovo per ...", "il preventivo P004".
std::string quote_name(const Preventivo& q) {
    std::string name = q.numero.empty() ? std::string("il preventivo nuovo")
                                                   : fmt::format("il preventivo {}", q.numero);
    // The name as one line: an address pasted into it must not break the question.
    std::string customer(trim(q.cliente.nome));
    std::replace_if(customer.begin(), customer.end(), [](char c) { return c == '\n' || c == '\r' || c == '\t'; }, ' ');
    if (!customer.empty()) name += fmt::format(" per {}", customer);
    return name;
}

std::string card_name(const Cliente& card) {
    const std::string name(trim(card.nome));
    return name.empty() ? std::string("la scheda cliente") : fmt::format("la scheda cliente «{}»", name);
}

// "a", "a e b", "a, b e c".
std::string listed(const std::vector<std::string>& parts) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out += i + 1 == parts.size() ? " e " : ", ";
        out += parts[i];
    }
    return out;
}

void go_on(AppState& s, const UnsavedQuestion& q) {
    switch (q.then) {
        case AfterQuestion::CloseWindow:
            s.quit = true;
            break;
        case AfterQuestion::SelectCustomer:
            if (q.customer_index < s.store.customers.size()) s.customer_form = s.store.customers[q.customer_index];
            load_card_fiscal(s);
            break;
        case AfterQuestion::NewCustomer:
            s.customer_form = Cliente{};
            load_card_fiscal(s);
            break;
    }
}

}  // namespace

UnsavedQuestionTexts unsaved_question_texts(const UnsavedWork& w, const Preventivo& open_quote, const Cliente& card,
                                            const UnsavedQuestion& q, std::string_view draft) {
    if (q.then != AfterQuestion::CloseWindow)
        return {"Modifiche non salvate", fmt::format("Le modifiche al cliente «{}» non sono salvate.", trim(card.nome)),
                "Salva e cambia cliente", "Lascia perdere le modifiche", "Resta su questo cliente"};
    std::vector<std::string> parts;
    if (w.quote) parts.push_back(quote_name(open_quote));
    if (w.customer) parts.push_back(card_name(card));
    if (w.settings) parts.push_back("il listino e le impostazioni");
    if (w.invoice_draft) parts.push_back(std::string(draft));
    // A name ending in a full stop ("Bar Sport S.r.l.") ends the sentence too.
    const std::string list = listed(parts);
    const char* stop = list.ends_with('.') ? "" : ".";
    return {"Chiudere TAVOLINEX?",
            fmt::format("Ci sono modifiche non salvate: {}{}\nChiudendo senza salvare andrebbero perse.", list, stop),
            "Salva e chiudi", "Chiudi senza salvare", "Resta"};
}

UnsavedQuestionTexts unsaved_question_texts(const AppState& s, const UnsavedQuestion& q) {
    const auto& draft = s.invoicing.desk.draft;
    return unsaved_question_texts(unsaved_work(s), s.open_quote, s.customer_form, q,
                                  draft ? draft_name(draft->fattura) : std::string());
}

void request_close(AppState& s) {
    if (unsaved_work(s).any())
        s.unsaved_question = UnsavedQuestion{AfterQuestion::CloseWindow};
    else
        s.quit = true;
}

void answer_unsaved(AppState& s, UnsavedAnswer answer) {
    if (!s.unsaved_question) return;
    const UnsavedQuestion q = *s.unsaved_question;
    s.unsaved_question.reset();
    if (answer == UnsavedAnswer::Stay) return;
    if (answer == UnsavedAnswer::Save) {
        // Each part is saved in turn; the first that fails stops everything, with its message,
        // and the window stays open.
        if (q.then == AfterQuestion::CloseWindow) {
            const UnsavedWork w = unsaved_work(s);
            if (w.quote && !save_open_quote(s)) return;
            if (w.customer && !save_customer_form(s)) return;
            if (settings_changed(s) && !save_settings_edit(s)) return;
            if (production_settings_changed(s) && !save_production_settings(s)) return;
            if (shop_fiscal_changed(s.invoicing.forms) && !save_shop_fiscal_edit(s)) return;
            // A draft invoice has nothing to be saved into: it is issued or thrown away, so
            // the window stays open on it.
            if (w.invoice_draft) {
                s.screen = Screen::Invoices;
                set_error(s, "La fattura in preparazione non si salva: emettila o scartala, oppure chiudi senza "
                             "salvare.");
                return;
            }
        } else if (customer_card_modified(s) && !save_customer_form(s)) {
            return;
        }
    } else if (q.then == AfterQuestion::CloseWindow) {
        // Closing without saving is a choice: the recovery file goes with the work.
        s.discarding = true;
    }
    go_on(s, q);
}

}  // namespace tavolinex
