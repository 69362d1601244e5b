#!/usr/bin/env bash
# The CPU an idle window costs: installs the built program into a temporary program folder,
# starts it in a virtual display (Xvfb), lets it settle for 5 seconds, then reads the CPU time
# of the process (user + system, all threads, from /proc/PID/stat) over 30 idle seconds.
#
#   bash bench/idle_cpu.sh [FILE...]      files are handed to the program like dropped files
#
# The build folder is $TAVOLINEX_BUILD (default build/release); it must hold a built program.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TAVOLINEX_BUILD:-$root/build/release}
settle=5
measure=30

tmp=$(mktemp -d /tmp/tavolinex-idle-XXXXXX)
xvfb_pid=""
prog_pid=""
cleanup() {
  set +e
  for pid in $prog_pid $xvfb_pid; do
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  rm -rf "$tmp"
}
trap cleanup EXIT

cmake --install "$build" --prefix "$tmp/prog" >/dev/null
mkdir -p "$tmp/home"

# Xvfb picks a free display number and writes it on descriptor 3.
exec 3>"$tmp/display"
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp >"$tmp/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 100); do
  [ -s "$tmp/display" ] && break
  sleep 0.1
done
display=":$(head -n1 "$tmp/display")"
[ "$display" != ":" ] || { echo "Xvfb did not start" >&2; cat "$tmp/xvfb.log" >&2; exit 1; }

(cd "$tmp" && exec env -u WAYLAND_DISPLAY HOME="$tmp/home" DISPLAY="$display" "$tmp/prog/tavolinex" "$@") \
  >"$tmp/program.log" 2>&1 &
prog_pid=$!

# utime + stime in clock ticks: fields 14 and 15, counted after the name in parentheses.
ticks() {
  local rest
  rest=$(sed 's/.*) //' "/proc/$prog_pid/stat")
  awk '{print $12 + $13}' <<<"$rest"
}

sleep "$settle"
kill -0 "$prog_pid" 2>/dev/null || { echo "the program ended early:" >&2; cat "$tmp/program.log" >&2; exit 1; }
before=$(ticks)
sleep "$measure"
kill -0 "$prog_pid" 2>/dev/null || { echo "the program ended early:" >&2; cat "$tmp/program.log" >&2; exit 1; }
after=$(ticks)
hz=$(getconf CLK_TCK)
awk -v t=$((after - before)) -v hz="$hz" -v s="$measure" \
  'BEGIN { printf "idle window: %.2f s of CPU over %d s (%.2f%%)\n", t / hz, s, 100 * t / hz / s }'
