// Sending, printing and following up quotes.

#include "ui/commands/email.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <system_error>
#include <functional>
#include <thread>

#include <fmt/format.h>

#include "costing/calcolo.hpp"
#include "pdf/approvazione.hpp"
#include "pdf/documento.hpp"
#include "ui/sfoglia/folder_memory.hpp"
#include "ui/commands/shop_logo.hpp"
#include "ui/screens/quote_screen.hpp"
#include "ui/screens/customers_screen.hpp"
#include "ui/screens/welcome.hpp"
#include "util/dates.hpp"
#include "util/text.hpp"

extern char** environ;

namespace tavolinex {

namespace {

constexpr std::size_t kMaxOutput = 64 * 1024;

// ---- Running a command ----------------------------------------------------------------------

struct Started {
    pid_t pid = 0;
    int output = -1;  // read end of the child's standard output and error
};

// Starts `argv` with stdin from /dev/null and stdout and stderr into one pipe: an argument
// vector and no shell, so a customer's text reaches the program as it is.
std::optional<Started> start(const std::vector<std::string>& argv) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    std::vector<std::string> args = argv;
    std::vector<char*> raw;
    for (std::string& a : args) raw.push_back(a.data());
    raw.push_back(nullptr);
    pid_t pid = 0;
    const int rc = ::posix_spawnp(&pid, raw[0], &actions, nullptr, raw.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (rc != 0) {
        ::close(fds[0]);
        return std::nullopt;
    }
    return Started{pid, fds[0]};
}

// Reads the output until the command closes it (or `deadline` passes) and reaps it.
std::pair<int, std::string> finish(Started p, std::optional<std::chrono::steady_clock::time_point> deadline) {
    std::string out;
    char buf[4096];
    bool killed = false;
    for (;;) {
        if (deadline) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline -
                                                                                     std::chrono::steady_clock::now());
            pollfd pfd{p.output, POLLIN, 0};
            const int ready = left.count() > 0 ? ::poll(&pfd, 1, static_cast<int>(left.count())) : 0;
            if (ready == 0) {
                ::kill(p.pid, SIGKILL);
                killed = true;
                break;
            }
            if (ready < 0 && errno == EINTR) continue;
        }
        const ssize_t n = ::read(p.output, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        if (out.size() < kMaxOutput) out.append(buf, static_cast<std::size_t>(n));
    }
    ::close(p.output);
    int status = 0;
    while (::waitpid(p.pid, &status, 0) < 0 && errno == EINTR) {
    }
    const int code = !killed && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return {code, utf8_repair(out)};
}

// lp answers "the printer does not exist" also when the print service is not running: asked
// directly, the service tells which it is.
bool print_service_down() {
    auto p = start({"lpstat", "-r"});
    if (!p) return false;
    auto [code, out] = finish(*p, std::chrono::steady_clock::now() + std::chrono::seconds(3));
    const std::string lower = to_lower(out);
    return code != 0 || lower.find("not running") != std::string::npos || lower.find("non ") != std::string::npos;
}

// A mail program started through xdg-email may keep xdg-email waiting (and our pipe open)
// for as long as the user writes: still running after this long, the message is taken as
// opened.
constexpr auto kOpenedAfter = std::chrono::seconds(3);

// Follows a started mail or print command to its end. `report` is called once: when the
// command ends, or for a mail command still running after kOpenedAfter (as opened). The
// output is read to the end all the same, so a program writing to it is never cut off.
void follow(Started p, FinishedRun run, const std::function<void(FinishedRun)>& report) {
    const bool may_stay = run.kind == FinishedRun::Kind::Email;
    const auto opened_at = std::chrono::steady_clock::now() + kOpenedAfter;
    std::string out;
    char buf[4096];
    bool reported = false, eof = false, exited = false;
    int status = 0;
    while (!eof || !exited) {
        if (!eof) {
            pollfd pfd{p.output, POLLIN, 0};
            const int ready = ::poll(&pfd, 1, 20);
            if (ready > 0) {
                const ssize_t n = ::read(p.output, buf, sizeof buf);
                if (n > 0 && out.size() < kMaxOutput) out.append(buf, static_cast<std::size_t>(n));
                if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) eof = true;
            }
        } else {
            // Output closed: only the exit is left to wait for.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (!exited) {
            const pid_t done = ::waitpid(p.pid, &status, WNOHANG);
            if (done == p.pid || (done < 0 && errno == ECHILD)) exited = true;
        }
        if (exited && !eof) {
            // A program it started may hold the output open: what is there now is enough.
            pollfd pfd{p.output, POLLIN, 0};
            while (::poll(&pfd, 1, 0) > 0) {
                const ssize_t n = ::read(p.output, buf, sizeof buf);
                if (n <= 0) break;
                if (out.size() < kMaxOutput) out.append(buf, static_cast<std::size_t>(n));
            }
            break;
        }
        if (may_stay && !reported && std::chrono::steady_clock::now() >= opened_at) {
            FinishedRun opened = run;
            opened.code = 0;
            report(std::move(opened));
            reported = true;
        }
    }
    if (!reported) {
        run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.output = utf8_repair(out);
        if (run.kind == FinishedRun::Kind::Print && run.code != 0) run.server_down = print_service_down();
        report(std::move(run));
    }
    if (!eof) {
        // Keep reading until the last holder closes it, so nobody writing there gets SIGPIPE.
        for (;;) {
            const ssize_t n = ::read(p.output, buf, sizeof buf);
            if (n > 0 || (n < 0 && errno == EINTR)) continue;
            break;
        }
    }
    ::close(p.output);
}

