#pragma once
// The shop's thread list (fili.json) as the state holds it: read from the data folder, and
// kept with its threads as line threads, sorted for looking up.

#include <vector>

#include "threads/thread_list.hpp"
#include "ui/state/app_state.hpp"

namespace tavolinex {

// fili.json read again; a problem with it is kept for the "Fili..." window to say.
void refresh_thread_list(AppState& s);
// The list the state holds becomes `threads`.
void set_thread_list(AppState& s, std::vector<ShopThread> threads);

// Whether a line's thread is one of the shop's list.
bool in_thread_list(const AppState& s, const Filo& f);

}  // namespace tavolinex
