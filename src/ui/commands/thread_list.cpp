// The shop's thread list as the state holds it.

#include "ui/commands/thread_list.hpp"

#include <algorithm>
#include <tuple>

#include "storage/thread_list_store.hpp"
#include "threads/needle_threads.hpp"
#include "ui/state/thread_window_state.hpp"

namespace tavolinex {

namespace {

// Refreshing reads the list from the data folder, keeps its problem text and hands the threads to
// the setter, which rebuilds a second, sorted vector of them as Filo. Lookups then binary search
// that vector. Sorting and searching must share this one order on nome, marca and rgb, and both
// vectors must change together, or lookups miss threads that are in the list.
bool filo_before(const Filo& a, const Filo& b) {
    return std::tie(a.nome, a.marca, a.rgb) < std::tie(b.nome, b.marca, b.rgb);
}

}  // namespace

void set_thread_list(AppState& s, std::vector<ShopThread> threads) {
    ThreadListState& l = s.thread_list;
    l.threads = std::move(threads);
    l.as_lines_keep_them.clear();
    l.as_lines_keep_them.reserve(l.threads.size());
    for (const ShopThread& t : l.threads) l.as_lines_keep_them.push_back(to_filo(t));
    std::sort(l.as_lines_keep_them.begin(), l.as_lines_keep_them.end(), filo_before);
}

void refresh_thread_list(AppState& s) {
    ThreadListFile read = read_thread_list(s.store.data_folder);
    s.thread_list.problem = std::move(read.problem);
    set_thread_list(s, std::move(read.threads));
}

bool in_thread_list(const AppState& s, const Filo& f) {
    const auto& sorted = s.thread_list.as_lines_keep_them;
    return is_known(f) && std::binary_search(sorted.begin(), sorted.end(), f, filo_before);
}

}  // namespace tavolinex
