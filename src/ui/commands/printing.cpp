// Printing documents through CUPS' lp, and this computer's printer choice.

#include "ui/commands/printing.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "ui/commands/desktop.hpp"
#include "ui/commands/documents.hpp"
#include "ui/commands/follow_up.hpp"
#include "ui/commands/quote_file.hpp"
#include "ui/sfoglia/folder_memory.hpp"
#include "ui/state/app_state.hpp"
#include "ui/state/launches.hpp"
#include "ui/state/status.hpp"
#include "ui/state/unsaved_work.hpp"
#include "util/process.hpp"
#include "util/text.hpp"

namespace tavolinex {

namespace {

std::string copies_text(std::uint32_t n) {
    return n == 1 ? "1 copia" : fmt::format("{} copie", n);
}

// The last step for both quotes and approval sheets. The printer choice is read once, so the
// command and the record of the run name the same printer. The run carries number, printer and
// file because the outcome is known only later, when the texts below are made from it.
void start_print(AppState& s, const std::string& numero, const std::filesystem::path& file) {
    const PrinterChoice choice = printer_choice(s);
    FinishedRun run;
    run.kind = FinishedRun::Kind::Print;
    run.numero = numero;
    run.what = choice.stampante;
    run.file = file.string();
    run_in_background(s, print_command(choice, file), std::move(run));
    set_info(s, with_header_note(
                    s, fmt::format("Mando in stampa {} ({})...", file.filename().string(), copies_text(choice.copie))));
}

}  // namespace

// lp answers "the printer does not exist" also when the print service is not running: asked
// directly, the service tells which it is.
bool print_service_down() {
    auto p = process::start({"lpstat", "-r"}, process::Streams::Captured);
    // If lpstat cannot be started nothing is known about the service, so it is not reported as
    // down.
    if (!p) return false;
    auto [code, out] = process::collect(*p, std::chrono::steady_clock::now() + std::chrono::seconds(3));
    const std::string lower = to_lower(out);
    // The words are looked for in English and Italian, as lpstat answers in the system's language.
    // "scheduler is running" has neither, "scheduler is not running" has the first.
    return code != 0 || lower.find("not running") != std::string::npos || lower.find("non ") != std::string::npos;
}

// A mail program started through xdg-email may keep xdg-email waiting (and our pipe open)
// for as long as the user writes: still running after this long, the message is taken as

std::string print_failure_text(const FinishedRun& r) {
    // 127 is the usual exit code for a command that was not found.
    if (r.code == 127) return "Non riesco a stampare: manca il comando lp (si installa con il pacchetto cups-client).";
    const std::string why = reason_of(r.output);
    // There is always something in brackets: lp's own reason, or its exit code when it said
    // nothing, as in " (lp ha risposto 1)".
    const std::string tail = why.empty() ? fmt::format(" (lp ha risposto {})", r.code) : fmt::format(" ({})", why);
    const std::string lower = to_lower(why);
    // Must come before the search for "not exist", or a stopped service would send the user off to
    // choose another printer.
    if (r.server_down) return fmt::format("Stampa non riuscita: il servizio di stampa (CUPS) non risponde{}.", tail);
    if (lower.find("not exist") != std::string::npos || lower.find("non esiste") != std::string::npos ||
        lower.find("no default destination") != std::string::npos) {
        // With no printer chosen, lp was started without "-d", so the complaint can only be about
        // the system's default.
        if (r.what.empty()) return fmt::format("Stampa non riuscita: il sistema non ha una stampante predefinita{}.", tail);
        return fmt::format("Stampa non riuscita: la stampante {} non c'è, scegline un'altra nelle impostazioni{}.",
                           r.what, tail);
    }
    return fmt::format("Stampa non riuscita sulla stampante {}{}.", r.what.empty() ? "predefinita" : r.what, tail);
}

// Says "sent", not "printed": lp ends once the job is queued, before any paper comes out.
std::string print_done_text(const FinishedRun& r) {
    return fmt::format("Stampa mandata alla stampante {}: {}.", r.what.empty() ? "predefinita" : r.what,
                       std::filesystem::path(r.file).filename().string());
}

// Printer "Ufficio", 2 copies and /tmp/a.pdf give: lp -d Ufficio -n 2 -t a.pdf -- /tmp/a.pdf.
// Without a chosen printer "-d" is left out and lp uses the system's default.
std::vector<std::string> print_command(const PrinterChoice& choice, const std::filesystem::path& file) {
    std::vector<std::string> argv{"lp"};
    if (!choice.stampante.empty()) {
        argv.push_back("-d");
        argv.push_back(choice.stampante);
    }
    argv.push_back("-n");
    // Limited here as well as in set_copies, because the stored number may not have come through
    // there: 0 prints 1 copy, 250 prints 99.
    argv.push_back(std::to_string(std::clamp<std::uint32_t>(choice.copie, 1, 99)));
    argv.push_back("-t");
    argv.push_back(file.filename().string());
    // The file after "--": a name starting with "-" is never an option.
    argv.push_back("--");
    argv.push_back(file.string());
    return argv;
}

void print_open_quote(AppState& s) {
    const auto pdf = open_quote_document(s);
    if (!pdf) return;
    start_print(s, s.open_quote.numero, *pdf);
}

void print_open_approval_sheet(AppState& s) {
    if (!can_create_approval_sheet(s)) {
        set_error(s, "Nessuna riga ha un ricamo leggibile: non c'è niente da approvare.");
        return;
    }
    // The sheet is made from a saved quote with a number. One that has both is not saved again,
    // and a save that fails or is refused stops the printing.
    if ((quote_is_modified(s) || s.open_quote.numero.empty()) && !save_open_quote(s)) return;
    auto written = write_open_approval_sheet(s);
    if (!written) {
        set_error(s, written.error());
        return;
    }
    start_print(s, s.open_quote.numero, *written);
}

// Ends with either names or an error, never both. It waits for its commands, so the caller is held
// up: at most two run, the list and then either the service check or the default printer, each
// with 3 seconds.
PrinterList read_printers() {
    PrinterList list;
    // A function, not a fixed time, so the second command gets its own 3 seconds instead of what
    // the first one left.
    const auto deadline = [] { return std::chrono::steady_clock::now() + std::chrono::seconds(3); };
    auto names = process::start({"lpstat", "-e"}, process::Streams::Captured);
    if (!names) {
        list.error = "manca il comando lpstat (si installa con il pacchetto cups-client)";
        return list;
    }
    auto [code, out] = process::collect(*names, deadline());
    if (code != 0) {
        list.error = reason_of(out).empty() ? fmt::format("lpstat ha risposto {}", code) : reason_of(out);
        return list;
    }
    std::string_view rest = out;
    while (!rest.empty()) {
        const std::size_t nl = rest.find('\n');
        const std::string_view line = trim(rest.substr(0, nl));
        if (!line.empty()) list.names.emplace_back(line);
        // The last name may come without a line break. Stopping here also keeps the step below
        // from adding 1 to npos.
        if (nl == std::string_view::npos) break;
        rest.remove_prefix(nl + 1);
    }
    // lpstat succeeded but named nothing: asking the service tells a stopped one from a computer
    // with no printers.
    if (list.names.empty()) {
        list.error = print_service_down() ? "il servizio di stampa (CUPS) non è acceso o non risponde"
                                          : "nessuna stampante installata";
        return list;
    }
    if (auto d = process::start({"lpstat", "-d"}, process::Streams::Captured)) {
        auto [dcode, dout] = process::collect(*d, deadline());
        // "system default destination: NAME" (or its translation): the name is the last word,
        // and only a listed printer counts.
        const std::string line = reason_of(dout);
        // The last colon is used, so the wording before it may be in any language: "system default
        // destination: Ufficio" gives "Ufficio". An answer without a colon leaves the default name
        // empty.
        const std::size_t colon = line.rfind(':');
        if (dcode == 0 && colon != std::string::npos) {
            const std::string name(trim(std::string_view(line).substr(colon + 1)));
            if (std::find(list.names.begin(), list.names.end(), name) != list.names.end()) list.default_name = name;
        }
    }
    return list;
}

void refresh_printers(AppState& s) {
    // Kept in the state so that the settings texts can use it without running lpstat each time.
    s.printers = read_printers();
}

// Choices are stored under the computer's name, so computers that share the file each keep their
// own. One with no entry gets a default PrinterChoice.
PrinterChoice printer_choice(const AppState& s) {
    const auto it = s.sends.stampa.find(computer_name());
    return it == s.sends.stampa.end() ? PrinterChoice{} : it->second;
}

void set_printer(AppState& s, const std::string& name) {
    const std::string me = computer_name();
    // Creates this computer's entry if there is none and leaves its number of copies alone. An
    // empty name goes back to the system's default printer.
    change_send_memory(s, [&](SendMemory& m) { m.stampa[me].stampante = name; }, true);
}

void set_copies(AppState& s, std::uint32_t copies) {
    const std::string me = computer_name();
    const std::uint32_t n = std::clamp<std::uint32_t>(copies, 1, 99);
    change_send_memory(s, [&](SendMemory& m) { m.stampa[me].copie = n; }, true);
}

std::string default_printer_text(const AppState& s) {
    // The name is left out both when the printers have not been read yet and when the system has
    // no default.
    if (!s.printers || s.printers->default_name.empty()) return "Predefinita del sistema";
    return fmt::format("Predefinita del sistema ({})", s.printers->default_name);
}

std::string printer_choice_text(const AppState& s) {
    const PrinterChoice c = printer_choice(s);
    return c.stampante.empty() ? default_printer_text(s) : c.stampante;
}
}  // namespace tavolinex
