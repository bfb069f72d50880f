#!/usr/bin/env bash
# CTest fixture: net-snmp's snmptrapd on 127.0.0.1:PORT with a private
# configuration (no system configuration files, nothing written to /var),
# logging every trap it receives to RUNDIR/snmptrapd.log.
#
#   snmptrapd.sh start RUNDIR PORT    writes RUNDIR/snmptrapd.conf, starts snmptrapd
#                                     in the background, records its pid, waits until it listens
#   snmptrapd.sh stop RUNDIR PORT     ends that pid (and only that pid)
#
# Every community is accepted (disableAuthorization): the traps are only
# logged, never forwarded or acted on. OIDs are logged numerically (-On, no
# MIB files).
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=../../sim/peerlib.sh
source "$(cd "$(dirname "$0")" && pwd)/../../sim/peerlib.sh"

fixture_args snmptrapd 6,9 "$@"
log=$run/snmptrapd.log

start() {
  umask 022
  stop_earlier
  refuse_taken_port
  rm -rf "$run/persist"
  mkdir -p "$run/persist"
  : >"$log"
  cat >"$conf" <<CONF
# Written by tests/peers/snmptrapd.sh at each start; snmptrapd reads no other file.
snmpTrapdAddr udp:127.0.0.1:$port
disableAuthorization yes
doNotRetainNotificationLogs yes
CONF

  # -C: no default configuration files; -m '': no MIB files; -On: numeric
  # OIDs; -n: addresses not looked up.
  SNMP_PERSISTENT_DIR=$run/persist SNMPCONFPATH=$run/persist MIBS= \
    setsid snmptrapd -f -C -c "$conf" -Lf "$log" -m '' -On -n \
      </dev/null >"$run/snmptrapd.out" 2>&1 &
  local pid=$!
  echo "$pid" >"$pidfile"

  fixture_wait "$pid" "$log" "snmptrapd does not listen on 127.0.0.1:$port" port_in_use "$port"
  echo "snmptrapd.sh: snmptrapd pid $pid at 127.0.0.1:$port, log $log"
}

case $action in
  start) start ;;
  stop) stop ;;
  *) echo "snmptrapd.sh: unknown action '$action'" >&2; exit 2 ;;
esac
