// Readers still to come; they report an interim error until written.

#include "designs/readers.hpp"

namespace tavolinex {

// Each function here fails at once with an Italian message naming its own format; the Bytes
// parameter stays unnamed because the data is never looked at, so an empty file and a well-formed
// one get the same answer and no design is built.
DesignResult read_jef(Bytes) { return std::unexpected(std::string("lettura dei file JEF non ancora disponibile")); }
DesignResult read_jpx(Bytes) { return std::unexpected(std::string("lettura dei file JPX non ancora disponibile")); }
DesignResult read_sew(Bytes) { return std::unexpected(std::string("lettura dei file SEW non ancora disponibile")); }
DesignResult read_exp(Bytes) { return std::unexpected(std::string("lettura dei file EXP non ancora disponibile")); }
DesignResult read_emd(Bytes) { return std::unexpected(std::string("lettura dei file EMD non ancora disponibile")); }
DesignResult read_bro(Bytes) { return std::unexpected(std::string("lettura dei file BRO non ancora disponibile")); }

}  // namespace tavolinex
