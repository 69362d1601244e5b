#!/usr/bin/env python3
"""Generates src/util/unicase_tables.cpp, the case mapping tables behind to_lower/to_upper.

The mappings come from the interpreter's own str.lower()/str.upper(), which implement the
full (multi-character) Unicode case mappings. The Cased and Case_Ignorable classes needed by
the final-sigma rule are not exposed by Python, so they are read back by probing how
str.lower() treats U+03A3 next to each character: Python applies the same Final_Sigma
context as the C++ side.

Run from anywhere:  python3 scripts/gen_unicase.py
The output is committed; rerun only to move to a newer Unicode version.
"""

import pathlib
import sys
import unicodedata

OUT = pathlib.Path(__file__).resolve().parent.parent / "src" / "util" / "unicase_tables.cpp"
MAX_CP = 0x110000
SIGMA = "\u03a3"
FINAL = "\u03c2"


def scalar_values():
    for cp in range(MAX_CP):
        if not 0xD800 <= cp <= 0xDFFF:
            yield cp


def split_mappings(fn):
    """Returns ({cp: single mapped cp}, {cp: tuple of cps}) for code points that change."""
    single, multi = {}, {}
    for cp in scalar_values():
        # The lone capital sigma has no final-sigma context, so this is its plain mapping.
        mapped = fn(chr(cp))
        if mapped == chr(cp):
            continue
        if len(mapped) == 1:
            single[cp] = ord(mapped)
        else:
            multi[cp] = tuple(ord(ch) for ch in mapped)
    return single, multi


def delta_ranges(single):
    """Packs {cp: mapped} into (first, last, delta, stride) runs.

    Stride 2 covers the alternating upper/lower pairs of Latin Extended, Cyrillic and so on.
    A run only grows over consecutive entries of the sorted key list, so runs never overlap
    and a binary search on `first` finds the only candidate.
    """
    runs = []
    for cp in sorted(single):
        delta = single[cp] - cp
        if runs:
            first, last, d, stride = runs[-1]
            if d == delta:
                if stride == 0 and cp - last in (1, 2):
                    runs[-1] = (first, cp, d, cp - last)
                    continue
                if stride and cp - last == stride:
                    runs[-1] = (first, cp, d, stride)
                    continue
        runs.append((cp, cp, delta, 0))
    return [(f, l, d, s or 1) for f, l, d, s in runs]


def cp_ranges(pred):
    ranges = []
    for cp in scalar_values():
        if pred(cp):
            if ranges and ranges[-1][1] == cp - 1:
                ranges[-1][1] = cp
            else:
                ranges.append([cp, cp])
    return ranges


def final_sigma_classes():
    """Probes Python's final-sigma handling.

    "<c>Σ" lowers to ς exactly when c is cased and not case-ignorable; "A<c>Σ" lowers to ς
    when c is case-ignorable (skipped back to the cased A) or cased. Whether a case-ignorable
    character is also cased never matters to the rule, so these two facts are all it needs.
    """
    ignorable, cased = set(), set()
    for cp in scalar_values():
        if cp == 0x3A3:
            cased.add(cp)
            continue
        c = chr(cp)
        cased_not_ign = (c + SIGMA).lower()[-1] == FINAL
        either = ("A" + c + SIGMA).lower()[-1] == FINAL
        if cased_not_ign:
            cased.add(cp)
        elif either:
            ignorable.add(cp)
    # Cross-check the probe against the character properties Python does expose.
    for cp in cased:
        c = chr(cp)
        assert c.islower() or c.isupper() or unicodedata.category(c) == "Lt", hex(cp)
    for cp in ignorable:
        cat = unicodedata.category(chr(cp))
        assert cat in ("Mn", "Me", "Cf", "Lm", "Sk") or cp in WORD_BREAK_MID, hex(cp)
    return ignorable, cased


# Word_Break MidLetter/MidNumLet/Single_Quote members, which are case-ignorable by definition.
WORD_BREAK_MID = {0x27, 0x2E, 0x3A, 0xB7, 0x387, 0x55F, 0x5F4, 0x2018, 0x2019, 0x2024,
                  0x2027, 0xFE13, 0xFE52, 0xFE55, 0xFF07, 0xFF0E, 0xFF1A}


def emit_case_table(out, name, single, multi):
    runs = delta_ranges(single)
    out.append(f"constexpr CaseRange k{name}Ranges[] = {{")
    for first, last, delta, stride in runs:
        out.append(f"    {{0x{first:04X}, 0x{last:04X}, {delta}, {stride}}},")
    out.append("};")
    out.append(f"constexpr CaseSpecial k{name}Specials[] = {{")
    for cp in sorted(multi):
        to = list(multi[cp]) + [0] * (3 - len(multi[cp]))
        out.append(f"    {{0x{cp:04X}, {{" + ", ".join(f"0x{t:04X}" for t in to) + "}},")
    out.append("};")
    out.append("")


def emit_cp_ranges(out, name, ranges):
    out.append(f"constexpr CodePointRange k{name}[] = {{")
    for first, last in ranges:
        out.append(f"    {{0x{first:04X}, 0x{last:04X}}},")
    out.append("};")
    out.append("")


def main():
    lower_single, lower_multi = split_mappings(str.lower)
    upper_single, upper_multi = split_mappings(str.upper)
    assert all(len(v) <= 3 for v in list(lower_multi.values()) + list(upper_multi.values()))
    ignorable, cased = final_sigma_classes()

    out = [
        "// Generated by scripts/gen_unicase.py from Python "
        f"{sys.version_info.major}.{sys.version_info.minor} "
        f"(Unicode {unicodedata.unidata_version}). Do not edit by hand.",
        "",
        '#include "util/unicase_tables.hpp"',
        "",
        "namespace tavolinex::unicase {",
        "",
        "namespace {",
        "",
    ]
    emit_case_table(out, "Lower", lower_single, lower_multi)
    emit_case_table(out, "Upper", upper_single, upper_multi)
    emit_cp_ranges(out, "CaseIgnorableData", cp_ranges(lambda cp: cp in ignorable))
    emit_cp_ranges(out, "CasedData", cp_ranges(lambda cp: cp in cased))
    out += [
        "}  // namespace",
        "",
        "constinit const CaseTable lower_table{kLowerRanges, kLowerSpecials};",
        "constinit const CaseTable upper_table{kUpperRanges, kUpperSpecials};",
        "constinit const std::span<const CodePointRange> case_ignorable{kCaseIgnorableData};",
        "constinit const std::span<const CodePointRange> cased{kCasedData};",
        "",
        "}  // namespace tavolinex::unicase",
        "",
    ]
    OUT.write_text("\n".join(out))
    print(f"wrote {OUT}")


if __name__ == "__main__":
    main()
