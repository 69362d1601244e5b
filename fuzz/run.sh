#!/usr/bin/env bash
# Runs a fuzz target for a given time under ASan + UBSan (clang-19 + libFuzzer).
# Usage: fuzz/run.sh TARGET SECONDS   (TARGET: designs, colour_sheet, ...)
# New interesting inputs are added to fuzz/corpus/TARGET; crashes land in fuzz/crashes/TARGET.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
target=${1:?target}
seconds=${2:-600}
build=${FUZZ_BUILD_DIR:-$root/build/fuzz}
bash "$root/scripts/setup.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++-19 -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTAVOLINEX_FUZZ=ON -DTAVOLINEX_GUI=OFF -DTAVOLINEX_TESTS=OFF -DTAVOLINEX_BENCH=OFF >/dev/null
cmake --build "$build" --target "fuzz_$target"
mkdir -p "$here/corpus/$target" "$here/crashes/$target"
work=$(mktemp -d)
cp -r "$here/corpus/$target/." "$work/" 2>/dev/null || true
"$build/fuzz/fuzz_$target" -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
  -artifact_prefix="$here/crashes/$target/" -print_final_stats=1 "$work" "$here/corpus/$target"
# Keep the corpus small: merge what was found into a minimal set. The seed-* files that
# the tests wrote stay as they are, so they keep their readable names. The saved corpus is
# replaced only after a merge that succeeded: the merged set is copied in first, and only
# then are the files it left out removed.
corpus="$here/corpus/$target"
min=$(mktemp -d)
if "$build/fuzz/fuzz_$target" -merge=1 "$min" "$corpus" "$work" >/dev/null 2>&1 &&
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