// Starts a mail or print command; a waiter thread hands its end to take_finished_runs.
void run_in_background(AppState& s, const std::vector<std::string>& argv, FinishedRun run) {
    auto started = start(argv);
    if (!started) {
        run.code = 127;
        const std::lock_guard lock(s.launches->mutex);
        s.launches->finished.push_back(std::move(run));
        return;
    }
    {
        const std::lock_guard lock(s.launches->mutex);
        ++s.launches->running;
    }
    std::function<void(FinishedRun)> report = [reports = s.launches, wake = s.wake_window](FinishedRun r) {
        {
            const std::lock_guard lock(reports->mutex);
            reports->finished.push_back(std::move(r));
            --reports->running;
        }
        if (wake) wake();
    };
    try {
        std::thread([p = *started, run, report]() mutable { follow(p, std::move(run), report); }).detach();
    } catch (const std::system_error&) {
        // No thread: wait here rather than leave the command unreaped and unreported.
        follow(*started, std::move(run), report);
    }
}

// The last non-empty line a command wrote: its own reason for failing.
std::string reason_of(const std::string& output) {
    std::string_view rest = output;
    std::string_view last;
    while (!rest.empty()) {
        const std::size_t nl = rest.find('\n');
        const std::string_view line = trim(rest.substr(0, nl));
        if (!line.empty()) last = line;
        if (nl == std::string_view::npos) break;
        rest.remove_prefix(nl + 1);
    }
    // The status line is one line: a very long reason is cut.
    constexpr std::size_t kMaxChars = 200;
    const std::string cut = first_characters(last, kMaxChars);
    return cut.size() < last.size() ? cut + "..." : cut;
}

// ---- The documents --------------------------------------------------------------------------

