#pragma once
// The state a window starts with: made from the loaded data store.

#include <filesystem>

#include "ui/state/app_state.hpp"

namespace tavolinex {

// Whether this window keeps its unsaved work in the recovery file of the computer and user:
// not while another window of the same user and data folder runs, whose file it is.
enum class RecoveryUse { On, Off };

// Creating the state from the loaded data store: starts a new quote, picks the browser's start
// folder and prepares the exchange tree when it is on.
AppState create_app_state(
    DataStore store, ClockFn clock = [] { return Clock::now(); }, RecoveryUse recovery = RecoveryUse::On);

}  // namespace tavolinex
