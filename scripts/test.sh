#!/usr/bin/env bash
# Builds and runs every test: once under AddressSanitizer + UndefinedBehaviorSanitizer
# (core tests and the fuzz corpus replays), then the normal build with everything.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
jobs=$(nproc)

cmake -S "$root" -B "$root/build/asan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTAVOLINEX_SANITIZE=ON -DTAVOLINEX_BENCH=OFF >/dev/null
cmake --build "$root/build/asan" -j "$jobs"
(cd "$root/build/asan" && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --output-on-failure -j "$jobs" -LE window)

cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build/release" -j "$jobs"
cd "$root/build/release"
ctest --output-on-failure -j "$jobs"
