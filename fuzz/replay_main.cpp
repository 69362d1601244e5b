// Replays saved fuzz inputs (files or folders of files) through a fuzz target in a normal
// build, so the test suite re-checks every corpus entry and every past crash.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "util/files.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {
// Inputs are read as the program reads a design: a pipe or device in the corpus, or a file
// past the design limit, is refused instead of hanging or filling the memory.
int replay_file(const std::filesystem::path& p) {
    const auto text = tavolinex::read_outside_file(p, tavolinex::DESIGN_FILE_LIMIT);
    if (!text) {
        std::fprintf(stderr, "cannot read %s: %s\n", p.c_str(), text.error().c_str());
        return 1;
    }
    const std::vector<std::uint8_t> bytes(text->begin(), text->end());
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    return 0;
}
}  // namespace

int main(int argc, char** argv) {
    int failures = 0;
    std::size_t count = 0;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path root(argv[i]);
        if (std::filesystem::is_directory(root)) {
            for (const auto& e : std::filesystem::recursive_directory_iterator(root))
                if (e.is_regular_file()) failures += replay_file(e.path()), ++count;
        } else if (std::filesystem::exists(root)) {
            failures += replay_file(root), ++count;
        }
    }
    std::printf("replayed %zu inputs\n", count);
    return failures == 0 ? 0 : 1;
}
