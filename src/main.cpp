// Entry point: `--leggi FILE...` prints design statistics; otherwise the window opens.

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "designs/ricamo.hpp"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv, argv + argc);
    if (auto status = tavolinex::run_command_line(args, std::cout)) return *status;
    std::fputs("Error: la finestra non e' ancora disponibile in questa versione\n", stderr);
    return 1;
}
