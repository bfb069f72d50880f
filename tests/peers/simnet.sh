#!/usr/bin/env bash
# CTest fixture: the simulated network of sim/ (every device of sim/devices on
# its own 127.0.0.x address) on UDP port PORT, run from RUNDIR.
#
#   simnet.sh start RUNDIR PORT    generates the data, starts the responder, waits until it answers
#   simnet.sh stop RUNDIR PORT     ends the responder that start recorded (by its pid)
set -euo pipefail
(($# == 3)) || { sed -n '5,6p' "$0" | sed 's/^# *//' >&2; exit 2; }
top=$(cd "$(dirname "$0")/../.." && pwd)
case $1 in
  start) exec bash "$top/sim/simnet.sh" start --run "$2" --port "$3" ;;
  stop) exec bash "$top/sim/simnet.sh" stop --run "$2" ;;
  *) echo "simnet.sh: unknown action '$1'" >&2; exit 2 ;;
esac
