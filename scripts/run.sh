#!/usr/bin/env bash
# The main job: installs what is missing, builds a plain Release build in
# build/release, starts the simulated network of sim/ on loopback, adds its
# switch, its hubs and some stations to the device database and starts
# korvel on the switch (the switch view); then drelmax on the simulated q7
# hub (127.0.0.21); then defines a data collection on the switch (the octets
# of ports 1 to 4 in table groups 1 and 2, their status in no group), runs
# the collector (`trawl collect`) in the background and starts reports on
# the collection. The collector and the network are stopped afterwards, also
# when something fails.
#
# With a display (DISPLAY or WAYLAND_DISPLAY) each program stays on screen
# until it is closed. Without one they run offscreen: after
# CORVAN_SCREENSHOT_AFTER seconds (default 8) the Qt host writes the main
# window's PNG and closes it: korvel's to CORVAN_SCREENSHOT (default
# build/release/korvel.png), drelmax.png and reports.png beside it; message
# boxes take their default button and print their text on standard error.
# A program that leaves no picture, shows another window than its main
# window (a message box, a dialog), ends with another status than 0 or is
# still running two minutes after it was started fails the job.
# CORVAN_RUN_BUILD names an existing build directory to build in instead
# (CI uses its optimised build); CORVAN_SIM_PORT the simulated network's
# port (16100).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
port=${CORVAN_SIM_PORT:-16100}
switch=127.0.0.11
hub=127.0.0.21

bash "$top/scripts/deps.sh"
if [[ -n ${CORVAN_RUN_BUILD:-} ]]; then
  build=$CORVAN_RUN_BUILD
else
  build="$top/build/release"
  cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCORVAN_SANITIZE=OFF -DCORVAN_TESTS=OFF
fi
cmake --build "$build" -j "$(nproc)" --target korvel drelmax plenor reports trawl
# Its run directories, apart from the build's own (build/suite is the
# suite library's).
simrun="$build/mainjob/simnet"

# A fresh suite directory with the shipped settings, corvan.ini's agent port
# the simulated network's; the devices in the device database (their
# communities on standard input, never on a command line).
suite="$build/mainjob/suite"
rm -rf "$suite" && mkdir -p "$suite"
cp "$top/etc/"*.ini "$top/etc/"*.tpl "$suite/"
sed "/^\[Velquist\]/a AgentPort=$port" "$top/etc/corvan.ini" >"$suite/corvan.ini"
export CORVAN_DIR="$suite" CORVAN_MIBS_DIR="$top/mibs"

collector=
cleanup() {
  if [[ -n $collector ]]; then
    kill -TERM "$collector" 2>/dev/null || true
    wait "$collector" 2>/dev/null || true
  fi
  bash "$top/sim/simnet.sh" stop --run "$simrun"
}
trap cleanup EXIT
bash "$top/sim/simnet.sh" start --run "$simrun" --port "$port"
printf 'public\nprivate\n' | "$build/tools/plenor" add "$switch" --name sw24-lab --poll 2
# Its four hub agents and a few stations, so that the switch view names them.
for h in 1 2 3 4; do
  printf 'public\nprivate\n' | "$build/tools/plenor" add "127.0.0.2$h" --name "hub2$h" \
    --mac "02:32:47:03:00:0$h" --type-name Q7HUB
done
for s in 1 2 3; do
  printf 'public\nprivate\n' | "$build/tools/plenor" add "127.0.0.10$s" --name "ws-10$s" \
    --mac "02:32:47:00:00:0$s" --parent ""
done

on_screen=0
[[ -z ${CORVAN_SCREENSHOT:-} && ( -n ${DISPLAY:-} || -n ${WAYLAND_DISPLAY:-} ) ]] && on_screen=1
shots=$(dirname "${CORVAN_SCREENSHOT:-$build/korvel.png}")
mkdir -p "$shots"

# show NAME PNG PROGRAM ARGS...: runs the program on screen until it is
# closed, or offscreen until it has written its picture to PNG.
show() {
  local name=$1 png=$2
  shift 2
  if ((on_screen)); then
    "$@"
    return
  fi
  rm -f "$png"
  local rc=0
  QT_QPA_PLATFORM=offscreen CORVAN_SCREENSHOT="$png" CORVAN_SCREENSHOT_AFTER=${CORVAN_SCREENSHOT_AFTER:-8} \
    timeout 120 "$@" || rc=$?
  if [[ ! -s $png ]]; then
    echo "run.sh: $name wrote no screenshot ($png)" >&2
    exit 1
  fi
  case $rc in
    0) echo "$name's main window: $png" ;;
    2) echo "run.sh: $name showed another window than its main window ($png)" >&2; exit 1 ;;
    124) echo "run.sh: $name did not end within two minutes ($png)" >&2; exit 1 ;;
    *) echo "run.sh: $name ended with status $rc ($png)" >&2; exit 1 ;;
  esac
}

# korvel reads a switch's value right behind its letters: -n<address>.
show korvel "${CORVAN_SCREENSHOT:-$build/korvel.png}" "$build/korvel/korvel" "-n$switch"
show drelmax "$shots/drelmax.png" "$build/drelmax/drelmax" "-n$hub"

# reports on a collection of the switch, sampled each second by the
# collector in the background.
id=$("$build/tools/trawl" define "$switch" --name "sw24-lab ports" --interval 1 \
  "Port 1 In=ifInOctets.1@1" "Port 2 In=ifInOctets.2@1" "Port 3 In=ifInOctets.3@2" "Port 4 In=ifInOctets.4@2" \
  "Port 1 Status=ifOperStatus.1" "Port 2 Status=ifOperStatus.2" "Port 3 Status=ifOperStatus.3" \
  "Port 4 Status=ifOperStatus.4")
"$build/tools/trawl" collect &
collector=$!
sleep 3  # a few samples before the table is made
show reports "$shots/reports.png" "$build/reports/reports" "D$id"
