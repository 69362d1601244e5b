// Programs started for the user: the desktop's opener, and the mail and print commands
// followed to their end and reported on the status line.

#include "ui/commands/desktop.hpp"

#include <algorithm>
#include <functional>
#include <system_error>
#include <thread>

#include <fmt/format.h>

#include "storage/archivio.hpp"
#include "ui/commands/confirm.hpp"
#include "ui/commands/email.hpp"
#include "ui/commands/printing.hpp"
#include "ui/state/app_state.hpp"
#include "ui/state/launches.hpp"
#include "ui/state/status.hpp"
#include "util/process.hpp"
#include "util/text.hpp"

namespace tavolinex {

namespace {

constexpr auto kOpenedAfter = std::chrono::seconds(3);

std::string launch_failure_text(const std::filesystem::path& path, int status) {
    std::error_code ec;
    const bool folder = std::filesystem::is_directory(path, ec);
    const char* missing = folder ? "un programma per le cartelle (un gestore di file)" : "un programma che lo apra";
    if (status == 127)
        return fmt::format("Non riesco ad aprire {}: manca xdg-open (si installa con il pacchetto xdg-utils).",
                           path.string());
    return fmt::format("Non riesco ad aprire {}: il sistema non ha {} (xdg-open ha risposto {}).", path.string(),
                       missing, status);
}

}  // namespace

void open_with_desktop(AppState& s, const std::filesystem::path& path) {
    // An argument vector, no shell: a path with blanks or quotes arrives as it is.
    const auto started = process::start({"xdg-open", path.string()}, process::Streams::Inherited);
    if (!started) {
        set_error(s, launch_failure_text(path, 127));
        return;
    }
    // Never waited for by the window: a detached waiter reaps it, so no zombie remains, and
    // reports a failure back.
    try {
        std::thread([pid = started->pid, path, reports = s.launches, wake = s.wake_window] {
            const int code = process::wait_exit(pid);
            if (code == 0) return;
            {
                const std::lock_guard lock(reports->mutex);
                reports->failed.emplace_back(path, code);
            }
            if (wake) wake();
        }).detach();
    } catch (const std::system_error&) {
    }
}

void take_launch_failures(AppState& s) {
    std::vector<std::pair<std::filesystem::path, int>> failed;
    {
        const std::lock_guard lock(s.launches->mutex);
        failed.swap(s.launches->failed);
    }
    for (const auto& [path, code] : failed) set_error(s, launch_failure_text(path, code));
    take_finished_runs(s);
}

// Starts a mail or print command; a waiter thread hands its end to take_finished_runs.
void run_in_background(AppState& s, const std::vector<std::string>& argv, FinishedRun run) {
    auto started = process::start(argv, process::Streams::Captured);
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
    // A mail program started through xdg-email may keep xdg-email waiting (and our pipe open)
    // for as long as the user writes: still running after this long, the message is taken as
    // opened.
    const auto opened_after = run.kind == FinishedRun::Kind::Email
                                  ? std::optional<std::chrono::steady_clock::duration>(kOpenedAfter)
                                  : std::nullopt;
    const auto follow = [opened_after](process::Running p, FinishedRun run,
                                       const std::function<void(FinishedRun)>& report) {
        process::follow(p, opened_after, [&](process::Ended end) {
            FinishedRun r = run;
            r.code = end.code;
            if (!end.opened) {
                r.output = std::move(end.output);
                if (r.kind == FinishedRun::Kind::Print && r.code != 0) r.server_down = print_service_down();
            }
            report(std::move(r));
        });
    };
    try {
        std::thread([follow, p = *started, run, report]() mutable { follow(p, std::move(run), report); }).detach();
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
