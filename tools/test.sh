#!/usr/bin/env bash
# Sets everything up and runs every test: the native build under the
# sanitizers, then the Windows build this machine can run under Wine (see
# tools/arch.sh); the other Windows build is compiled too. Ends with
# ctest's summary.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZINTU_BUILD:-$root/build}
jobs=${ZINTU_JOBS:-$(nproc)}
stamp() { date +%s; }
t0=$(stamp)

bash "$root/tools/setup.sh"
. "$root/tools/arch.sh"
t1=$(stamp)

configure_windows() {
  cmake -S "$root" -B "$(zintu_build_dir "$1")" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$(zintu_toolchain "$1")" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2" -DCMAKE_C_FLAGS_RELEASE="-O2" >/dev/null
}
# Each fuzzer runs 20 s on a machine of 8 cores or more; on fewer, less, so
# that the fuzzers (one core each) take about the same wall time everywhere.
# The seed corpus is replayed in full whatever the time.
if [ -z "${ZINTU_FUZZ_SECONDS:-}" ]; then
  export ZINTU_FUZZ_SECONDS=$((jobs >= 8 ? 20 : (jobs * 20 / 8 < 5 ? 5 : jobs * 20 / 8)))
fi
cmake -S "$root" -B "$build/native" -G Ninja -DZINTU_NATIVE=ON \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" >/dev/null
cmake --build "$build/native" -j "$jobs"
run_build=$(zintu_build_dir "$ZINTU_RUN_ARCH")
configure_windows "$ZINTU_RUN_ARCH"
cmake --build "$run_build" -j "$jobs"
# The other architecture's tree, tests included: built, not run, so that a
# fault of one word size (a callback's calling convention, a pointer in a
# 32-bit field) fails here and not first on a machine of the other kind.
other_build=$(zintu_build_dir "$ZINTU_OTHER_ARCH")
configure_windows "$ZINTU_OTHER_ARCH"
cmake --build "$other_build" -j "$jobs"
t2=$(stamp)

status=0
# ctest's lines go to a log as well, for the slowest tests at the end.
log=$(mktemp)
xvfb_pids=()
prefixes=()
cleanup() {
  for prefix in "${prefixes[@]}"; do WINEPREFIX=$prefix wineserver -k 2>/dev/null || true; done
  kill "${xvfb_pids[@]}" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -f "$log"
}
trap cleanup EXIT
echo "== native tests (AddressSanitizer, UndefinedBehaviorSanitizer)"
ctest --test-dir "$build/native" -j "$jobs" --output-on-failure | tee -a "$log" || status=1
t3=$(stamp)

# Displays and wineservers that stay up for the whole run, so a Wine start
# costs a fraction of a second instead of several: one for the tests that
# open no window, and a pool of window slots, one for each test ctest runs
# at a time, each with its own display and its own copy of the prefix (and
# so its own wineserver and focus); tools/wine-run.sh gives a window test a
# free slot for its whole run.
export ZINTU_WINEPREFIX=$run_build/wineprefix
. "$root/tools/wine-env.sh"
zintu_wine_prefix
# Starts a display (zintu_xvfb_display) and the wineserver of WINEPREFIX,
# and Wine's services on them, outside any test.
start_slot() {
  zintu_start_xvfb
  xvfb_pids+=("$zintu_xvfb_pid")
  prefixes+=("$WINEPREFIX")
  wineserver -p
  DISPLAY=$zintu_xvfb_display zintu_wine cmd /c exit >/dev/null 2>&1 &
}
pool=()
for ((k = 0; k < jobs; k++)); do
  zintu_window_prefix "$k"
  start_slot
  pool+=("$zintu_xvfb_display")
done
export WINEPREFIX=$ZINTU_WINEPREFIX
start_slot
export DISPLAY=$zintu_xvfb_display
export ZINTU_DISPLAY_POOL="${pool[*]}"
wait
t4=$(stamp)

echo "== Windows tests under Wine: the $ZINTU_RUN_ARCH build ($ZINTU_ARCH_REASON); the $ZINTU_OTHER_ARCH tree was compiled"
# A program that Wine crashes at exit after all its tests passed gets one
# more run inside tools/wine-run.sh; any failed test fails here at once.
ctest --test-dir "$run_build" -j "$jobs" --output-on-failure | tee -a "$log" || status=1
t5=$(stamp)
echo "slowest tests:"
sed -nE 's/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: ([^ ]+) .* ([0-9]+\.[0-9]+) sec$/\2 \1/p' "$log" |
  sort -rn | head -n 10 | awk '{ printf "  %8.1f s  %s\n", $1, $2 }'
echo "timings: setup $((t1 - t0))s, build $((t2 - t1))s, native tests $((t3 - t2))s, Wine set-up $((t4 - t3))s, Windows tests $((t5 - t4))s ($jobs at a time)"
echo "tested: the $ZINTU_RUN_ARCH Windows build ($ZINTU_ARCH_REASON)"
exit $status