// The archived quote's PDF, written afresh and recorded in it. A document written earlier may
// show the quote as it was before a later "Salva": what is sent or printed is what is saved.
std::expected<std::filesystem::path, std::string> quote_document(AppState& s, const std::string& numero) {
    const Preventivo* found = find_quote(s.store, numero);
    if (found == nullptr) return std::unexpected(fmt::format("Il preventivo {} non è più nell'archivio.", numero));
    Preventivo q = *found;
    const Impostazioni settings = settings_for_documents(s.store.settings);
    auto written = write_quote_pdf(q, settings, effective_pdf_folder(s.store), document_logo(s, settings));
    if (!written) return std::unexpected(written.error());
    if (q.pdf != written->string()) {
        const bool open_is_this = s.open_quote.numero == numero;
        const bool open_unchanged = open_is_this && !quote_is_modified(s);
        q.pdf = written->string();
        // Remembering the path is a convenience: the document itself is written.
        (void)save_quote(s.store, q);
        if (open_is_this) {
            s.saved_quote.pdf = q.pdf;
            if (open_unchanged) s.open_quote.pdf = q.pdf;
        }
    }
    return *written;
}

// The open quote saved when it changed, and its document.
std::optional<std::filesystem::path> open_quote_document(AppState& s) {
    if (!can_create_pdf(s)) {
        set_error(s, "Il preventivo non ha righe: non c'è niente da mandare.");
        return std::nullopt;
    }
    const bool changed = quote_is_modified(s) || s.open_quote.numero.empty();
    if (changed && !save_open_quote(s)) return std::nullopt;
    auto pdf = quote_document(s, s.open_quote.numero);
    if (!pdf) {
        set_error(s, pdf.error());
        return std::nullopt;
    }
    return *pdf;
}

// The open quote's approval sheet, written afresh from its designs as they are on disk now.
std::string copies_text(std::uint32_t n) {
    return n == 1 ? "1 copia" : fmt::format("{} copie", n);
}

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

void start_email(AppState& s, const std::string& numero, const std::filesystem::path& pdf,
                 std::optional<std::filesystem::path> sheet = std::nullopt) {
    const Preventivo* q = find_quote(s.store, numero);
    if (q == nullptr) return;
    const auto address = email_address(q->cliente);
    FinishedRun run;
    run.kind = FinishedRun::Kind::Email;
    run.numero = numero;
    run.what = address.value_or("");
    run.file = pdf.string();
    EmailExtras extras;
    extras.approval_sheet = std::move(sheet);
    extras.today = today_iso();
    extras.sent_before = unanswered_since(s, *q, extras.today);
    const std::vector<std::string> argv =
        email_command(*q, settings_for_documents(s.store.settings), pdf, extras);
    const bool had_text = !trim(q->cliente.email).empty();
    run_in_background(s, argv, std::move(run));
    if (!address)
        set_info(s, with_header_note(
                        s, had_text ? "L'e-mail del cliente non è un indirizzo valido: il messaggio si apre senza "
                                      "destinatario."
                                    : "Il cliente non ha un'e-mail: il messaggio si apre senza destinatario."));
    else if (extras.approval_sheet)
        set_info(s, with_header_note(s, fmt::format("Apro il programma di posta per {} (preventivo e foglio di "
                                                    "approvazione)...",
                                                    *address)));
    else
        set_info(s, with_header_note(s, fmt::format("Apro il programma di posta per {}...", *address)));
}

// The status line is one line: these say what to do in as few words as they can.
std::string email_failure_text(const FinishedRun& r) {
    const std::string why = reason_of(r.output);
    const std::string tail = why.empty() ? "" : fmt::format(" ({})", why);
    switch (r.code) {
        case 127:
            return "E-mail non preparata: manca xdg-email (si installa con il pacchetto xdg-utils).";
        case 3:
            // xdg-email's own words here only repeat the whole message.
            return "E-mail non preparata: nessun programma di posta risponde. Installane uno (es. Thunderbird).";
        case 2:
            return fmt::format("E-mail non preparata: il PDF da allegare non c'è più{}.", tail);
        default:
            return fmt::format("E-mail non preparata: xdg-email ha risposto {}{}.", r.code, tail);
    }
}

