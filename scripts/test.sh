#!/usr/bin/env bash
# CI: installs what the tests need, then builds and tests the project three
# ways, every build with the warnings of our code as errors (CORVAN_WERROR=ON)
# and with the tests:
#   build/asan             AddressSanitizer and UndefinedBehaviorSanitizer:
#                          every test (unit, peer, gui, desktop), then each
#                          test executable once more run whole (label whole),
#                          in the background while the other trees build (the
#                          desktop tests' executables after the builds)
#   build/relwithdebinfo   optimised (some warnings only optimisation finds):
#                          the unit tests, then the main job on it (run.sh),
#                          its screenshots read back
#   build/clang            clang, with the libFuzzer targets: the unit tests,
#                          the fuzz targets among them (CORVAN_FUZZ_TIME
#                          seconds each); CORVAN_SKIP_CLANG=1 leaves it out
# Arguments go to the sanitizer tree's ctest (e.g. -R <regex>).
#
# CORVAN_SIM_PORT, CORVAN_SNMPD_PORT, CORVAN_SNMPTRAPD_PORT and
# CORVAN_XVFB_DISPLAY, when set, give every build tree its peers' ports and
# X display (and run.sh its simulated network's port), so that a second run
# on the same machine does not collide with the first. CORVAN_JOBS limits
# the parallel build and test jobs (all processors by default).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=${CORVAN_JOBS:-$(nproc)}
bash "$top/scripts/deps.sh"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
status=0
# What failed, and what failed once and passed when run again, one line
# each, for the end of the log (a file: a run in the background adds to it).
verdicts=$(mktemp)
whole=
# At the end, also when a step stops the script: the runs in the
# background end first (their fixtures then stop their peers).
trap 'if [[ -n $whole ]]; then wait "$whole" || true; fi; rm -f "$verdicts"' EXIT

settings=(-DCORVAN_WERROR=ON -DCORVAN_BENCH=OFF)
for v in CORVAN_SIM_PORT CORVAN_SNMPD_PORT CORVAN_SNMPTRAPD_PORT CORVAN_XVFB_DISPLAY; do
  if [[ -n ${!v:-} ]]; then settings+=("-D$v=${!v}"); fi
done

# Configures build dir $1 (the rest: its own cmake settings) and builds all
# of it.
build_tree() {
  local dir=$1
  shift
  cmake -S "$top" -B "$dir" -G Ninja "${settings[@]}" "$@"
  cmake --build "$dir" -j "$jobs"
}

# Runs ctest in build dir $1 with the rest as its arguments. A test that fails
# is run once more on its own: tests meet real peers over UDP on a shared
# machine. Both attempts' output stays in the log, and the end of the log
# names every such test; a test that fails again fails the run.
run_tests() {
  local dir=$1 rc=0
  shift
  ctest --test-dir "$dir" --output-on-failure "$@" && return 0
  local list="$dir/Testing/Temporary/LastTestsFailed.log"
  local names
  names=$(cut -d: -f2- "$list" 2>/dev/null | tr '\n' ' ')
  ctest --test-dir "$dir" --output-on-failure --rerun-failed || rc=$?
  if ((rc == 0)); then
    echo "test.sh: failed, then passed when run again: $dir: $names" >>"$verdicts"
  else
    echo "test.sh: FAILED: $dir: $(cut -d: -f2- "$list" 2>/dev/null | tr '\n' ' ')" >>"$verdicts"
  fi
  return "$rc"
}

# The sanitizer tree: every test, one per process. The layers are shared
# libraries here (a static copy in each test executable would take
# gigabytes).
asan="$top/build/asan"
build_tree "$asan" -DCMAKE_BUILD_TYPE=Debug -DCORVAN_SANITIZE=ON -DCORVAN_SHARED_LAYERS=ON -DCORVAN_WHOLE_RUNS=ON
run_tests "$asan" -j "$jobs" -LE whole "$@" || status=$?

# Then every test executable run whole, under its label's fixtures (ctest
# starts them around the runs). The runs of the peer tests go one after
# another on the peers' locks, so they go on in the background while the
# other trees build; their log follows when they have ended. The desktop
# tests' runs come after them, on a machine no longer building: what they
# wait for on the screen is a person's pace, not a loaded machine's.
whole_log="$asan/whole.log"
run_tests "$asan" -j "$jobs" -L whole -E desktop "$@" >"$whole_log" 2>&1 &
whole=$!

optimised="$top/build/relwithdebinfo"
build_tree "$optimised" -DCMAKE_BUILD_TYPE=RelWithDebInfo
run_tests "$optimised" -j "$jobs" -L unit || status=$?

# The clang tree: everything, the tests and the libFuzzer targets of every
# decoder of outside input (tests/fuzz) with them; its unit label holds the
# fuzz targets, each run for a bounded time.
if [[ ${CORVAN_SKIP_CLANG:-0} == 1 ]]; then
  echo "test.sh: the clang build skipped (CORVAN_SKIP_CLANG=1)"
elif ! command -v clang++ >/dev/null 2>&1; then
  echo "test.sh: clang++ not installed; the clang build and the fuzz targets skipped" >&2
  status=1
else
  clang="$top/build/clang"
  build_tree "$clang" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCORVAN_SHARED_LAYERS=ON -DCORVAN_FUZZ=ON
  run_tests "$clang" -j "$jobs" -L unit || status=$?
fi

wait "$whole" || status=1
whole=
cat "$whole_log"
run_tests "$asan" -j "$jobs" -L whole -R desktop "$@" || status=$?

# The main job without a display, on the optimised build (once the whole
# runs, whose simulated network has its port, have ended): korvel, drelmax
# and reports on the simulated network, offscreen, must leave their
# screenshots, and each must show what its main window is for (read back
# from the picture).
CORVAN_RUN_BUILD="$optimised" CORVAN_SCREENSHOT="$optimised/korvel.png" bash "$top/scripts/run.sh" || {
  status=1
  echo "test.sh: FAILED: the main job (scripts/run.sh)" >>"$verdicts"
}
shot() {
  bash "$top/scripts/checkshot.sh" "$optimised/$1" "${@:2}" && return 0
  status=1
  echo "test.sh: FAILED: the main job's $1 does not show ${*:2}" >>"$verdicts"
}
# (Offscreen a picture has no window manager's caption: the panes' titles say what it is.)
shot korvel.png "Utilization Graph" "Switch Port Statistics - sw24-lab" "hub21"
shot drelmax.png "Security Configuration" "Node Access List"
shot reports.png "Statistics - 127.0.0.11 (sw24-lab)" "TimeStamp" "Port 1 In (Acc)"

# The verdicts last, on standard output, where the end of a CI log shows them.
cat "$verdicts"
echo "test.sh: exit status $status"
exit "$status"
