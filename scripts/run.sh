#!/usr/bin/env bash
# The main job: installs what is missing, builds a plain Release build in
# build/release, starts the simulated network of sim/ on loopback, adds its
# switch, its hubs and some stations to the device database and starts
# korvel on it (the switch view); then defines a data
# collection on the switch (the octets of ports 1 to 4 in table groups 1 and
# 2, their status in no group), runs the collector (`trawl collect`) in the
# background and starts reports on the collection. The collector and the
# network are stopped afterwards, also when something fails.
#
# With a display (DISPLAY or WAYLAND_DISPLAY) each program stays on screen
# until it is closed. Without one they run offscreen: after
# CORVAN_SCREENSHOT_AFTER seconds (default 8) the Qt host writes the main
# window's PNG to CORVAN_SCREENSHOT (default build/release/korvel.png) for
# korvel and to reports.png beside it for reports, and closes it; message
# boxes take their default button and print their text on standard error.
# CORVAN_RUN_BUILD names an existing build directory to build in instead
# (CI uses its optimised build).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
port=${CORVAN_SIM_PORT:-16100}
switch=127.0.0.11

bash "$top/scripts/deps.sh"
if [[ -n ${CORVAN_RUN_BUILD:-} ]]; then
  build=$CORVAN_RUN_BUILD
else
  build="$top/build/release"
  cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCORVAN_SANITIZE=OFF -DCORVAN_TESTS=OFF
fi
cmake --build "$build" -j "$(nproc)" --target korvel plenor reports trawl
simrun="$build/simnet"

# A fresh suite directory with the shipped settings and the simulated
# network's agent port; the switch in the device database (its communities
# on standard input, never on a command line).
suite="$build/suite"
rm -rf "$suite" && mkdir -p "$suite"
cp "$top/etc/"*.ini "$top/etc/"*.tpl "$suite/"
printf '[Velquist]\nProtocols=IP\nStacks=WINSOCK\nAgentPort=%s\n' "$port" > "$suite/corvan.ini"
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

# korvel reads a switch's value right behind its letters: -n<address>.
if [[ -z ${CORVAN_SCREENSHOT:-} && ( -n ${DISPLAY:-} || -n ${WAYLAND_DISPLAY:-} ) ]]; then
  "$build/korvel/korvel" "-n$switch"
else
  png=${CORVAN_SCREENSHOT:-$build/korvel.png}
  rm -f "$png"
  QT_QPA_PLATFORM=offscreen CORVAN_SCREENSHOT="$png" CORVAN_SCREENSHOT_AFTER=${CORVAN_SCREENSHOT_AFTER:-8} \
    "$build/korvel/korvel" "-n$switch"
  if [[ ! -s $png ]]; then
    echo "run.sh: korvel wrote no screenshot ($png)" >&2
    exit 1
  fi
  echo "korvel's main window: $png"
fi

# reports on a collection of the switch, sampled each second by the
# collector in the background.
id=$("$build/tools/trawl" define "$switch" --name "sw24-lab ports" --interval 1 \
  "Port 1 In=ifInOctets.1@1" "Port 2 In=ifInOctets.2@1" "Port 3 In=ifInOctets.3@2" "Port 4 In=ifInOctets.4@2" \
  "Port 1 Status=ifOperStatus.1" "Port 2 Status=ifOperStatus.2" "Port 3 Status=ifOperStatus.3" \
  "Port 4 Status=ifOperStatus.4")
"$build/tools/trawl" collect &
collector=$!
sleep 3  # a few samples before the table is made
if [[ -z ${CORVAN_SCREENSHOT:-} && ( -n ${DISPLAY:-} || -n ${WAYLAND_DISPLAY:-} ) ]]; then
  "$build/reports/reports" "D$id"
else
  shot="$(dirname "${CORVAN_SCREENSHOT:-$build/korvel.png}")/reports.png"
  rm -f "$shot"
  QT_QPA_PLATFORM=offscreen CORVAN_SCREENSHOT="$shot" CORVAN_SCREENSHOT_AFTER=${CORVAN_SCREENSHOT_AFTER:-8} \
    "$build/reports/reports" "D$id"
  if [[ ! -s $shot ]]; then
    echo "run.sh: reports wrote no screenshot ($shot)" >&2
    exit 1
  fi
  echo "reports' main window: $shot"
fi
