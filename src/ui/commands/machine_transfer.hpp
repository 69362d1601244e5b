#pragma once
// The machine folder (PER_MACCHINA): an accepted quote's designs copied there.

#include "ui/state/app_state.hpp"

namespace tavolinex {

// "Manda a Guidatela": copies the accepted quote's designs and reports in the status line.
void send_open_quote_to_machine(AppState& s);

}  // namespace tavolinex
