#pragma once
// One decoding function per machine format. Each takes the whole file's bytes and feeds a
// DesignBuilder; none reads companion files. Only read_design's dispatch calls them, through
// the one table of formats (format_readers).

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "designs/ricamo.hpp"

namespace tavolinex {

// Tajima three-byte records behind a fixed header (DST 512, EXY 256, TAP 0).
[[nodiscard]] DesignResult read_tajima(Bytes data, std::uint64_t header_size, std::string_view label);

// Brother family.
[[nodiscard]] DesignResult read_pes(Bytes data);
[[nodiscard]] DesignResult read_pec(Bytes data);
[[nodiscard]] DesignResult read_phb(Bytes data);
[[nodiscard]] DesignResult read_phc(Bytes data);
[[nodiscard]] DesignResult decode_pec_stitches(Bytes data, std::uint64_t start, std::string_view label);

// Two-byte records with an escape byte.
[[nodiscard]] DesignResult read_jef(Bytes data);
[[nodiscard]] DesignResult read_jpx(Bytes data);
[[nodiscard]] DesignResult read_sew(Bytes data);
[[nodiscard]] DesignResult read_exp(Bytes data);
[[nodiscard]] DesignResult read_emd(Bytes data);
[[nodiscard]] DesignResult read_bro(Bytes data);

// Control-byte records.
[[nodiscard]] DesignResult read_dsb(Bytes data);
[[nodiscard]] DesignResult read_dsz(Bytes data);
[[nodiscard]] DesignResult read_fxy(Bytes data);
[[nodiscard]] DesignResult read_gt(Bytes data);
[[nodiscard]] DesignResult read_u01(Bytes data);
[[nodiscard]] DesignResult read_dat(Bytes data);
[[nodiscard]] DesignResult read_10o(Bytes data);
[[nodiscard]] DesignResult read_inb(Bytes data);
[[nodiscard]] DesignResult read_ksm(Bytes data);
[[nodiscard]] DesignResult read_100(Bytes data);

// Compressed and block-structured stitch streams.
[[nodiscard]] DesignResult read_hus(Bytes data);
[[nodiscard]] DesignResult read_vp3(Bytes data);
[[nodiscard]] DesignResult read_shv(Bytes data);

// Other machine formats. PCS, PCD and PCQ share one reader labelled by the extension.
[[nodiscard]] DesignResult read_pcs(Bytes data, std::string_view label);
[[nodiscard]] DesignResult read_max(Bytes data);
[[nodiscard]] DesignResult read_mit(Bytes data);
[[nodiscard]] DesignResult read_new(Bytes data);
[[nodiscard]] DesignResult read_stc(Bytes data);
[[nodiscard]] DesignResult read_tbf(Bytes data);
[[nodiscard]] DesignResult read_xxx(Bytes data);
[[nodiscard]] DesignResult read_zxy(Bytes data);
[[nodiscard]] DesignResult read_zhs(Bytes data);

// The common error of readers whose header points beyond the file.
// A reader chosen by a key: a file's first bytes (its signature) or its lower-case extension.
struct FormatReader {
    std::string_view key;
    DesignResult (*read)(Bytes data);
};
// Every readable extension with its reader, in the order of SUPPORTED_EXTENSIONS.
std::span<const FormatReader> format_readers();

std::string incomplete_file_error(std::string_view label);

}  // namespace tavolinex
