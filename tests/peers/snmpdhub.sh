#!/usr/bin/env bash
# CTest fixture: net-snmp's snmpd playing the q7 hub 127.0.0.21 of the
# simulated network at 127.0.0.41:PORT, an agent that is not our own: hub
# .21's objects (without its chassis tables) as "override" lines that
# sim/gen.py writes, -rw where the hub's objects are writable.
#
#   snmpdhub.sh start RUNDIR PORT    writes RUNDIR/snmpd.conf, starts snmpd, waits until it answers
#   snmpdhub.sh stop RUNDIR PORT     ends that pid (and only that pid)
#
# Communities as hub .21's: "public" reads, "private" reads and writes, from
# loopback only. snmpd applies a SET whole or not at all but cannot create or
# remove rows. Every start begins from the description: SETs are forgotten.
# Clients can use RUNDIR/client as SNMPCONFPATH.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
# shellcheck source-path=SCRIPTDIR source=../../sim/peerlib.sh
source "$top/sim/peerlib.sh"

fixture_args snmpd 7,8 "$@"
peer_tag=snmpdhub.sh
address=127.0.0.41
description=$top/sim/devices/hub21.txt

# True when snmpd answers a get of sysObjectID.0 with the read community.
answers() {
  SNMPCONFPATH=$run/client snmpget -v1 -c public -r 0 -t 0.3 "$address:$port" \
    1.3.6.1.2.1.1.2.0 >/dev/null 2>&1
}

start() {
  umask 022
  stop_earlier
  # Whatever answers on the address must be the snmpd started here.
  if port_in_use_at "$address" "$port"; then
    echo "$peer_tag: UDP $address:$port is already in use" >&2
    exit 1
  fi
  rm -rf "$run/persist" "$run/client"
  mkdir -p "$run/persist" "$run/client/persist"
  printf 'mibs :\npersistentDir %s/client/persist\n' "$run" >"$run/client/snmp.conf"
  {
    echo "# Written by tests/peers/snmpdhub.sh at each start; snmpd reads no other file."
    echo "agentaddress udp:$address:$port"
    echo "rocommunity public 127.0.0.0/8"
    echo "rwcommunity private 127.0.0.0/8"
    echo "# Hub .21's objects, from sim/gen.py --snmpd."
    /usr/bin/python3 "$top/sim/gen.py" --snmpd "$description"
  } >"$conf"
  local user_args=()
  if drop_root "$run/persist"; then
    user_args=(-u "$(id -u nobody)" -g "$(getent group nogroup | cut -d: -f3)")
  fi
  # -C: no default configuration files; -I -smux,...: no SMUX listener and
  # no event MIB modules; -m '': no MIB files to load.
  SNMP_PERSISTENT_DIR=$run/persist SNMPCONFPATH=$run/persist \
    setsid snmpd -f -C -c "$conf" -Lf "$run/snmpd.log" -m '' \
      -I -smux,mteTrigger,mteTriggerConf "${user_args[@]}" \
      </dev/null >"$run/snmpd.out" 2>&1 &
  local pid=$!
  echo "$pid" >"$pidfile"

  fixture_wait "$pid" "$run/snmpd.log" "snmpd on $address:$port does not answer" answers
  echo "$peer_tag: snmpd pid $pid at $address:$port, run directory $run"
}

case $action in
  start) start ;;
  stop) stop ;;
  *) echo "$peer_tag: unknown action '$action'" >&2; exit 2 ;;
esac
