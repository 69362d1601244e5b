// Readers still to come; they report an interim error until written.

#include "designs/readers.hpp"

namespace tavolinex {

// Each function ignores the bytes it is given and returns the error side of DesignResult, with an
// Italian message naming the format. Their rows in the table of dispatch.cpp let these extensions
// be recognised, so the user sees this message and not the one for an unknown format.
// decode_design returns the error before its stitch check, and read_design then looks for no
// companion files.
DesignResult read_dsb(Bytes) { return std::unexpected(std::string("lettura dei file DSB non ancora disponibile")); }
DesignResult read_dsz(Bytes) { return std::unexpected(std::string("lettura dei file DSZ non ancora disponibile")); }
DesignResult read_fxy(Bytes) { return std::unexpected(std::string("lettura dei file FXY non ancora disponibile")); }
DesignResult read_gt(Bytes) { return std::unexpected(std::string("lettura dei file GT non ancora disponibile")); }
DesignResult read_u01(Bytes) { return std::unexpected(std::string("lettura dei file U01 non ancora disponibile")); }
DesignResult read_dat(Bytes) { return std::unexpected(std::string("lettura dei file DAT non ancora disponibile")); }
DesignResult read_10o(Bytes) { return std::unexpected(std::string("lettura dei file 10O non ancora disponibile")); }
DesignResult read_inb(Bytes) { return std::unexpected(std::string("lettura dei file INB non ancora disponibile")); }
DesignResult read_ksm(Bytes) { return std::unexpected(std::string("lettura dei file KSM non ancora disponibile")); }
DesignResult read_100(Bytes) { return std::unexpected(std::string("lettura dei file 100 non ancora disponibile")); }

}  // namespace tavolinex