std::string print_failure_text(const FinishedRun& r) {
    if (r.code == 127) return "Non riesco a stampare: manca il comando lp (si installa con il pacchetto cups-client).";
    const std::string why = reason_of(r.output);
    const std::string tail = why.empty() ? fmt::format(" (lp ha risposto {})", r.code) : fmt::format(" ({})", why);
    const std::string lower = to_lower(why);
    if (r.server_down) return fmt::format("Stampa non riuscita: il servizio di stampa (CUPS) non risponde{}.", tail);
    if (lower.find("not exist") != std::string::npos || lower.find("non esiste") != std::string::npos ||
        lower.find("no default destination") != std::string::npos) {
        if (r.what.empty()) return fmt::format("Stampa non riuscita: il sistema non ha una stampante predefinita{}.", tail);
        return fmt::format("Stampa non riuscita: la stampante {} non c'è, scegline un'altra nelle impostazioni{}.",
                           r.what, tail);
    }
    return fmt::format("Stampa non riuscita sulla stampante {}{}.", r.what.empty() ? "predefinita" : r.what, tail);
}

std::string print_done_text(const FinishedRun& r) {
    return fmt::format("Stampa mandata alla stampante {}: {}.", r.what.empty() ? "predefinita" : r.what,
                       std::filesystem::path(r.file).filename().string());
}

void change_memory(AppState& s, const std::function<void(SendMemory&)>& change, bool report) {
    std::string aside;
    auto written = update_send_memory(s.store.data_folder, change, &aside);
    if (!written) {
        // Kept in memory for this run: the shop can go on and retry.
        change(s.sends);
        if (report) set_error(s, written.error());
        return;
    }
    s.sends = std::move(*written);
    if (!aside.empty()) set_info(s, std::move(aside));
}

}  // namespace

// ---- E-mail ---------------------------------------------------------------------------------

std::string email_subject(const Preventivo& q, const Impostazioni& settings) {
    const std::string_view ditta = trim(settings.ditta.nome);
    if (ditta.empty()) return fmt::format("Preventivo {}", q.numero);
    return fmt::format("Preventivo {} - {}", q.numero, ditta);
}

std::string email_body(const Preventivo& q, const Impostazioni& settings, const EmailExtras& extras) {
    const std::string_view nome = trim(q.cliente.nome);
    const bool again = !extras.sent_before.empty();
    std::string body = nome.empty() ? "Buongiorno,\n\n" : fmt::format("Gentile {},\n\n", nome);
    if (again)
        body += fmt::format("Le riscrivo per il preventivo {} del {} che Le avevo inviato il {}, per un totale di € {} "
                            "IVA compresa: lo trova di nuovo in allegato.\n",
                            q.numero, iso_to_display(q.data), iso_to_display(extras.sent_before),
                            format_euro(q.totale));
    else
        body += fmt::format("in allegato il preventivo {} del {}, per un totale di € {} IVA compresa.\n", q.numero,
                            iso_to_display(q.data), format_euro(q.totale));
    if (settings.validita_giorni > 0) {
        const std::string until = iso_plus_days(q.data, settings.validita_giorni);
        // Written again after the quote ran out, the old date would only confuse.
        const bool over = again && !extras.today.empty() && until < extras.today;
        if (!until.empty() && !over) body += fmt::format("Il preventivo è valido fino al {}.\n", iso_to_display(until));
    }
    if (extras.approval_sheet)
        body += "In allegato trova anche il foglio di approvazione dei ricami: se va tutto bene, ce lo rimandi "
                "firmato.\n";
    if (again) body += "Quando ha un momento, mi farebbe piacere sapere cosa ne pensa.\n";
    body += "\nRestiamo a disposizione per qualsiasi domanda.\n\nCordiali saluti";
    if (const std::string_view ditta = trim(settings.ditta.nome); !ditta.empty()) body += fmt::format("\n{}", ditta);
    return body;
}

