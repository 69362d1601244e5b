#pragma once
// The shop's thread list in the data folder, "fili.json". The computers of a shop share the
// folder, so threads are only ever added: each addition reads the file again under the lock
// "fili.lock" and writes it with the new threads, so that no computer's threads are lost.

#include <cstddef>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "storage/safe_write.hpp"
#include "threads/thread_list.hpp"

namespace tavolinex {

inline constexpr const char* kThreadListFile = "fili.json";

std::filesystem::path thread_list_file(const std::filesystem::path& data_folder);

// The list as the file holds it. A missing file is an empty list; an unreadable or damaged one
// an empty list with the reason (shown where the list is used).
struct ThreadListFile {
    std::vector<ShopThread> threads;
    std::string problem;
};
ThreadListFile read_thread_list(const std::filesystem::path& data_folder);

// Adds `threads` to the file as it is now (one already there, by brand and code, takes the new
// colour and name). A damaged file (no thread list, or past its size limit) is first moved
// aside as "fili_danneggiato.json", or "fili_danneggiato_2.json" when that is taken (the note
// says so); one that cannot be read is left alone and the addition fails. On success the list
// as written; else "non riesco a salvare {} ({})".
struct ThreadListAddition {
    std::vector<ShopThread> threads;
    std::size_t added = 0;
    std::size_t replaced = 0;
    std::string note;
};
[[nodiscard]] std::expected<ThreadListAddition, std::string> add_to_thread_list(
    const std::filesystem::path& data_folder, std::span<const ShopThread> threads, storage::LockTimes times = {});

}  // namespace tavolinex
