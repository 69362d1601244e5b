// Readers still to come; they report an interim error until written.

#include "designs/readers.hpp"

namespace tavolinex {

// Every call here ends in an error result whose text names the format, whatever the bytes hold, so
// callers must take the failure branch and show or pass on the message.
DesignResult read_max(Bytes) { return std::unexpected(std::string("lettura dei file MAX non ancora disponibile")); }
DesignResult read_mit(Bytes) { return std::unexpected(std::string("lettura dei file MIT non ancora disponibile")); }
DesignResult read_new(Bytes) { return std::unexpected(std::string("lettura dei file NEW non ancora disponibile")); }
DesignResult read_stc(Bytes) { return std::unexpected(std::string("lettura dei file STC non ancora disponibile")); }
DesignResult read_tbf(Bytes) { return std::unexpected(std::string("lettura dei file TBF non ancora disponibile")); }
DesignResult read_xxx(Bytes) { return std::unexpected(std::string("lettura dei file XXX non ancora disponibile")); }
DesignResult read_zxy(Bytes) { return std::unexpected(std::string("lettura dei file ZXY non ancora disponibile")); }
DesignResult read_zhs(Bytes) { return std::unexpected(std::string("lettura dei file ZHS non ancora disponibile")); }
// The label goes into the message, so "PCD" gives "lettura dei file PCD non ancora disponibile".
// It is turned into a std::string first because a literal and a string_view cannot be joined with
// +.
DesignResult read_pcs(Bytes, std::string_view label) { return std::unexpected("lettura dei file " + std::string(label) + " non ancora disponibile"); }

}  // namespace tavolinex
