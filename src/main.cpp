// Entry point: `--leggi FILE...` prints design statistics, `--miniatura INPUT OUTPUT SIZE`
// writes a design's thumbnail; otherwise the window opens (with any files given as dropped).
//
// The window is a program of its own beside this one (TAVOLINEX_WINDOW_PROGRAM): the
// command-line jobs, which file managers start once per design, then load none of the
// window's libraries (GL, GLFW, X11), and every other start is handed over to it.

#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

#include "designs/ricamo.hpp"
#ifdef TAVOLINEX_WINDOW
#include "ui/gui/window.hpp"
#endif

int main(int argc, char** argv) {
    std::vector<std::string> args(argv, argv + argc);
    if (auto status = tavolinex::run_command_line(args, std::cout, std::cerr)) return *status;
#if defined(TAVOLINEX_WINDOW)
    return tavolinex::gui::run_window(std::vector<std::string>(args.begin() + (args.empty() ? 0 : 1), args.end()));
#elif defined(TAVOLINEX_WINDOW_PROGRAM)
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    const std::filesystem::path window =
        (ec ? std::filesystem::path(".") : self.parent_path()) / TAVOLINEX_WINDOW_PROGRAM;
    std::vector<char*> window_argv(argv, argv + argc);
    if (window_argv.empty()) window_argv.push_back(const_cast<char*>(TAVOLINEX_WINDOW_PROGRAM));
    window_argv.push_back(nullptr);
    ::execv(window.c_str(), window_argv.data());
    std::fprintf(stderr, "Error: non riesco ad avviare la finestra (%s: %s)\n", window.c_str(), std::strerror(errno));
    return 1;
#else
    std::fputs("Error: questa versione e' stata compilata senza la finestra\n", stderr);
    return 1;
#endif
}
