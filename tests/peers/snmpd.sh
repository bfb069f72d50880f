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

(($# == 3)) || { sed -n '6,8p' "$0" | sed 's/^# *//' >&2; exit 2; }
action=$1
port=$3
[[ $port =~ ^[0-9]+$ ]] && ((port > 0 && port < 65536)) || { echo "snmpd.sh: bad port '$port'" >&2; exit 2; }
[[ $action != start ]] || mkdir -p "$2"
if ! run=$(cd "$2" 2>/dev/null && pwd); then
  echo "snmpd.sh: not running"
  exit 0
fi
pidfile=$run/snmpd.pid
conf=$run/snmpd.conf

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

# The recorded pid, if it is still the snmpd of this run directory.
running_pid() {
  [[ -f $pidfile ]] || return 1
  local pid
  pid=$(<"$pidfile")
  [[ $pid =~ ^[0-9]+$ ]] && alive "$pid" || return 1
  tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | grep -qF -- "snmpd -f -C -c $conf " || return 1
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
    echo "snmpd.sh: not running"
    return 0
  fi
  end_pid "$pid"
  rm -f "$pidfile"
  echo "snmpd.sh: stopped snmpd (pid $pid)"
}

start() {
  umask 022
  if running_pid >/dev/null; then
    echo "snmpd.sh: an earlier snmpd of $run is still running; stopping it"
    stop
  fi
  # Whatever answers on the port must be the snmpd started here.
  if port_in_use "$port"; then
    echo "snmpd.sh: UDP port $port is already in use" >&2
    exit 1
  fi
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
  if (($(id -u) == 0)); then
    chown nobody:nogroup "$run/persist"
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

  local ready=0
  for _ in $(seq 200); do
    if ! alive "$pid"; then
      echo "snmpd.sh: snmpd exited during start-up:" >&2
      tail -n 20 "$run/snmpd.log" "$run/snmpd.out" >&2
      rm -f "$pidfile"
      exit 1
    fi
    if SNMPCONFPATH=$run/client snmpget -v1 -c public -r 0 -t 0.3 "127.0.0.1:$port" \
         1.3.6.1.2.1.1.3.0 >/dev/null 2>&1; then
      ready=1
      break
    fi
    # A closed port fails at once; give snmpd time to bind.
    sleep 0.1
  done
  if ((!ready)) || [[ $(running_pid) != "$pid" ]]; then
    echo "snmpd.sh: snmpd on 127.0.0.1:$port does not answer; stopping" >&2
    tail -n 20 "$run/snmpd.log" >&2
    end_pid "$pid"
    rm -f "$pidfile"
    exit 1
  fi
  echo "snmpd.sh: snmpd pid $pid at 127.0.0.1:$port, run directory $run"
}

case $action in
  start) start ;;
  stop) stop ;;
  *) echo "snmpd.sh: unknown action '$action'" >&2; exit 2 ;;
esac