std::optional<std::string> email_address(const Cliente& c) {
    const std::string_view a = trim(c.email);
    // One address, as the mail program takes it: something@something, no blanks or controls,
    // nothing that an option parser could take for an option.
    if (a.empty() || a.front() == '-') return std::nullopt;
    const std::size_t at = a.find('@');
    if (at == 0 || at == std::string_view::npos || at + 1 == a.size()) return std::nullopt;
    for (unsigned char ch : a)
        if (ch <= ' ' || ch == 0x7F || ch == ',' || ch == ';' || ch == '<' || ch == '>') return std::nullopt;
    return std::string(a);
}

std::vector<std::string> email_command(const Preventivo& q, const Impostazioni& settings,
                                       const std::filesystem::path& pdf, const EmailExtras& extras) {
    std::vector<std::string> argv{"xdg-email", "--utf8", "--subject", email_subject(q, settings),
                                  "--body",    email_body(q, settings, extras), "--attach", pdf.string()};
    if (extras.approval_sheet) {
        argv.push_back("--attach");
        argv.push_back(extras.approval_sheet->string());
    }
    if (auto address = email_address(q.cliente)) {
        argv.push_back("--to");
        argv.push_back(*address);
    }
    return argv;
}

std::string unanswered_since(const AppState& s, const Preventivo& q, const std::string& today) {
    if (q.stato != QuoteState::Inviato) return {};
    const auto it = s.sends.inviati.find(q.numero);
    // Sent today, it is the same message once more (the first one was perhaps not sent).
    if (it == s.sends.inviati.end() || !(it->second < today)) return {};
    return it->second;
}

void send_open_quote_by_email(AppState& s, bool with_approval_sheet) {
    if (with_approval_sheet && !can_attach_approval_sheet(s)) {
        set_error(s, "Nessuna riga ha un ricamo leggibile: non c'è un foglio di approvazione da allegare.");
        return;
    }
    const auto pdf = open_quote_document(s);
    if (!pdf) return;
    std::optional<std::filesystem::path> sheet;
    if (with_approval_sheet) {
        auto written = write_open_approval_sheet(s);
        if (!written) {
            set_error(s, written.error());
            return;
        }
        sheet = std::move(*written);
    }
    start_email(s, s.open_quote.numero, *pdf, std::move(sheet));
}

bool can_attach_approval_sheet(AppState& s) {
    return can_create_approval_sheet(s);
}

std::string email_recipient_text(const AppState& s) {
    if (const auto address = email_address(s.open_quote.cliente)) return fmt::format("A: {}", *address);
    return trim(s.open_quote.cliente.email).empty() ? "Senza destinatario: il cliente non ha un'e-mail."
                                                    : "Senza destinatario: l'e-mail del cliente non è valida.";
}

void send_quote_by_email(AppState& s, const std::string& numero) {
    auto pdf = quote_document(s, numero);
    if (!pdf) {
        set_error(s, pdf.error());
        return;
    }
    start_email(s, numero, *pdf);
}

// ---- Printing -------------------------------------------------------------------------------

std::vector<std::string> print_command(const PrinterChoice& choice, const std::filesystem::path& file) {
    std::vector<std::string> argv{"lp"};
    if (!choice.stampante.empty()) {
        argv.push_back("-d");
        argv.push_back(choice.stampante);
    }
    argv.push_back("-n");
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
    if ((quote_is_modified(s) || s.open_quote.numero.empty()) && !save_open_quote(s)) return;
    auto written = write_open_approval_sheet(s);
    if (!written) {
        set_error(s, written.error());
        return;
    }
    start_print(s, s.open_quote.numero, *written);
}

