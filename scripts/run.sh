#!/usr/bin/env bash
# The main job: installs what is missing, builds a plain Release build in
# build/release, starts the simulated network of sim/ on loopback, runs the
# job against it and stops the network again, also when the job fails.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build/release"
simrun="$build/simnet"
port=${CORVAN_SIM_PORT:-16100}
switch=127.0.0.11

bash "$top/scripts/deps.sh"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCORVAN_SANITIZE=OFF -DCORVAN_TESTS=OFF
cmake --build "$build" -j "$(nproc)"

# The main job: our own SNMP access layer (MIB access libraries, request
# blocks, the translator and its UDP transport) reads the simulated switch's
# system group and a few columns of its interface table, by object name.
suite="$build/suite"
main_job() {
  rm -rf "$suite" && mkdir -p "$suite"
  cp "$top/etc/"*.ini "$top/etc/"*.tpl "$suite/"
  printf '[Velquist]\nProtocols=IP\nStacks=WINSOCK\nAgentPort=%s\n' "$port" > "$suite/corvan.ini"
  export CORVAN_DIR="$suite" CORVAN_MIBS_DIR="$top/mibs"
  "$build/tools/mibget" "$switch" sysDescr sysObjectID sysUpTime sysContact sysName sysLocation ifNumber
  local n
  for n in 1 2 19 20 21 24; do
    "$build/tools/mibget" "$switch" "ifDescr.$n" "ifSpeed.$n" "ifOperStatus.$n" "ifInOctets.$n" "ifOutOctets.$n"
  done
}

trap 'bash "$top/sim/simnet.sh" stop --run "$simrun"' EXIT
bash "$top/sim/simnet.sh" start --run "$simrun" --port "$port"
main_job
