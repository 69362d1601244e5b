#pragma once
// The shop's thread list as the window knows it, and the "Fili..." window's working state:
// the needles of one line being given their threads, a thread being typed, a CSV being read.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "designs/ricamo.hpp"
#include "threads/thread_list.hpp"

namespace tavolinex {

struct ThreadListState {
    std::vector<ShopThread> threads;  // fili.json as last read or written
    std::string problem;              // why it could not be read, when it could not
    // The same threads as lines keep them, sorted, to tell a listed thread at a glance.
    std::vector<Filo> as_lines_keep_them;
};

// A CSV file of threads read and shown before anything is added.
struct ThreadCsvImport {
    std::string path;
    std::optional<ThreadCsv> read;  // the file's rows, once read
    std::string message;           // why the file could not be read, or what was added
    bool message_is_error = false;
};

struct ThreadWindow {
    std::size_t line = 0;
    std::uint64_t quote_generation = 0;  // the quote the line belongs to
    std::string file;                   // the line's design when the window opened
    std::vector<Filo> threads;          // one per needle, as the window will give them
    std::vector<Filo> at_start;         // the same when the window opened
    std::size_t needle = 0;             // the needle being given a thread
    std::string search;                 // filters the shop's list
    // A thread being typed.
    std::string marca, codice, nome, colour;
    std::string message;
    bool message_is_error = false;
    std::optional<ThreadCsvImport> csv;
};

}  // namespace tavolinex
