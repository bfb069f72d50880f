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

(($# == 3)) || { sed -n '6,9p' "$0" | sed 's/^# *//' >&2; exit 2; }
action=$1
port=$3
[[ $port =~ ^[0-9]+$ ]] && ((port > 0 && port < 65536)) || { echo "snmptrapd.sh: bad port '$port'" >&2; exit 2; }
[[ $action != start ]] || mkdir -p "$2"
if ! run=$(cd "$2" 2>/dev/null && pwd); then
  echo "snmptrapd.sh: not running"
  exit 0
fi
pidfile=$run/snmptrapd.pid
conf=$run/snmptrapd.conf
log=$run/snmptrapd.log

# True while process PID exists and has not exited.
alive() {
  local state
  state=$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null) || return 1
  [[ -n $state && $state != Z ]]
}

# True when some UDP socket (IPv4 or IPv6, any address) is bound to port $1.
port_in_use() {
  local hex
  hex=$(printf '%04X' "$1")
  awk -v p="$hex" 'FNR > 1 { split($2, a, ":"); if (a[length(a)] == p) found = 1 }
                   END { exit !found }' /proc/net/udp /proc/net/udp6 2>/dev/null
}

# The recorded pid, if it is still the snmptrapd of this run directory.
running_pid() {
  [[ -f $pidfile ]] || return 1
  local pid
  pid=$(<"$pidfile")
  [[ $pid =~ ^[0-9]+$ ]] && alive "$pid" || return 1
  tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | grep -qF -- "snmptrapd -f -C -c $conf " || return 1
  echo "$pid"
}

# Ends process PID: TERM, and KILL if it is still there after 5 seconds.
end_pid() {
  kill -TERM "$1" 2>/dev/null || true
  for _ in $(seq 50); do
    alive "$1" || return 0
    sleep 0.1
  done
  kill -KILL "$1" 2>/dev/null || true
}

stop() {
  local pid
  if ! pid=$(running_pid); then
    rm -f "$pidfile"
    echo "snmptrapd.sh: not running"
    return 0
  fi
  end_pid "$pid"
  rm -f "$pidfile"
  echo "snmptrapd.sh: stopped snmptrapd (pid $pid)"
}

start() {
  umask 022
  if running_pid >/dev/null; then
    echo "snmptrapd.sh: an earlier snmptrapd of $run is still running; stopping it"
    stop
  fi
  if port_in_use "$port"; then
    echo "snmptrapd.sh: UDP port $port is already in use" >&2
    exit 1
  fi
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

  local ready=0
  for _ in $(seq 200); do
    if ! alive "$pid"; then
      echo "snmptrapd.sh: snmptrapd exited during start-up:" >&2
      tail -n 20 "$log" "$run/snmptrapd.out" >&2
      rm -f "$pidfile"
      exit 1
    fi
    if port_in_use "$port"; then
      ready=1
      break
    fi
    sleep 0.1
  done
  if ((!ready)) || [[ $(running_pid) != "$pid" ]]; then
    echo "snmptrapd.sh: snmptrapd does not listen on 127.0.0.1:$port; stopping" >&2
    tail -n 20 "$log" >&2
    end_pid "$pid"
    rm -f "$pidfile"
    exit 1
  fi
  echo "snmptrapd.sh: snmptrapd pid $pid at 127.0.0.1:$port, log $log"
}

case $action in
  start) start ;;
  stop) stop ;;
  *) echo "snmptrapd.sh: unknown action '$action'" >&2; exit 2 ;;
esac
