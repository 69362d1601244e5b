#!/usr/bin/env bash
# Builds TAVOLINEX and installs it into its program folder (default ~/TAVOLINEX, or
# $TAVOLINEX_PROGRAM_DIR); prints the folder. The program folder lies outside the build tree:
# the shop's data folder is created beside the executable, and no rebuild or clean touches it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh" >&2
prefix=${TAVOLINEX_PROGRAM_DIR:-$HOME/TAVOLINEX}
cmake -S "$root" -B "$root/build/app" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DTAVOLINEX_TESTS=OFF -DTAVOLINEX_BENCH=OFF >/dev/null
cmake --build "$root/build/app" -j "$(nproc)" >&2
cmake --install "$root/build/app" --prefix "$prefix" >/dev/null
echo "$prefix"
