#!/usr/bin/env bash
# The installed suite on a new user's machine: `cmake --install` of this
# build tree into a fresh prefix, then the installed programs with a suite
# directory that does not exist yet and no hint of the source tree
# (CORVAN_MIBS_DIR and CORVAN_SOURCE_DIR unset), as the README tells a user:
# the first start copies the installed settings, the agent port goes into
# corvan.ini, the devices go into the device database with plenor, and each
# program shows its main window on the simulated network, read back from its
# screenshot as the main job's are.
#
#   install_test.sh BUILD_DIR SOURCE_DIR      (CORVAN_SIM_PORT: the network's port)
set -euo pipefail
build=$1 src=$2
port=${CORVAN_SIM_PORT:?the simnet fixture sets CORVAN_SIM_PORT}
work=$(mktemp -d "${TMPDIR:-/tmp}/corvan-install-XXXXXX")
collector=
cleanup() {
  if [[ -n $collector ]]; then
    kill -TERM "$collector" 2>/dev/null || true
    wait "$collector" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "install_test: $*" >&2; exit 1; }

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log" || { cat "$work/install.log" >&2; fail "cmake --install failed"; }
for p in korvel drelmax reports plenor trawl mibget matrixctl; do
  [[ -x $prefix/bin/$p ]] || fail "bin/$p is not installed"
done
for p in korvel drelmax reports; do
  [[ -f $prefix/share/applications/corvan-$p.desktop ]] || fail "no desktop entry for $p"
  [[ -f $prefix/share/icons/hicolor/scalable/apps/corvan-$p.svg ]] || fail "no icon for $p"
  if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$prefix/share/applications/corvan-$p.desktop" || fail "corvan-$p.desktop is not valid"
  fi
done
# A file only the installed settings hold: the first start must take the
# installed settings, not the source tree's.
echo "; installed" >"$prefix/share/corvan/etc/installed-marker.ini"

unset CORVAN_MIBS_DIR CORVAN_SOURCE_DIR
export CORVAN_DIR=$work/home/.local/share/corvan
export QT_QPA_PLATFORM=offscreen CORVAN_SCREENSHOT_AFTER=${CORVAN_SCREENSHOT_AFTER:-8}
bin=$prefix/bin

# First start: reports on a collection that does not exist ends at once
# (status 1), having copied every shipped settings file.
rc=0
timeout 60 "$bin/reports" D999 >"$work/first.log" 2>&1 || rc=$?
((rc == 1)) || { cat "$work/first.log" >&2; fail "reports D999 ended with $rc, not 1"; }
for f in "$prefix"/share/corvan/etc/*; do
  cmp -s "$f" "$CORVAN_DIR/$(basename "$f")" || fail "the first start did not copy $(basename "$f")"
done

# The tools copy them too, into a suite directory of their own, where a
# user's own corvan.ini stays as it is.
mkdir -p "$work/tools-suite"
echo "; mine" >"$work/tools-suite/corvan.ini"
CORVAN_DIR=$work/tools-suite "$bin/plenor" list >"$work/tools.log" 2>&1 || { cat "$work/tools.log" >&2; fail "plenor list failed"; }
[[ $(cat "$work/tools-suite/corvan.ini") == "; mine" ]] || fail "plenor's first start overwrote corvan.ini"
cmp -s "$prefix/share/corvan/etc/lvgil.ini" "$work/tools-suite/lvgil.ini" || fail "plenor's first start did not copy lvgil.ini"

# The agent port, as the README shows, and the devices.
sed -i "/^\[Velquist\]/a AgentPort=$port" "$CORVAN_DIR/corvan.ini"
printf 'public\nprivate\n' | "$bin/plenor" add 127.0.0.11 --name sw24-lab >/dev/null
printf 'public\nprivate\n' | "$bin/plenor" add 127.0.0.21 --name hub21 --mac 02:32:47:03:00:01 --type-name Q7HUB \
  >/dev/null
# The installed MIB definitions name the objects.
out=$("$bin/mibget" 127.0.0.11 sysName 2>&1) || fail "mibget: $out"

# shot NAME PROGRAM ARGS...: the program offscreen until it wrote the
# picture of its main window (status 0; 2 when a box or dialog was in front).
shot() {
  local name=$1 rc=0
  shift
  CORVAN_SCREENSHOT=$work/$name.png timeout 120 "$@" >"$work/$name.log" 2>&1 || rc=$?
  [[ -s $work/$name.png ]] || { cat "$work/$name.log" >&2; fail "$name wrote no screenshot"; }
  ((rc == 0)) || { cat "$work/$name.log" >&2; fail "$name ended with status $rc"; }
}
shot korvel "$bin/korvel" -n127.0.0.11
bash "$src/scripts/checkshot.sh" "$work/korvel.png" "Switch Port Statistics - sw24-lab" "Utilization Graph"
shot drelmax "$bin/drelmax" -n127.0.0.21
bash "$src/scripts/checkshot.sh" "$work/drelmax.png" "Security Configuration" "Node Access List"
id=$("$bin/trawl" define 127.0.0.11 --name ports --interval 1 "Port 1 In=ifInOctets.1@1")
"$bin/trawl" collect >"$work/collect.log" 2>&1 &
collector=$!
shot reports "$bin/reports" "D$id"
bash "$src/scripts/checkshot.sh" "$work/reports.png" "Statistics - 127.0.0.11 (sw24-lab)" "Port 1 In (Acc)"
echo "install_test: the installed programs ran from $prefix"
