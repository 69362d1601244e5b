#pragma once
// One decoding function per machine format. Each takes the whole file's bytes and feeds a
// DesignBuilder; none reads companion files. Only read_design's dispatch calls them.

#include <cstdint>
#include <string>
#include <string_view>

#include "designs/ricamo.hpp"

namespace tavolinex {

// Tajima three-byte records behind a fixed header (DST 512, EXY 256, TAP 0).
DesignResult read_tajima(Bytes data, std::uint64_t header_size, std::string_view label);

// Brother family.
DesignResult read_pes(Bytes data);
DesignResult read_pec(Bytes data);
DesignResult read_phb(Bytes data);
DesignResult read_phc(Bytes data);
DesignResult decode_pec_stitches(Bytes data, std::uint64_t start, std::string_view label);

// Two-byte records with an escape byte.
DesignResult read_jef(Bytes data);
DesignResult read_jpx(Bytes data);
DesignResult read_sew(Bytes data);
DesignResult read_exp(Bytes data);
DesignResult read_emd(Bytes data);
DesignResult read_bro(Bytes data);

// Control-byte records.
DesignResult read_dsb(Bytes data);
DesignResult read_dsz(Bytes data);
DesignResult read_fxy(Bytes data);
DesignResult read_gt(Bytes data);
DesignResult read_u01(Bytes data);
DesignResult read_dat(Bytes data);
DesignResult read_10o(Bytes data);
DesignResult read_inb(Bytes data);
DesignResult read_ksm(Bytes data);
DesignResult read_100(Bytes data);

// Compressed and block-structured stitch streams.
DesignResult read_hus(Bytes data);
DesignResult read_vp3(Bytes data);
DesignResult read_shv(Bytes data);

// Other machine formats. PCS, PCD and PCQ share one reader labelled by the extension.
DesignResult read_pcs(Bytes data, std::string_view label);
DesignResult read_max(Bytes data);
DesignResult read_mit(Bytes data);
DesignResult read_new(Bytes data);
DesignResult read_stc(Bytes data);
DesignResult read_tbf(Bytes data);
DesignResult read_xxx(Bytes data);
DesignResult read_zxy(Bytes data);
DesignResult read_zhs(Bytes data);

// The common error of readers whose header points beyond the file.
std::string incomplete_file_error(std::string_view label);

}  // namespace tavolinex
