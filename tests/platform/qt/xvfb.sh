#!/bin/bash
# Starts or stops a virtual X server for the Qt host's screen test.
#   xvfb.sh start <run dir> <display number>
#   xvfb.sh stop  <run dir> <display number>
# The server is started by pid (kept in <run dir>/xvfb.pid) and stopped by
# that pid only. Readiness comes from Xvfb itself (-displayfd), no polling.
set -euo pipefail
cmd=$1 dir=$2 num=$3
mkdir -p "$dir"
case "$cmd" in
  start)
    if [[ -f "$dir/xvfb.pid" ]] && kill -0 "$(cat "$dir/xvfb.pid")" 2>/dev/null; then
      kill "$(cat "$dir/xvfb.pid")" || true
    fi
    rm -f "$dir/ready"
    mkfifo "$dir/ready"
    Xvfb ":$num" -screen 0 1024x768x24 -nolisten tcp -displayfd 3 3>"$dir/ready" >"$dir/xvfb.log" 2>&1 &
    echo $! >"$dir/xvfb.pid"
    # Xvfb writes its display number to the pipe once it accepts clients.
    if ! got=$(timeout 30 head -n1 "$dir/ready"); then
      echo "Xvfb :$num did not start:" >&2
      cat "$dir/xvfb.log" >&2
      kill "$(cat "$dir/xvfb.pid")" 2>/dev/null || true
      exit 1
    fi
    echo "Xvfb :$got running, pid $(cat "$dir/xvfb.pid")"
    ;;
  stop)
    if [[ -f "$dir/xvfb.pid" ]]; then
      pid=$(cat "$dir/xvfb.pid")
      kill "$pid" 2>/dev/null || true
      # The server is not our child (wait cannot see it): tail follows its exit.
      timeout 10 tail --pid="$pid" -f /dev/null || true
      rm -f "$dir/xvfb.pid" "$dir/ready"
    fi
    ;;
  *) echo "usage: $0 start|stop <dir> <display>" >&2; exit 2 ;;
esac
