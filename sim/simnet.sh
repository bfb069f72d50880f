#!/usr/bin/env bash
# The simulated network: one snmpsim responder (snmpsimd) that serves every
# device described in sim/devices on that device's own 127.0.0.x address.
#
#   simnet.sh start  [--run DIR] [--port N] [DEVICE...]
#   simnet.sh stop   [--run DIR]
#   simnet.sh status [--run DIR]
#
# start generates the data files into the run directory (sim/gen.py), starts
# snmpsimd in the background, records its pid in DIR/snmpsimd.pid and returns
# once every device answers. stop ends that pid (and only that pid). DEVICE is
# a description name (switch24) or file; the default is every description.
# DIR defaults to $CORVAN_SIM_RUN, else build/simnet; N to 16100. Clients can
# use DIR/client as SNMPCONFPATH: no system snmp.conf, no MIB loading, and
# nothing written outside DIR.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/.." && pwd)
python=/usr/bin/python3
# shellcheck source-path=SCRIPTDIR source=peerlib.sh
source "$here/peerlib.sh"

usage() {
  sed -n '5,7p' "$0" | sed 's/^# *//' >&2
  exit 2
}

(($# >= 1)) || usage
action=$1
shift
run=${CORVAN_SIM_RUN:-$top/build/simnet}
port=16100
devices=()
while (($#)); do
  case $1 in
    --run) (($# >= 2)) || usage; run=$2; shift 2 ;;
    --port) (($# >= 2)) || usage; port=$2; shift 2 ;;
    -*) usage ;;
    *) devices+=("$1"); shift ;;
  esac
done
peer_tag=simnet
peer_prog=snmpsimd
check_port
if ! open_run "$run"; then
  echo "simnet: not running"
  [[ $action == status ]] && exit 3
  exit 0
fi
pidfile=$run/snmpsimd.pid
peer_cmdline="snmpsimd --v2c-arch --data-dir=$run/data "

# One SNMPv1 request to ADDRESS:port; true when the device answers.
answers() {
  SNMPCONFPATH=$run/client snmpgetnext -v1 -c "$2" -r 0 -t 0.3 "$1:$port" 1.3 >/dev/null 2>&1
}

# True when device ADDRESS, the k-th endpoint, answers with its read community.
device_answers() {
  answers "$1" "$(read_community "$2")"
}

start() {
  umask 022
  stop_earlier
  # A clock file a test left behind would stop the growing values.
  rm -f "$run/simclock"

  local files=() d
  if ((${#devices[@]} == 0)); then
    files=("$here"/devices/*.txt)
  else
    for d in "${devices[@]}"; do
      if [[ -f $d ]]; then files+=("$d"); else files+=("$here/devices/$d.txt"); fi
    done
  fi
  "$python" "$here/gen.py" --out "$run" "${files[@]}"
  # Whatever answers on the devices' addresses must be the responder started
  # here (other agents may use the same port on other addresses).
  local k address name
  while read -r k address name; do
    if port_in_use_at "$address" "$port"; then
      echo "simnet: UDP $address:$port is already in use" >&2
      exit 1
    fi
  done <"$run/endpoints"

  # Client settings for the readiness probe and for anyone talking to the
  # simulated network: no system or user snmp.conf, no MIBs, state in DIR.
  mkdir -p "$run/client/persist"
  printf 'mibs :\npersistentDir %s/client/persist\n' "$run" >"$run/client/snmp.conf"

  # snmpsim keeps its record indexes in the cache directory; it must not be
  # run as root, so as root it runs as nobody, who must be able to read the
  # data and write the cache.
  rm -rf "$run/cache"
  mkdir -p "$run/cache"
  local user_args=()
  if drop_root "$run/cache"; then
    user_args=(--process-user=nobody --process-group=nogroup)
    if command -v setpriv >/dev/null &&
       ! setpriv --reuid=nobody --regid=nogroup --clear-groups -- test -r "$run/endpoints" -a -w "$run/cache"; then
      echo "simnet: user nobody cannot reach $run; choose a --run directory it can read" >&2
      exit 1
    fi
  fi

  local endpoint_args=() addresses=()
  while read -r k address name; do
    endpoint_args+=("--agent-udpv4-endpoint=$address:$port")
    addresses+=("$address")
  done <"$run/endpoints"
  ((${#addresses[@]})) || { echo "simnet: no devices" >&2; exit 1; }
  # Transport IDs follow the order of the endpoints (1.3.6.1.6.1.1.0 is the
  # first), which is the order of the endpoints file; --v2c-arch is the
  # responder variant that selects data files by community and transport ID.
  # The variation modules are the project's own (sim/variation): the
  # writable hub tables are served by hubset.py, the growing values by
  # growth.py.
  HOME=$run setsid snmpsimd --v2c-arch --data-dir="$run/data" --cache-dir="$run/cache" \
    --variation-modules-dir="$here/variation" \
    "${endpoint_args[@]}" "${user_args[@]}" </dev/null >"$run/snmpsimd.log" 2>&1 &
  local pid=$!
  echo "$pid" >"$pidfile"
  echo "$port" >"$run/port"

  # Readiness: each device answers a get-next with its read community.
  local i ready
  for ((i = 0; i < ${#addresses[@]}; i++)); do
    address=${addresses[i]}
    ready=0
    await_ready "$pid" device_answers "$address" "$i" || ready=$?
    if ((ready == 2)); then
      echo "simnet: snmpsimd exited during start-up; its log:" >&2
      tail -n 30 "$run/snmpsimd.log" >&2
      rm -f "$pidfile"
      exit 1
    fi
    if ((ready)); then
      echo "simnet: $address:$port does not answer; stopping" >&2
      tail -n 30 "$run/snmpsimd.log" >&2
      end_pid "$pid"
      rm -f "$pidfile"
      exit 1
    fi
  done
  if [[ $(running_pid) != "$pid" ]]; then
    echo "simnet: pid $pid is not the responder that answers; see $run/snmpsimd.log" >&2
    end_pid "$pid"
    rm -f "$pidfile"
    exit 1
  fi
  while read -r k address name; do
    echo "simnet: $name at $address:$port"
  done <"$run/endpoints"
  echo "simnet: snmpsimd pid $pid, run directory $run"
}

# The read community of device k: the data directory holding its regular file.
read_community() {
  local f
  for f in "$run"/data/*/1.3.6.1.6.1.1."$1".snmprec; do
    if [[ -f $f && ! -L $f ]]; then
      basename "$(dirname "$f")"
      return
    fi
  done
}

status() {
  local pid
  if pid=$(running_pid); then
    port=$(<"$run/port")
    echo "simnet: snmpsimd pid $pid, run directory $run"
    while read -r _ address name; do
      echo "simnet: $name at $address:$port"
    done <"$run/endpoints"
    return 0
  fi
  echo "simnet: not running"
  return 3
}

case $action in
  start) start ;;
  stop) stop ;;
  status) status ;;
  *) usage ;;
esac
