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
corpus="$here/corpus/$target"
# New inputs go to a folder of their own; the saved corpus is only read. A crash ends the run
# (the input is kept in fuzz/crashes/TARGET), and what was found until then is still merged.
work=$(mktemp -d)
status=0
"$build/fuzz/fuzz_$target" -max_total_time="$seconds" -max_len="$max_len" -timeout=10 -rss_limit_mb=2048 \
  -artifact_prefix="$here/crashes/$target/" -print_final_stats=1 "$work" "$corpus" || status=$?
# Keep the corpus lean: of what this run found, the fewest inputs that reach the code the saved
# corpus does not reach (edges, not hit counts) are added to it, cut at FUZZ_KEEP_LEN bytes
# (64 kB); nothing saved is removed, so a run adds a few files, not thousands. Long inputs stay
# in the corpus as the seed-* files (fuzz/make_json_seeds.py writes the JSON readers' ones).
if "$build/fuzz/fuzz_$target" -set_cover_merge=1 -use_counters=0 -max_len="${FUZZ_KEEP_LEN:-65536}" "$corpus" "$work" \
  >"$work.merge.log" 2>&1; then
  grep -E '^MERGE-OUTER: [0-9]+ new files' "$work.merge.log" || true
  rm -rf "$work" "$work.merge.log"
  exit "$status"
else
  echo "run.sh: the merge failed ($work.merge.log); this run's inputs are in $work" >&2
  exit 1
fi
