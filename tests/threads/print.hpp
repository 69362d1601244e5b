#pragma once
// The shop's threads printed readably when a test fails (every test that compares them
// includes this, so that all print them alike).

#include <ostream>

#include "threads/thread_list.hpp"

namespace tavolinex {

inline void PrintTo(const ShopThread& t, std::ostream* os) {
    *os << '{' << t.marca << " | " << t.codice << " | " << t.nome << " | " << int(t.rgb[0]) << ',' << int(t.rgb[1])
        << ',' << int(t.rgb[2]) << '}';
}

}  // namespace tavolinex
