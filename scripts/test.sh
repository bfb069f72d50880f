#!/usr/bin/env bash
# Installs what the tests need, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test (unit, peer, gui). Then an
# optimised build (RelWithDebInfo) with the tests, whose unit tests run too:
# some warnings only optimisation finds. Every build here treats the
# warnings of our code as errors (CORVAN_WERROR=ON).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/deps.sh"
build="$top/build/asan"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCORVAN_SANITIZE=ON -DCORVAN_BENCH=OFF \
  -DCORVAN_WERROR=ON
cmake --build "$build" -j "$(nproc)"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
status=0
failed_runs=()  # what failed, for the end of the log
flaky_runs=()   # what failed once and passed when run again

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
    flaky_runs+=("$dir: $names")
  else
    failed_runs+=("$dir: $(cut -d: -f2- "$list" 2>/dev/null | tr '\n' ' ')")
  fi
  return "$rc"
}

run_tests "$build" -j "$(nproc)" "$@" || status=$?

optimised="$top/build/relwithdebinfo"
cmake -S "$top" -B "$optimised" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVAN_BENCH=OFF -DCORVAN_WERROR=ON
cmake --build "$optimised" -j "$(nproc)"
run_tests "$optimised" -j "$(nproc)" -L unit || status=$?

# The main job without a display, on the optimised build: korvel, drelmax and
# reports on the simulated network, offscreen, must leave their screenshots,
# and each must show what its main window is for (read back from the picture).
CORVAN_RUN_BUILD="$optimised" CORVAN_SCREENSHOT="$optimised/korvel.png" bash "$top/scripts/run.sh" || status=$?
shot() { bash "$top/scripts/checkshot.sh" "$optimised/$1" "${@:2}" || status=1; }
shot korvel.png "Lanvigil (Switch View) - sw24-lab" "Switch Port Statistics - sw24-lab" "hub21"
shot drelmax.png "Security Configuration" "Node Access List"
shot reports.png "Statistics - 127.0.0.11 (sw24-lab)" "TimeStamp" "Port 1 In (Acc)"

# The libFuzzer targets of every decoder of outside input (tests/fuzz): a second build with
# clang that builds only them and the layers they link, each run for a bounded time as a unit test.
# CORVAN_SKIP_FUZZ=1 leaves them out.
if [[ ${CORVAN_SKIP_FUZZ:-0} == 1 ]]; then
  echo "test.sh: fuzz targets skipped (CORVAN_SKIP_FUZZ=1)"
elif ! command -v clang++ >/dev/null 2>&1; then
  echo "test.sh: clang++ not installed; fuzz targets skipped"
else
  fuzz="$top/build/fuzz"
  CC=clang CXX=clang++ cmake -S "$top" -B "$fuzz" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCORVAN_FUZZ=ON -DCORVAN_TESTS=OFF -DCORVAN_BENCH=OFF -DCORVAN_WERROR=ON
  cmake --build "$fuzz" --target corvan_fuzzers -j "$(nproc)"
  ctest --test-dir "$fuzz" --output-on-failure -j 2 -L unit || status=$?
fi
for f in "${flaky_runs[@]}"; do echo "test.sh: failed, then passed when run again: $f" >&2; done
for f in "${failed_runs[@]}"; do echo "test.sh: FAILED: $f" >&2; done
exit "$status"
