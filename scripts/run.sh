#!/usr/bin/env bash
# Builds TAVOLINEX, installs it into its program folder and runs it with the given arguments.
# The program folder (default ~/TAVOLINEX, or $TAVOLINEX_PROGRAM_DIR) lies outside the build
# tree: the shop's data folder is created beside the executable, and no rebuild or clean
# touches it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
prefix=$(bash "$root/scripts/install-app.sh")
exec "$prefix/tavolinex" "$@"
