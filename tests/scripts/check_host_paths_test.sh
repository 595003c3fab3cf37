#!/usr/bin/env bash
# The main job's guard (scripts/check_host_paths) on folders standing for out/: it passes a
# folder whose files name no path of the tree on the host, and fails, naming the file, on one
# path of the tree planted anywhere under it, in a text or a binary file, or on a folder it
# cannot read.
set -uo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
check=$top/scripts/check_host_paths
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# A fresh out/ of the main job's shape: transcripts and the user's orders naming paths on the
# machine and relative to out/, a picture, and a path that only begins like the tree's.
fresh_out() {
  rm -rf "$work/out" && mkdir -p "$work/out/machine/sim"
  printf 'Setup copied C:\\WINDOWS\\CORVANE\\panel.CPL\n' > "$work/out/setup-transcript.txt"
  printf 'sheet screen machine/sim/hotkey-zoom.ppm\n' > "$work/out/machine/sim/user.txt"
  printf '\x89PNG\r\n\x1a\n\0\0\0' > "$work/out/desktop.png"
  printf 'built in %s-other/build\n' "$top" > "$work/out/step-1.log"
}

# case NAME EXPECTED-STATUS EXPECTED-FILE [PLANT-FILE CONTENT]: plants CONTENT into PLANT-FILE
# under a fresh out/ and runs the guard on it.
case_() {
  local name=$1 want=$2 named=$3
  fresh_out
  [ $# -gt 3 ] && printf '%b' "$5" > "$work/out/$4"
  local listed status
  listed=$("$check" "$work/out" 2>/dev/null)
  status=$?
  if [ "$status" -ne "$want" ] || [ "$listed" != "${named:+$work/out/$named}" ]; then
    echo "FAIL $name: status $status (want $want), listed '$listed' (want '${named:+$work/out/$named}')"
    failures=$((failures + 1))
  fi
}

case_ "no path of the host" 0 ""
case_ "the user's order naming a screen by the host's path" 1 machine/sim/user.txt \
  machine/sim/user.txt "sheet screen $top/out/machine/sim/hotkey-zoom.ppm\n"
case_ "a binary file holding the host's path" 1 machine/sim/board.mem machine/sim/board.mem "\0\1$top/out\0"
case_ "an index page naming a picture by the host's path" 1 index.html index.html "<img src=\"$top/out/a.png\">"

if "$check" "$work/missing" 2>/dev/null; then
  echo "FAIL a folder that is not there passes"
  failures=$((failures + 1))
fi

[ "$failures" -eq 0 ] && echo "check_host_paths: all cases pass"
exit $((failures > 0))
