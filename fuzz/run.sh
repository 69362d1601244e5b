#!/usr/bin/env bash
# Runs a fuzz target for a given time under ASan + UBSan (clang-19 + libFuzzer).
# Usage: fuzz/run.sh TARGET SECONDS   (TARGET: designs, colour_sheet, ... as in fuzz/CMakeLists.txt)
# New interesting inputs are added to fuzz/corpus/TARGET; crashes land in fuzz/crashes/TARGET.
# Inputs grow up to FUZZ_MAX_LEN bytes (512 kB): damage that only long input shows, such as
# nesting tens of thousands of levels deep, needs hundreds of kilobytes.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
target=${1:-}
seconds=${2:-600}
max_len=${FUZZ_MAX_LEN:-524288}
build=${FUZZ_BUILD_DIR:-$root/build/fuzz}
# Several targets at once share one build: build it first (FUZZ_BUILD=all builds every
# target and stops), then run each with FUZZ_BUILD=no, so that no two runs configure it at once.
if [ "${FUZZ_BUILD:-yes}" != no ]; then
  bash "$root/scripts/setup.sh"
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++-19 -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTAVOLINEX_FUZZ=ON -DTAVOLINEX_GUI=OFF -DTAVOLINEX_TESTS=OFF -DTAVOLINEX_BENCH=OFF >/dev/null
  if [ "${FUZZ_BUILD:-yes}" = all ]; then
    cmake --build "$build" -j 8
    exit 0
  fi
  cmake --build "$build" -j 8 --target "fuzz_${target:?target}"
fi
: "${target:?target}"
mkdir -p "$here/corpus/$target" "$here/crashes/$target"
work=$(mktemp -d)
cp -r "$here/corpus/$target/." "$work/" 2>/dev/null || true
"$build/fuzz/fuzz_$target" -max_total_time="$seconds" -max_len="$max_len" -timeout=10 -rss_limit_mb=2048 \
  -artifact_prefix="$here/crashes/$target/" -print_final_stats=1 "$work" "$here/corpus/$target"
# Keep the corpus small: merge what was found into a minimal set. The seed-* files that
# the tests wrote stay as they are, so they keep their readable names. The saved corpus is
# replaced only after a merge that succeeded: the merged set is copied in first, and only
# then are the files it left out removed.
corpus="$here/corpus/$target"
min=$(mktemp -d)
if "$build/fuzz/fuzz_$target" -merge=1 -max_len="$max_len" "$min" "$corpus" "$work" >/dev/null 2>&1 &&
  [ -n "$(ls -A "$min")" ]; then
  for f in "$min"/*; do
    [ -e "$corpus/$(basename "$f")" ] || cp -- "$f" "$corpus/"
  done
  for f in "$corpus"/*; do
    name=$(basename "$f")
    [[ $name == seed-* || -e "$min/$name" ]] || rm -f -- "$f"
  done
  rm -rf "$work"
else
  echo "run.sh: the merge failed; $corpus is kept as it was, this run's inputs are in $work" >&2
  rm -rf "$min"
  exit 1
fi
rm -rf "$min"
