#pragma once
// Programs started for the user: xdg-open for files and folders, and the mail and print
// commands, followed by waiter threads whose reports become status messages. Every program is
// started through util/process with an argument vector, never a shell, and never waited for
// by the window.

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "ui/state/app_state.hpp"
#include "ui/state/launches.hpp"

namespace tavolinex {

// Starts xdg-open with the path as its only argument, without a shell and without waiting.
// When it cannot start, or ends saying no program could open the path, the status line says
// so (take_launch_failures, every frame): a button that does nothing visible looks broken.
void open_with_desktop(AppState& s, const std::filesystem::path& path);
// Reports xdg-open runs that ended in failure since the last call, and the mail and print
// commands that ended (take_finished_runs).
void take_launch_failures(AppState& s);

// Starts a mail or print command; a waiter thread hands its end to take_finished_runs. A mail
// command still running after a few seconds counts as opened.
void run_in_background(AppState& s, const std::vector<std::string>& argv, FinishedRun run);
// The last non-empty line a command wrote (its own reason for failing), cut for the status line.
std::string reason_of(const std::string& output);

// "Apri la cartella dei PDF": made when missing, then opened with xdg-open.
void open_pdf_folder(AppState& s);

// Every frame: mail and print commands that ended become status messages, and a message
// that opened asks once whether to mark its quote as sent.
void take_finished_runs(AppState& s);
// For tests and the end of a run: waits until no mail or print command is running.
bool wait_for_runs(AppState& s, std::chrono::milliseconds limit);

}  // namespace tavolinex
