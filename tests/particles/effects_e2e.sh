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

# expect_pressing <key> <seconds> <name> <shot> <class> <op> <value> [region]: presses the key
# and takes a screenshot until the count passes or the time is up. On a loaded machine one
# screenshot can take longer than a number lives (1 s): each press spawns the effect afresh,
# so what the key shows stays on the screen until a screenshot catches it.
expect_pressing() {
  local key=$1 limit=$2 name=$3 file=$4 class=$5 op=$6 value=$7
  shift 7
  local n deadline=$((SECONDS + limit))
  while :; do
    xdotool key "$key"
    shot "$file"
    n=$("$count" "$shots/$file.png" "$class" "$@")
    if [ "$n" "$op" "$value" ]; then
      echo "ok: $name ($class pixels: $n)"
      return 0
    fi
    [ "$SECONDS" -lt "$deadline" ] || break
  done
  echo "FAIL: $name ($class pixels: $n, expected $op $value within ${limit} s)"
  failures=$((failures + 1))
}

# cubes_area <shot>: the area of the box round the white cube lines.
cubes_area() {
  local box
  box=$(white_box "$shots/$1.png")
  box=${box%%+*}
  echo $((${box%x*} * ${box#*x}))
}

# zoom_out <from> <to>: one wheel notch down, then screenshots into <to> until the cubes look
# smaller than in the shot <from>: the program has polled the wheel and drawn a frame since.
zoom_out() {
  local before i
  before=$(cubes_area "$1")
  xdotool mousemove 512 384 click 5
  for i in $(seq 1 600); do
    shot "$2"
    [ "$(cubes_area "$2")" -lt "$before" ] && return 0
    sleep 0.2
  done
  echo "FAIL: the wheel did not move the camera"
  failures=$((failures + 1))
}

# F3: blue particles round the cubes at once, none left 3 s after they showed.
start_program
shot before
expect "nothing but the cubes before a key" before particle -eq 0
expect_pressing F3 30 "F3 shows blue particles" f3_burst blue -gt 100
expect "the burst starts round the cubes" f3_burst blue -gt 30 412 284 612 484
# The last burst's particles die 2.5 s after its key, which came before this shot. The first
# frame to poll the wheel after the wait updates them past their lifetimes and removes them
# (it still draws them once); the frame that shows a second notch comes after it.
sleep 3
shot f3_waited
zoom_out f3_waited f3_zoomed
zoom_out f3_zoomed f3_after
expect "the burst is gone 3 s after it showed" f3_after blue -eq 0
stop_program

# F4: twinkles around the cubes and a glow on the ground under them.
start_program
expect_pressing F4 30 "F4 shows the glow round the cubes' foot" f4_sparkle particle -gt 1500 442 350 582 450
expect_pressing F4 30 "F4 shows the twinkles away from the centre" f4_twinkles particle -gt 40 0 0 1024 330
stop_program

# F1: a number (or the miss word) in a colour where red dominates.
start_program
expect_pressing F1 30 "F1 shows a red number" f1_number red -gt 150
stop_program

# x then F3: the debug view draws the burst as yellow quads. Keys arrive in order, and an x
# polled in the same frame as F3 still counts first, so F3 needs no pause after x.
start_program
xdotool key x
expect_pressing F3 30 "x then F3 shows yellow quads" x_f3_debug yellow -gt 100
expect "and no textured blue" x_f3_debug blue -lt 20
stop_program

echo "screenshots in $shots"
[ "$failures" -eq 0 ]
