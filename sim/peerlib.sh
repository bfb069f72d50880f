# shellcheck shell=bash
# Shared by the scripts that start and stop a peer program in the background
# (sim/simnet.sh, tests/peers/snmpd.sh, tests/peers/snmptrapd.sh): whether a
# process is alive, whether a UDP port is taken, the recorded pid checked to
# still be that peer, ending it, the readiness wait and dropping root. Each
# script sources this file by a path relative to its own and sets, before
# calling check_port, running_pid or stop (open_run sets run from action):
#   peer_tag      the prefix of its messages ("simnet", "snmpd.sh")
#   peer_prog     the program it runs ("snmpsimd", "snmpd")
#   pidfile       where the pid of the started peer is recorded
#   peer_cmdline  text that the peer's command line holds, which a stale
#                 pid file or a reused pid does not
# The command line, the configuration and the messages of start stay in each
# script.

# Exits 2 with "$peer_tag: bad port" unless $port is a UDP port number.
check_port() {
  [[ $port =~ ^[0-9]+$ ]] && ((port > 0 && port < 65536)) || { echo "$peer_tag: bad port '$port'" >&2; exit 2; }
}

# Sets run to the absolute path of run directory $1, which is made first when
# $action is start; false when it does not exist.
open_run() {
  [[ $action != start ]] || mkdir -p "$1" || exit
  run=$(cd "$1" 2>/dev/null && pwd)
}

# For the CTest fixture scripts called as "PROG.sh start|stop RUNDIR PORT"
# that run net-snmp's PROG as "PROG -f -C -c RUNDIR/PROG.conf": checks the
# arguments (the usage is lines USAGE, "6,8", of the script's opening
# comment), sets action, port, run, pidfile, conf and the peer_ settings, and
# exits 0 with "not running" when there is no run directory to stop.
fixture_args() {
  local prog=$1 usage=$2
  shift 2
  (($# == 3)) || { sed -n "${usage}p" "$0" | sed 's/^# *//' >&2; exit 2; }
  action=$1
  port=$3
  peer_tag=$prog.sh
  peer_prog=$prog
  check_port
  if ! open_run "$2"; then
    echo "$peer_tag: not running"
    exit 0
  fi
  pidfile=$run/$prog.pid
  conf=$run/$prog.conf
  peer_cmdline="$prog -f -C -c $conf "
}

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

# True when some UDP socket is bound to port $2 of IPv4 address $1 (dotted)
# or of a wildcard address, where a bind of $1:$2 would fail.
port_in_use_at() {
  local hex addr
  hex=$(printf '%04X' "$2")
  addr=$(awk -F. '{ printf "%02X%02X%02X%02X", $4, $3, $2, $1 }' <<<"$1")
  awk -v p="$hex" -v a="$addr" 'FNR > 1 { split($2, x, ":");
                                  if (x[2] == p && (x[1] == a || x[1] ~ /^0+$/)) found = 1 }
                                END { exit !found }' /proc/net/udp /proc/net/udp6 2>/dev/null
}

# The pid recorded in $pidfile, if that process is still the peer started
# for this run directory (a stale file or a reused pid is not).
running_pid() {
  [[ -f $pidfile ]] || return 1
  local pid
  pid=$(<"$pidfile")
  [[ $pid =~ ^[0-9]+$ ]] && alive "$pid" || return 1
  tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | grep -qF -- "$peer_cmdline" || return 1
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

# Ends the recorded peer, if it is still running, and forgets its pid.
stop() {
  local pid
  if ! pid=$(running_pid); then
    rm -f "$pidfile"
    echo "$peer_tag: not running"
    return 0
  fi
  end_pid "$pid"
  rm -f "$pidfile"
  echo "$peer_tag: stopped $peer_prog (pid $pid)"
}

# Before a start: stops the peer an earlier start left running.
stop_earlier() {
  if running_pid >/dev/null; then
    echo "$peer_tag: an earlier $peer_prog of $run is still running; stopping it"
    stop
  fi
}

# Exits 1 when UDP port $port is already taken: whatever answers on the port
# must be the peer started here.
refuse_taken_port() {
  if port_in_use "$port"; then
    echo "$peer_tag: UDP port $port is already in use" >&2
    exit 1
  fi
}

# Runs PROBE... every 0.1 seconds, at most 200 times, until it succeeds (a
# closed port fails at once, so the peer gets time to bind). Returns 0 once it
# does, 1 when it never did, 2 as soon as process PID has gone.
await_ready() {
  local pid=$1
  shift
  for _ in $(seq 200); do
    alive "$pid" || return 2
    if "$@"; then return 0; fi
    sleep 0.1
  done
  return 1
}

# For the fixture scripts: waits until the PROG started as PID passes
# PROBE... (await_ready). When it exits first, never passes, or is not the
# recorded peer after all, prints why with the end of LOG (and of
# RUNDIR/PROG.out), ends it, forgets its pid and exits 1. NOT_READY is the
# message for a peer that never passed.
fixture_wait() {
  local pid=$1 log=$2 not_ready=$3 ready=0
  shift 3
  await_ready "$pid" "$@" || ready=$?
  if ((ready == 2)); then
    echo "$peer_tag: $peer_prog exited during start-up:" >&2
    tail -n 20 "$log" "$run/$peer_prog.out" >&2
    rm -f "$pidfile"
    exit 1
  fi
  if ((ready)) || [[ $(running_pid) != "$pid" ]]; then
    echo "$peer_tag: $not_ready; stopping" >&2
    tail -n 20 "$log" >&2
    end_pid "$pid"
    rm -f "$pidfile"
    exit 1
  fi
}

# As root: hands directory $1 to nobody:nogroup, the user the peer is to run
# as, and is true. As any other user: false; the peer runs as that user.
drop_root() {
  (($(id -u) == 0)) || return 1
  chown nobody:nogroup "$1" || exit 1
}