PrinterList read_printers() {
    PrinterList list;
    const auto deadline = [] { return std::chrono::steady_clock::now() + std::chrono::seconds(3); };
    auto names = start({"lpstat", "-e"});
    if (!names) {
        list.error = "manca il comando lpstat (si installa con il pacchetto cups-client)";
        return list;
    }
    auto [code, out] = finish(*names, deadline());
    if (code != 0) {
        list.error = reason_of(out).empty() ? fmt::format("lpstat ha risposto {}", code) : reason_of(out);
        return list;
    }
    std::string_view rest = out;
    while (!rest.empty()) {
        const std::size_t nl = rest.find('\n');
        const std::string_view line = trim(rest.substr(0, nl));
        if (!line.empty()) list.names.emplace_back(line);
        if (nl == std::string_view::npos) break;
        rest.remove_prefix(nl + 1);
    }
    if (list.names.empty()) {
        list.error = print_service_down() ? "il servizio di stampa (CUPS) non è acceso o non risponde"
                                          : "nessuna stampante installata";
        return list;
    }
    if (auto d = start({"lpstat", "-d"})) {
        auto [dcode, dout] = finish(*d, deadline());
        // "system default destination: NAME" (or its translation): the name is the last word,
        // and only a listed printer counts.
        const std::string line = reason_of(dout);
        const std::size_t colon = line.rfind(':');
        if (dcode == 0 && colon != std::string::npos) {
            const std::string name(trim(std::string_view(line).substr(colon + 1)));
            if (std::find(list.names.begin(), list.names.end(), name) != list.names.end()) list.default_name = name;
        }
    }
    return list;
}

void refresh_printers(AppState& s) {
    s.printers = read_printers();
}

PrinterChoice printer_choice(const AppState& s) {
    const auto it = s.sends.stampa.find(computer_name());
    return it == s.sends.stampa.end() ? PrinterChoice{} : it->second;
}

void set_printer(AppState& s, const std::string& name) {
    const std::string me = computer_name();
    change_memory(s, [&](SendMemory& m) { m.stampa[me].stampante = name; }, true);
}

void set_copies(AppState& s, std::uint32_t copies) {
    const std::string me = computer_name();
    const std::uint32_t n = std::clamp<std::uint32_t>(copies, 1, 99);
    change_memory(s, [&](SendMemory& m) { m.stampa[me].copie = n; }, true);
}

std::string default_printer_text(const AppState& s) {
    if (!s.printers || s.printers->default_name.empty()) return "Predefinita del sistema";
    return fmt::format("Predefinita del sistema ({})", s.printers->default_name);
}

std::string printer_choice_text(const AppState& s) {
    const PrinterChoice c = printer_choice(s);
    return c.stampante.empty() ? default_printer_text(s) : c.stampante;
}

// ---- Folder ---------------------------------------------------------------------------------

void open_pdf_folder(AppState& s) {
    const std::filesystem::path folder = effective_pdf_folder(s.store);
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec || !std::filesystem::is_directory(folder)) {
        set_error(s, fmt::format("Non riesco a creare la cartella dei PDF ({}).",
                                 ec ? ec.message() : std::string("c'è un file con quel nome")));
        return;
    }
    open_with_desktop(s, folder);
}

// ---- Follow-up ------------------------------------------------------------------------------

std::uint32_t follow_up_days(const AppState& s) {
    return s.sends.giorni_sollecito;
}

void set_follow_up_days(AppState& s, std::uint32_t days) {
    const std::uint32_t n = std::clamp<std::uint32_t>(days, 1, 365);
    change_memory(s, [n](SendMemory& m) { m.giorni_sollecito = n; }, true);
}

std::vector<FollowUp> follow_up_list(const AppState& s, const std::string& today) {
    std::vector<FollowUp> out;
    const ArchiveView view = filter_archive(s.store, QuoteState::Inviato, s.archive_search);
    for (const Preventivo* q : view.quotes) {
        FollowUp f;
        f.quote = q;
        if (auto it = s.sends.inviati.find(q->numero); it != s.sends.inviati.end()) {
            f.sent_on = it->second;
        } else {
            f.sent_on = q->data;
            f.from_quote_date = true;
        }
        const auto days = days_between(f.sent_on, today);
        if (!days || *days <= static_cast<long long>(s.sends.giorni_sollecito)) continue;
        f.days = *days;
        out.push_back(std::move(f));
    }
    std::stable_sort(out.begin(), out.end(), [](const FollowUp& a, const FollowUp& b) { return a.days > b.days; });
    return out;
}

