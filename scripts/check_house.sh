#!/usr/bin/env bash
# The rules of the house (HOUSE.md) on src/: the rule of ranks, nothing directly in src/ui,
# no function over 120 lines. Fails, listing each broken rule, when one is broken.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
exec python3 "$root/scripts/check_house.py" "$root"
