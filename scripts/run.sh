#!/usr/bin/env bash
# The main job: installs what is missing, builds a plain Release build in
# build/release, starts the simulated network of sim/ on loopback, runs the
# job against it and stops the network again, also when the job fails.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build/release"
simrun="$build/simnet"
port=16100
switch=127.0.0.11

bash "$top/scripts/deps.sh"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCORVAN_SANITIZE=OFF -DCORVAN_TESTS=OFF
cmake --build "$build" -j "$(nproc)"

# Placeholder until our own program runs here: net-snmp's snmpwalk reads the
# simulated switch's system group and interface names over SNMPv1.
main_job() {
  export SNMPCONFPATH="$simrun/client"  # written by simnet.sh: no system snmp.conf, no MIBs
  snmpwalk -v1 -c public -r 1 -t 2 "$switch:$port" 1.3.6.1.2.1.1
  snmpwalk -v1 -c public -r 1 -t 2 "$switch:$port" 1.3.6.1.2.1.2.2.1.2
}

trap 'bash "$top/sim/simnet.sh" stop --run "$simrun"' EXIT
bash "$top/sim/simnet.sh" start --run "$simrun" --port "$port"
main_job
