// Readers still to come; they report an interim error until written.

#include "designs/readers.hpp"

namespace tavolinex {

DesignResult read_vp3(Bytes) { return std::unexpected(std::string("lettura dei file VP3 non ancora disponibile")); }
DesignResult read_shv(Bytes) { return std::unexpected(std::string("lettura dei file SHV non ancora disponibile")); }

}  // namespace tavolinex
