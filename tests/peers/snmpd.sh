#!/usr/bin/env bash
# CTest fixture: net-snmp's snmpd on 127.0.0.1:PORT with a private
# configuration (no system configuration files, persistent state under RUNDIR,
# nothing written to /var).
#
#   snmpd.sh start RUNDIR PORT    writes RUNDIR/snmpd.conf, starts snmpd in the
#                                 background, records its pid, waits until it answers
#   snmpd.sh stop RUNDIR PORT     ends that pid (and only that pid)
#
# Communities: "public" reads, "private" reads and writes, both from
# 127.0.0.1 only. sysContact, sysName and sysLocation are not set in the
# configuration, so they stay writable. Clients can use RUNDIR/client as
# SNMPCONFPATH.
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=../../sim/peerlib.sh
source "$(cd "$(dirname "$0")" && pwd)/../../sim/peerlib.sh"

fixture_args snmpd 6,8 "$@"

# True when snmpd answers a get of sysUpTime.0 with the read community.
answers() {
  SNMPCONFPATH=$run/client snmpget -v1 -c public -r 0 -t 0.3 "127.0.0.1:$port" \
    1.3.6.1.2.1.1.3.0 >/dev/null 2>&1
}

start() {
  umask 022
  stop_earlier
  # Whatever answers on the port must be the snmpd started here.
  refuse_taken_port
  # Every start begins from a clean state: values set by earlier runs are gone.
  rm -rf "$run/persist" "$run/client"
  mkdir -p "$run/persist" "$run/client/persist"
  printf 'mibs :\npersistentDir %s/client/persist\n' "$run" >"$run/client/snmp.conf"
  cat >"$conf" <<EOF
# Written by tests/peers/snmpd.sh at each start; snmpd reads no other file.
agentaddress udp:127.0.0.1:$port
rocommunity public 127.0.0.1
rwcommunity private 127.0.0.1
# sysContact, sysName and sysLocation are left out so that they stay writable.
EOF
  local user_args=()
  if drop_root "$run/persist"; then
    user_args=(-u "$(id -u nobody)" -g "$(getent group nogroup | cut -d: -f3)")
  fi

  # -C: no default configuration files; -I -smux,...: no SMUX listener (a TCP
  # port) and no event MIB modules; -m '': no MIB files to load.
  SNMP_PERSISTENT_DIR=$run/persist SNMPCONFPATH=$run/persist \
    setsid snmpd -f -C -c "$conf" -Lf "$run/snmpd.log" -m '' \
      -I -smux,mteTrigger,mteTriggerConf "${user_args[@]}" \
      </dev/null >"$run/snmpd.out" 2>&1 &
  local pid=$!
  echo "$pid" >"$pidfile"

  fixture_wait "$pid" "$run/snmpd.log" "snmpd on 127.0.0.1:$port does not answer" answers
  echo "snmpd.sh: snmpd pid $pid at 127.0.0.1:$port, run directory $run"
}

case $action in
  start) start ;;
  stop) stop ;;
  *) echo "snmpd.sh: unknown action '$action'" >&2; exit 2 ;;
esac
