#!/usr/bin/env bash
# The desktop of the desktop tests: a virtual X server (Xvfb) and the openbox
# window manager on it, as a person's screen would have them.
#
#   desktop.sh start <run dir>
#   desktop.sh stop  <run dir>
#
# start lets Xvfb pick a free display number itself (-displayfd), so two
# build trees never share a screen; the number goes to <run dir>/display.
# It returns once openbox manages the screen (it has named itself on the
# root window). stop ends both by their pids (and only those), and any
# program a test left behind on that display (the tests' children record
# their pids in <run dir>/children; one counts only while its environment
# still names the display).
set -euo pipefail
cmd=${1:-} dir=${2:-}
[[ -n $cmd && -n $dir ]] || { echo "usage: $0 start|stop <run dir>" >&2; exit 2; }
mkdir -p "$dir"

# True once pid $1 has ended, polled for at most $2 tenths of a second.
gone() {
  local n
  for ((n = 0; n < $2 * 2; ++n)); do
    kill -0 "$1" 2>/dev/null || return 0
    sleep 0.05
  done
  return 1
}

# Ends the pids given (those still running): TERM to all at once, then KILL
# to those left after 5 s.
end_pids() {
  local pid
  for pid in "$@"; do kill -TERM "$pid" 2>/dev/null || true; done
  for pid in "$@"; do
    gone "$pid" 50 && continue
    kill -KILL "$pid" 2>/dev/null || true
    gone "$pid" 50 || true
  done
}

stop() {
  local pids=()
  # A child pid counts only while it is a process on our display (a pid
  # that a test's program left may since belong to another process).
  local display=
  [[ -f $dir/display ]] && display=$(cat "$dir/display")
  if [[ -f $dir/children && -n $display ]]; then
    while read -r pid; do
      [[ $pid =~ ^[0-9]+$ ]] || continue
      tr '\0' '\n' 2>/dev/null <"/proc/$pid/environ" | grep -qx "DISPLAY=$display" && pids+=("$pid")
    done <"$dir/children"
  fi
  for f in openbox.pid xvfb.pid; do
    [[ -f $dir/$f ]] && pids+=("$(cat "$dir/$f")")
  done
  ((${#pids[@]} == 0)) || end_pids "${pids[@]}"
  rm -f "$dir/children" "$dir/openbox.pid" "$dir/xvfb.pid" "$dir/display" "$dir/ready"
}

case $cmd in
  start)
    stop
    for p in Xvfb openbox xprop; do
      command -v "$p" >/dev/null || { echo "desktop: $p is not installed (scripts/deps.sh)" >&2; exit 1; }
    done
    rm -f "$dir/ready"
    mkfifo "$dir/ready"
    Xvfb -screen 0 1280x1024x24 -nolisten tcp -noreset -displayfd 3 3>"$dir/ready" >"$dir/xvfb.log" 2>&1 &
    echo $! >"$dir/xvfb.pid"
    if ! num=$(timeout 30 head -n1 "$dir/ready") || [[ -z $num ]]; then
      echo "desktop: Xvfb did not start:" >&2
      cat "$dir/xvfb.log" >&2
      stop
      exit 1
    fi
    rm -f "$dir/ready"
    export DISPLAY=:$num
    openbox --sm-disable >"$dir/openbox.log" 2>&1 &
    echo $! >"$dir/openbox.pid"
    # openbox is ready once it has set _NET_SUPPORTING_WM_CHECK on the root.
    for _ in $(seq 1 200); do
      if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
        echo ":$num" >"$dir/display"
        : >"$dir/children"
        echo "desktop: Xvfb :$num with openbox"
        exit 0
      fi
      kill -0 "$(cat "$dir/openbox.pid")" 2>/dev/null || break
      sleep 0.05
    done
    echo "desktop: openbox did not start:" >&2
    cat "$dir/openbox.log" >&2
    stop
    exit 1
    ;;
  stop) stop ;;
  *) echo "usage: $0 start|stop <run dir>" >&2; exit 2 ;;
esac
