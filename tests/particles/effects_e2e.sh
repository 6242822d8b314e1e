#!/usr/bin/env bash
# The real program on a private X server: F1, F3, F4 and x then F3, each on a fresh start,
# checked by counting pixels in screenshots. The screenshots stay in the given folder.
#   effects_e2e.sh <program> <count_pixels> <screenshot folder>
set -euo pipefail
program=$(realpath "$1")
count=$(realpath "$2")
shots=$3
cd "$(dirname "$0")/../.."  # the pictures load from Modeles/Particules below here
source scripts/lib/common.sh
mkdir -p "$shots"
export ASAN_OPTIONS=detect_leaks=0  # Mesa's driver leaks a little at exit

failures=0
APP_PID=
stop_program() {
  [ -n "$APP_PID" ] || return 0
  xdotool key Escape 2>/dev/null || true
  wait_for_exit "$APP_PID" 30 || { kill "$APP_PID" 2>/dev/null; wait "$APP_PID" 2>/dev/null; }
  APP_PID=
}
trap 'stop_program; stop_xvfb' EXIT
start_private_xvfb

start_program() {
  launch_program "$program" "$shots/stderr.txt"
  wait_for_picture "$shots/starting.png"  # keys go in once the frames run
}

shot() { screenshot "$shots/$1.png"; }

# expect <name> <shot> <class> <op> <value> [region]: one check on a pixel count.
expect() {
  local name=$1 file=$2 class=$3 op=$4 value=$5
  shift 5
  local n
  n=$("$count" "$shots/$file.png" "$class" "$@")
  if [ "$n" "$op" "$value" ]; then
    echo "ok: $name ($class pixels: $n)"
  else
    echo "FAIL: $name ($class pixels: $n, expected $op $value)"
    failures=$((failures + 1))
  fi
}

# F3: blue particles round the cubes at once, none left after 3 s.
start_program
shot before
expect "nothing but the cubes before a key" before particle -eq 0
xdotool key F3
sleep 0.1
shot f3_burst
expect "F3 shows blue within 0.3 s" f3_burst blue -gt 100
expect "the burst starts round the cubes" f3_burst blue -gt 30 412 284 612 484
sleep 3
shot f3_after
expect "the burst is gone after 3 s" f3_after blue -eq 0
stop_program

# F4: twinkles around the cubes and a glow on the ground under them.
start_program
xdotool key F4
sleep 1.0
shot f4_sparkle
expect "F4 shows the twinkles away from the centre" f4_sparkle particle -gt 40 0 0 1024 330
expect "F4 shows the glow round the cubes' foot" f4_sparkle particle -gt 1500 442 350 582 450
stop_program

# F1: a number (or the miss word) in a colour where red dominates.
start_program
xdotool key F1
sleep 0.15
shot f1_number
expect "F1 shows a red number" f1_number red -gt 150
stop_program

# x then F3: the debug view draws the burst as yellow quads.
start_program
xdotool key x
sleep 0.1
xdotool key F3
sleep 0.3
shot x_f3_debug
expect "x then F3 shows yellow quads" x_f3_debug yellow -gt 100
expect "and no textured blue" x_f3_debug blue -lt 20
stop_program

echo "screenshots in $shots"
[ "$failures" -eq 0 ]