std::string follow_up_count_line(const std::vector<FollowUp>& list) {
    double total = 0;
    for (const FollowUp& f : list) total += f.quote->totale;
    return fmt::format("{} preventivi · totale € {}", list.size(), format_euro(total));
}

std::string follow_up_text(const FollowUp& f) {
    return fmt::format("Inviato da {} giorni", f.days);
}

bool record_sent(AppState& s, const std::string& numero, const std::string& day) {
    if (numero.empty()) return false;
    std::string aside;
    auto written = update_send_memory(
        s.store.data_folder, [&](SendMemory& m) { m.inviati[numero] = day; }, &aside);
    if (!written) {
        s.sends.inviati[numero] = day;
        set_error(s, fmt::format("Non riesco a ricordare il giorno dell'invio: {}", written.error()));
        return false;
    }
    s.sends = std::move(*written);
    // After the message of the action that sent it.
    add_status_note(s, aside);
    return true;
}

void mark_quote_sent(AppState& s, const std::string& numero) {
    const Preventivo* found = find_quote(s.store, numero);
    if (found == nullptr) return;
    if (found->stato != QuoteState::Bozza) {
        // Already answered (or marked) meanwhile: left as it is.
        if (found->stato == QuoteState::Inviato && !s.sends.inviati.contains(numero)) record_sent(s, numero, today_iso());
        return;
    }
    Preventivo q = *found;
    q.stato = QuoteState::Inviato;
    if (auto done = save_quote(s.store, q); !done) {
        set_error(s, done.error());
        return;
    }
    if (s.open_quote.numero == numero) {
        s.saved_quote.stato = QuoteState::Inviato;
        s.open_quote.stato = QuoteState::Inviato;
    }
    // Said first: where a damaged invii.json went follows it, and a failure replaces it.
    set_info(s, fmt::format("Preventivo {} segnato come \"Inviato\".", numero));
    record_sent(s, numero, today_iso());
}

std::optional<std::string> sent_on_text(const AppState& s) {
    if (s.open_quote.stato != QuoteState::Inviato || s.open_quote.numero.empty()) return std::nullopt;
    const auto it = s.sends.inviati.find(s.open_quote.numero);
    if (it == s.sends.inviati.end()) return std::nullopt;
    return fmt::format("Inviato il {}", iso_to_display(it->second));
}

// ---- Reports --------------------------------------------------------------------------------

void take_finished_runs(AppState& s) {
    std::vector<FinishedRun> done;
    {
        const std::lock_guard lock(s.launches->mutex);
        done.swap(s.launches->finished);
    }
    for (const FinishedRun& r : done) {
        if (r.kind == FinishedRun::Kind::Print) {
            if (r.code == 0)
                set_info(s, print_done_text(r));
            else
                set_error(s, print_failure_text(r));
            continue;
        }
        if (r.code != 0) {
            set_error(s, email_failure_text(r));
            continue;
        }
        set_info(s, r.what.empty() ? "Messaggio aperto senza destinatario: il cliente non ha un'e-mail valida."
                                   : fmt::format("Messaggio per {} aperto nel programma di posta.", r.what));
        // Asked once, and only for a draft: an answer already given is not undone.
        const Preventivo* q = find_quote(s.store, r.numero);
        // Another question waiting is not pushed away.
        if (q != nullptr && q->stato == QuoteState::Bozza && !s.pending) ask_confirmation(s, pending::MarkSent{r.numero});
    }
}

bool wait_for_runs(AppState& s, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        {
            const std::lock_guard lock(s.launches->mutex);
            if (s.launches->running == 0) return true;
        }
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace tavolinex
