#!/usr/bin/env bash
# Runs a Windows program of ours under Wine:
#   wine-run.sh [--arch i686|x86_64] --prefix DIR program [args]
# ctest uses it as the emulator of the cross builds. A window test
# (ZINTU_WINDOW_TEST set) runs in a window slot of its own: see
# zintu_window_slots in tools/wine-env.sh.
set -u
if [ "${1:-}" = "--arch" ]; then export ZINTU_RUN_ARCH=$2; shift 2; fi
if [ "${1:-}" = "--prefix" ]; then export ZINTU_WINEPREFIX=$2; shift 2; fi
. "$(dirname "$0")/wine-env.sh"
zintu_wine_prefix || exit 1

own_xvfb=
if [ -n "${ZINTU_WINDOW_TEST:-}" ]; then
  # Take the first free slot and keep it (descriptor 8, which no child
  # inherits) until this script ends. Never the caller's display: two
  # tests on one display would fight over its focus.
  slots=$(zintu_window_slots)
  slot=
  while [ -z "$slot" ]; do
    for ((k = 0; k < slots; k++)); do
      exec 8>"$ZINTU_WINEPREFIX-window$k.use"
      if flock -n 8; then slot=$k; break; fi
    done
    [ -n "$slot" ] || sleep 0.2
  done
  zintu_window_prefix "$slot" || { echo "wine-run.sh: could not copy the Wine prefix for window slot $slot" >&2; exit 1; }
  pool=(${ZINTU_DISPLAY_POOL:-})
  if [ ${#pool[@]} -gt 0 ]; then
    export DISPLAY=${pool[$slot]}
  else
    unset DISPLAY
  fi
fi
if [ -z "${DISPLAY:-}" ]; then
  zintu_start_xvfb
  own_xvfb=$zintu_xvfb_pid
  export DISPLAY=$zintu_xvfb_display
fi
run=("$zintu_wine_loader" "$@")
# Output goes to a file (below), so a program that ctest kills at its time
# limit would show nothing; it is ended a little earlier here instead, and
# what it printed says which test hung.
limit=${ZINTU_TEST_TIMEOUT:-0}
if [ "$limit" -gt 30 ]; then run=(timeout -k 5 $((limit - 15)) "${run[@]}"); fi

# Wine's own service processes (started on demand, kept by the persistent
# wineserver) inherit the output; were it ctest's pipe, ctest would wait for
# them. So the output goes through a file.
out=$(mktemp)
finish() {
  rm -f "$out"
  if [ -n "$own_xvfb" ]; then
    # The display goes with this run, so the wineserver that drew on it
    # goes too (a window slot's own; the shared one lingers as it always did).
    [ -z "${ZINTU_WINDOW_TEST:-}" ] || wineserver -k 2>/dev/null
    kill "$own_xvfb" 2>/dev/null
  fi
}
trap finish EXIT
"${run[@]}" >"$out" 2>&1 8>&-
rc=$?
cat "$out"
if [ $rc -eq 124 ] || [ $rc -eq 137 ]; then
  echo "wine-run.sh: the program ran past $((limit - 15)) s and was ended"
  exit $rc
fi

# Under heavy load Wine itself now and then crashes a process as it exits,
# after every test in it has passed, or as it starts, before the program's
# first line (its output empty, no test begun). Only those cases get a second
# run: the summary says all passed and none failed, or the program printed
# nothing of its own (at most the test framework's banner and Wine's own
# messages). A failed assertion, a crash inside a test, or a program that
# printed its own lines and then ended non-zero (as the script programs do
# on purpose) fails at once.
again=
own_lines() {
  grep -Ev '^$|^\[(==========|----------)\]|^Note: |^wine: |^[0-9a-f]+:(fixme|err|warn|trace):' "$out"
}
if [ $rc -ne 0 ] && grep -q '^\[  PASSED  \]' "$out" && ! grep -q '^\[  FAILED  \]' "$out"; then
  again="every test passed but the program ended with code $rc"
elif [ $rc -ne 0 ] && ! own_lines >/dev/null; then
  again="the program ended with code $rc before its first test began"
fi
if [ -n "$again" ]; then
  echo "wine-run.sh: $again; running it once more"
  "${run[@]}" >"$out" 2>&1 8>&-
  rc=$?
  cat "$out"
fi
exit $rc
