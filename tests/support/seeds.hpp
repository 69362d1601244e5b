#pragma once
// Tests that build a valid design file can hand it to the fuzzer's seed corpus: when the
// environment variable TAVOLINEX_SEED_DIR names a folder, the file is written there in the
// fuzz target's input form (first byte: index of the extension in SUPPORTED_EXTENSIONS).
// Run `TAVOLINEX_SEED_DIR=fuzz/corpus/designs build/dev/tests/tavolinex_tests` to refresh.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "designs/ricamo.hpp"

namespace testing_support {

inline void save_seed(std::string_view ext, std::string_view bytes) {
    const char* dir = std::getenv("TAVOLINEX_SEED_DIR");
    if (!dir || !*dir) return;
    const auto& exts = tavolinex::SUPPORTED_EXTENSIONS;
    const auto it = std::find(exts.begin(), exts.end(), ext);
    if (it == exts.end()) return;
    std::string input(1, static_cast<char>(it - exts.begin()));
    input.append(bytes);
    const auto name = "seed-" + std::string(ext) + "-" + std::to_string(std::hash<std::string>{}(input));
    std::filesystem::create_directories(dir);
    std::ofstream(std::filesystem::path(dir) / name, std::ios::binary) << input;
}

inline void save_seed(std::string_view ext, const std::vector<std::uint8_t>& bytes) {
    save_seed(ext, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace testing_support
