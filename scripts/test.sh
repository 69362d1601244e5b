#!/usr/bin/env bash
# Builds and runs every test: once under AddressSanitizer + UndefinedBehaviorSanitizer
# (core tests and the fuzz corpus replays), the design browser's worker tests under
# ThreadSanitizer, then the normal build with everything.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# The rules of the house first: a broken one fails the run before anything is built.
bash "$root/scripts/check_house.sh"
bash "$root/scripts/setup.sh"
jobs=$(nproc)
# The compiler cache (ccache, in the user's home) is keyed on paths relative to the checkout, so a
# fresh clone in another folder reuses the objects of an earlier run.
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1

cmake -S "$root" -B "$root/build/asan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTAVOLINEX_SANITIZE=ON -DTAVOLINEX_BENCH=OFF >/dev/null
cmake --build "$root/build/asan" -j "$jobs"
(cd "$root/build/asan" && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --output-on-failure -j "$jobs" -LE window)

# ThreadSanitizer: the code that runs on a second thread: the design browser's thumbnail
# worker and its channel, the waiters of programs started for the user, the recovery file's
# writer, two writers of the production file at once, two savers of one quote, and the window's
# listener for second starts (but for the test that forks another user's process).
cmake -S "$root" -B "$root/build/tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTAVOLINEX_TSAN=ON -DTAVOLINEX_GUI=OFF -DTAVOLINEX_BENCH=OFF >/dev/null
cmake --build "$root/build/tsan" -j "$jobs" --target tavolinex_tests
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
  "$root/build/tsan/tests/tavolinex_tests" --gtest_filter='Sfoglia*:AppStateTest.OpenWithDesktop*:SafekeepingTest.*:ProductionStore.TwoComputersWritingAtTheSameTimeLoseNoChange:SharedQuotes.TwoComputers*:ThreadListStore.TwoComputers*:SendMemory.TwoComputers*:PdfWriter.CompressedPages*:ApprovalSheet.TwoHundredThousand*:SendByEmail*:Printing*:SingleInstance.*:Handover.*-SingleInstance.AnotherUsers*'

cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build/release" -j "$jobs"
cd "$root/build/release"
ctest --output-on-failure -j "$jobs"
