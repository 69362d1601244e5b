// Readers still to come; they report an interim error until written.

#include "designs/readers.hpp"

namespace tavolinex {

DesignResult read_hus(Bytes) { return std::unexpected(std::string("lettura dei file HUS non ancora disponibile")); }

}  // namespace tavolinex
