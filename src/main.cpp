// Entry point: `--leggi FILE...` prints design statistics, `--miniatura INPUT OUTPUT SIZE`
// writes a design's thumbnail; otherwise the window opens (with any files given as dropped).

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "designs/ricamo.hpp"
#ifdef TAVOLINEX_WINDOW
#include "ui/gui/window.hpp"
#endif

int main(int argc, char** argv) {
    std::vector<std::string> args(argv, argv + argc);
    if (auto status = tavolinex::run_command_line(args, std::cout, std::cerr)) return *status;
#ifdef TAVOLINEX_WINDOW
    return tavolinex::gui::run_window(std::vector<std::string>(args.begin() + (args.empty() ? 0 : 1), args.end()));
#else
    std::fputs("Error: questa versione e' stata compilata senza la finestra\n", stderr);
    return 1;
#endif
}
