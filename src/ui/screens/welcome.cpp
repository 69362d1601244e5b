// The first start's questions: the shop's own company header, or "Più tardi".

#include "ui/screens/welcome.hpp"

#include <algorithm>
#include <system_error>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "logo/shop_logo.hpp"
#include "ui/commands/shop_logo.hpp"
#include "ui/state/app_state.hpp"
#include "ui/state/status.hpp"
#include "util/dates.hpp"
#include "util/text.hpp"

namespace tavolinex {

namespace {

constexpr const char* kPostponedFile = "benvenuto_rimandato.txt";

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// The Italian VAT number's check digit (the eleventh) from the first ten: digits in odd
// places count as they are, those in even places doubled (less 9 when over 9).
int check_digit(std::string_view ten) {
    int sum = 0;
    for (std::size_t i = 0; i < 10; ++i) {
        int d = ten[i] - '0';
        if (i % 2 == 1) {
            d *= 2;
            if (d > 9) d -= 9;
        }
        sum += d;
    }
    return (10 - sum % 10) % 10;
}

// The address as printed: each line trimmed, empty lines at the start and the end dropped.
std::string address_lines(std::string_view typed) {
    std::vector<std::string_view> lines;
    for (std::size_t start = 0;;) {
        const std::size_t end = typed.find('\n', start);
        lines.push_back(
            trim(typed.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start)));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    const auto first = std::find_if(lines.begin(), lines.end(), [](std::string_view l) { return !l.empty(); });
    std::string out;
    for (auto it = first; it != lines.end(); ++it) {
        if (it != first) out += '\n';
        out += *it;
    }
    return out;
}

}  // namespace

std::filesystem::path welcome_postponed_file(const DataStore& store) {
    return store.data_folder / kPostponedFile;
}

bool wants_welcome(const DataStore& store) {
    if (!is_starting_ditta(store.settings.ditta)) return false;
    // Starting values in place of a settings file that could not be used are no first start:
    // the shop's header is in that file, which the start names.
    if (!store.settings_problem.empty()) return false;
    std::error_code ec;
    return !std::filesystem::exists(welcome_postponed_file(store), ec);
}

void offer_welcome(AppState& s) {
    if (wants_welcome(s.store)) s.welcome = WelcomeForm{};
}

std::expected<std::string, std::string> read_partita_iva(std::string_view typed) {
    std::string number;
    for (char c : typed)
        if (c != ' ' && c != '\t') number += c;
    if (number.empty()) return number;
    if (number.size() > 2 && (number[0] == 'I' || number[0] == 'i') && (number[1] == 'T' || number[1] == 't'))
        number.erase(0, 2);
    if (number.size() != 11 || !std::all_of(number.begin(), number.end(), is_digit))
        return std::unexpected(
            fmt::format("La partita IVA ha 11 cifre e \"{}\" non le ha: correggila o lasciala vuota.", trim(typed)));
    if (number[10] - '0' != check_digit(number))
        return std::unexpected(fmt::format("La partita IVA {} non torna: controlla di averla scritta bene.", number));
    return number;
}

std::expected<Ditta, std::string> ditta_from_welcome(const WelcomeForm& form) {
    const std::string nome(trim(form.nome));
    if (nome.empty()) return std::unexpected("Scrivi il nome della ditta, oppure premi \"Più tardi\".");
    auto piva = read_partita_iva(form.partita_iva);
    if (!piva) return std::unexpected(piva.error());
    Ditta d;
    d.nome = nome;
    d.righe = address_lines(form.indirizzo);
    d.piede = piva->empty() ? nome : fmt::format("{} - P.IVA {}", nome, *piva);
    return d;
}

bool save_welcome(AppState& s) {
    if (!s.welcome) return false;
    auto ditta = ditta_from_welcome(*s.welcome);
    if (!ditta) {
        set_error(s, ditta.error());
        return false;
    }
    // A path typed but not yet taken is taken now: what the field shows is what is kept.
    if (const WelcomeForm& f = *s.welcome; !trim(f.logo_path).empty() && f.logo_path != f.logo_from) {
        if (!pick_welcome_logo(s)) return false;
    }
    // The logo first: a failure leaves everything as it was, and the window stays. Kept while
    // the header is not (its save failing), it reaches no document: they print neither while
    // the settings hold the starting header.
    const bool with_logo = s.welcome->logo.has_value();
    if (with_logo) {
        if (auto kept = store_shop_logo(s.store.data_folder, s.welcome->logo->image); !kept) {
            set_error(s, kept.error());
            return false;
        }
        s.shop_logo.read = false;
    }
    Impostazioni mine = s.store.settings;
    mine.ditta = *ditta;
    Impostazioni before = std::exchange(s.store.settings, mine);
    if (auto saved = save_settings(s.store); !saved) {
        // As the settings screen's "Salva": nothing changes in memory unless another computer
        // wrote the file meanwhile, whose settings then hold; pressing again saves ours.
        if (s.store.settings == mine) s.store.settings = std::move(before);
        set_error(s, saved.error());
        return false;
    }
    s.settings_edit.ditta = *ditta;
    s.welcome.reset();
    set_info(s, fmt::format("{} salvati: ora sono sui documenti. Si cambiano in \"Listino e impostazioni\".",
                            with_logo ? "Dati della ditta e logo" : "Dati della ditta"));
    add_status_note(s, s.store.settings_note);
    return true;
}

void postpone_welcome(AppState& s) {
    s.welcome.reset();
    const std::string note = fmt::format(
        "Dati della ditta rimandati il {}: TAVOLINEX non li chiede più all'avvio.\n"
        "Si scrivono in \"Listino e impostazioni\"; finché mancano, i documenti escono senza intestazione.\n",
        iso_to_display(today_iso()));
    if (auto written = replace_file_safely(welcome_postponed_file(s.store), note); !written) {
        set_error(s, fmt::format("{}: la domanda tornerà al prossimo avvio.", written.error()));
        return;
    }
    set_info(s,
             "Finché non scrivi i dati della ditta in \"Listino e impostazioni\", i documenti escono senza "
             "intestazione.");
}

}  // namespace tavolinex
