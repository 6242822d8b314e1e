#!/usr/bin/env bash
# End-to-end tests of the playback keys on the real program, each on its own Xvfb, driven
# with xdotool and checked on screenshots. Every wait polls for its condition with a
# generous limit (the sanitized build is slow); no time is asserted.
# Usage: playback_e2e.sh CASE PROGRAM COUNT-PIXELS XTOOL OUTPUT-FOLDER   (from the project root)
set -euo pipefail
CASE=$1
PROGRAM=$(realpath "$2")
COUNT=$(realpath "$3")
XTOOL=$(realpath "$4")
OUT=$(realpath -m "$5/$CASE")
ROOT=$(pwd)
source scripts/lib/common.sh
TP_XTOOL=$XTOOL
export ASAN_OPTIONS=detect_leaks=0  # Mesa's driver leaks a little at exit

rm -rf "$OUT"
mkdir -p "$OUT"
ERR="$OUT/stderr.txt"
STDOUT="$OUT/stdout.txt"
APP_PID=

trap end_program_and_xvfb EXIT

fail() { fail_with_stderr "$@"; }

# The program runs in a folder of its own (its screenshots go below it) that sees the
# project's particle pictures.
start() {
  start_private_xvfb || fail "no X server"
  mkdir -p "$OUT/run"
  ln -s "$ROOT/Modeles" "$OUT/run/Modeles"
  cd "$OUT/run"
  launch_program "$PROGRAM" "$ERR" >"$STDOUT" || fail "the window did not open"
  wait_for_picture "$OUT/start.png" || fail "no first picture"
}

stop() {
  xdotool key Escape
  wait_for_exit "$APP_PID" 120 || fail "still running 120 s after Escape"
  [ "$APP_STATUS" = 0 ] || fail "status $APP_STATUS after Escape"
  [ ! -s "$ERR" ] || fail "the program wrote on stderr"
}

count() {  # FILE CLASS [LEFT TOP RIGHT BOTTOM]
  "$COUNT" "$OUT/$1.png" "${@:2}"
}

# wait_for NAME SECONDS CLASS OP VALUE [REGION]: screenshots into NAME.png until its count
# of CLASS pixels passes the test.
wait_for() {
  local name=$1 limit=$2 class=$3 op=$4 value=$5
  shift 5
  wait_for_pixels "$COUNT" "$OUT/$name.png" "$limit" "$class" "$op" "$value" "$@" ||
    fail "$name: $PIXELS $class pixels after ${limit} s, expected $op $value"
}

# polled NAME: a frame drawn after every key sent so far was polled, in NAME.png.
polled() {
  wait_until_polled "$COUNT" "$OUT/$1" || fail "$1: no frame drawn after the keys sent"
}

# wait_for_change NAME BEFORE SECONDS: screenshots into NAME.png until it differs from
# BEFORE.png in more than 50 pixels.
wait_for_change() {
  local deadline=$(($SECONDS + $3))
  while :; do
    screenshot "$OUT/$1.png"
    [ "$(pixels_differing "$OUT/$2.png" "$OUT/$1.png")" -gt 50 ] && return 0
    [ "$SECONDS" -lt "$deadline" ] || break
    sleep 0.1
  done
  fail "$1: the picture did not change from $2 within $3 s"
}

# On a loaded machine a frame of the sanitized build can take long enough for a burst to
# live and die between two screenshots; slowed down, the effects stay on screen for many
# frames. The display shows when frames go by (its frame time changes), so each Down is
# known to have been seen before the next is pressed; then the display goes off again.
slow_down() {  # TIMES
  xdotool key h
  wait_for hud-on "$TP_WAIT" particle -gt 2000 0 0 500 100
  local i
  for i in $(seq 1 "$1"); do
    local digest
    digest=$(screen_digest 0 0 660 100)
    xdotool key Down
    # Two new pictures: the second was drawn after a poll that followed the press.
    wait_for_screen_change "$digest" 0 0 660 100 &&
      wait_for_screen_change "$SCREEN_DIGEST" 0 0 660 100 || fail "the display stopped changing"
  done
  xdotool key h
  wait_for hud-off "$TP_WAIT" particle -eq 0 0 0 500 100
}

# The burst caught in flight, paused: still for good while its particles stay on screen.
# Without the pause it would keep moving for 2.5 s and then leave only the cubes.
pause_burst() {
  xdotool key F3
  wait_for burst "$TP_WAIT" blue -gt 100
  xdotool key space
  polled paused-polled
  wait_until_still "$OUT/paused.png" || fail "the picture never stood still"
  [ "$(count paused blue)" -gt 100 ] || fail "the burst went on and ended instead of pausing"
  polled paused-later
  [ "$(pixels_differing "$OUT/paused.png" "$OUT/paused-later.png")" = 0 ] ||
    fail "two screenshots with frames drawn between them differ while paused"
}

case_pause() {
  start
  slow_down 4  # a sixteenth
  pause_burst
  # The camera is on the window's clock: a right-drag turns the view while paused.
  # Each move waits for the view to turn, so the drag reaches the program over many frames.
  xdotool mousemove 500 384 mousedown 3
  polled drag-pressed
  local i view
  view=$(screen_digest 312 184 400 400)
  for i in $(seq 1 8); do
    xdotool mousemove $((500 + i * 30)) 384
    wait_for_screen_change "$view" 312 184 400 400 || fail "the view did not turn at step $i of the drag"
    view=$SCREEN_DIGEST
  done
  xdotool mouseup 3
  wait_for_change turned paused "$TP_WAIT"
  wait_until_still "$OUT/turned-still.png" || fail "the view never stopped coasting"
  [ "$(count turned-still blue)" -gt 100 ] || fail "the burst did not stay paused while turning"
  # One step moves the particles a frame and leaves them still again.
  xdotool key Right
  wait_for_change stepped turned-still "$TP_WAIT"
  wait_until_still "$OUT/stepped-still.png" || fail "a step did not stay a single step"
  [ "$(count stepped-still blue)" -gt 100 ] || fail "the step ran the burst to its end"
  # Space again: the burst plays on.
  xdotool key space
  wait_for_change resumed stepped-still "$TP_WAIT"
  stop
}

case_hud() {
  start
  local before
  before=$(count start particle 0 0 500 100)
  [ "$before" = 0 ] || fail "$before non-grey pixels in the corner before h"
  xdotool key h
  wait_for hud "$TP_WAIT" particle -gt 2000 0 0 500 100
  [ "$(count hud white 0 0 700 100)" -gt 300 ] || fail "no white text in the display"
  [ "$(count hud particle 0 200 1024 768)" = 0 ] || fail "the display reaches below its corner"
  xdotool key h
  wait_for hidden "$TP_WAIT" particle -eq 0 0 0 500 100
  stop
}

case_screenshot() {
  start
  xdotool key F4 p
  local i
  for i in $(seq 1 600); do
    [ -s "$STDOUT" ] && break
    sleep 0.1
  done
  [ "$(cat "$STDOUT")" = "out/screenshot-0001.png" ] || fail "stdout: $(cat "$STDOUT")"
  local file="$OUT/run/out/screenshot-0001.png"
  [ "$(identify -format '%m %wx%h' "$file")" = "PNG 1024x768" ] ||
    fail "$(identify "$file" 2>&1)"
  xdotool key p
  for i in $(seq 1 600); do
    [ "$(wc -l <"$STDOUT")" = 2 ] && break
    sleep 0.1
  done
  [ "$(sed -n 2p "$STDOUT")" = "out/screenshot-0002.png" ] || fail "stdout: $(cat "$STDOUT")"
  [ -s "$OUT/run/out/screenshot-0002.png" ] || fail "no second screenshot"
  stop
}

case_replay() {
  start
  slow_down 2  # a quarter
  xdotool key F3
  wait_for burst "$TP_WAIT" blue -gt 100
  wait_for gone "$TP_WAIT" blue -eq 0
  xdotool key r
  wait_for again "$TP_WAIT" blue -gt 100
  wait_for gone-again "$TP_WAIT" blue -eq 0
  stop
}

# o: the legend at the bottom left, with its line of figures in white over its box and the
# band colours below; the burst's pixels painted. o again: the picture of before.
case_overdraw() {
  start
  slow_down 2
  pause_burst
  xdotool key o
  wait_for overdraw "$TP_WAIT" blue -gt 150 8 738 22 752  # the first band's swatch, 14 x 14
  [ "$(count overdraw white 0 712 700 732)" -gt 100 ] || fail "no figures over the legend"
  [ "$(count overdraw particle 0 736 700 754)" -gt 1000 ] || fail "no band colours in the legend"
  [ "$(pixels_differing "$OUT/paused.png" "$OUT/overdraw.png")" -gt 5000 ] ||
    fail "the burst's pixels were not painted"
  xdotool key o
  wait_for plain "$TP_WAIT" blue -lt 150 8 738 22 752
  wait_until_still "$OUT/plain.png" || fail "the picture never stood still"
  [ "$(pixels_differing "$OUT/paused.png" "$OUT/plain.png")" = 0 ] ||
    fail "o twice did not give the picture back"
  stop
}

# b: black, then white, the checkerboard and the grey of the start again.
case_background() {
  start
  xdotool key b
  wait_for black "$TP_WAIT" black -gt 700000
  xdotool key b
  wait_for white "$TP_WAIT" white -gt 700000
  xdotool key b
  wait_for checker "$TP_WAIT" particle -gt 700000
  xdotool key b
  wait_for grey "$TP_WAIT" particle -eq 0
  stop
}

# Home, then Right twice: frame 2 of the burst. Right again, then Left: frame 2 again, to
# the pixel, as the effect is played again from its spawn on the same clock.
case_back() {
  start
  slow_down 2
  pause_burst
  xdotool key Home
  wait_for_change home paused "$TP_WAIT"
  local step
  for step in 1 2 3; do
    xdotool key Right
    wait_for_change "right-$step" "$([ "$step" = 1 ] && echo home || echo "right-$((step - 1))-still")" "$TP_WAIT"
    wait_until_still "$OUT/right-$step-still.png" || fail "step $step never stood still"
  done
  xdotool key Left
  wait_for_change left right-3-still "$TP_WAIT"
  wait_until_still "$OUT/left-still.png" || fail "the picture never stood still after Left"
  [ "$(pixels_differing "$OUT/right-2-still.png" "$OUT/left-still.png")" = 0 ] ||
    fail "Left after Right did not give the picture of frame 2 back"
  stop
}

case_options() {
  local status=0
  "$PROGRAM" --help >"$STDOUT" 2>"$ERR" || status=$?
  [ "$status" = 0 ] || fail "--help: status $status"
  grep -q "^Usage: testparticules \[--seed N\]" "$STDOUT" || fail "--help: $(cat "$STDOUT")"
  [ ! -s "$ERR" ] || fail "--help wrote on stderr"
  local args
  for args in "--fast" "--seed" "--seed ten" "F3"; do
    status=0
    # shellcheck disable=SC2086
    env -u DISPLAY "$PROGRAM" $args >"$STDOUT" 2>"$ERR" || status=$?
    [ "$status" = 2 ] || fail "'$args': status $status, expected 2"
    [ "$(wc -l <"$ERR")" = 1 ] || fail "'$args': $(cat "$ERR")"
    [ ! -s "$STDOUT" ] || fail "'$args' wrote on stdout"
  done
  : >"$ERR"
}

# f frames the live particles: a column risen out of the top of the starting view, paused,
# comes whole into the middle of the window; f again gives the same picture as before.
case_frame() {
  start_private_xvfb || fail "no X server"
  mkdir -p "$OUT/run/Modeles/Effets"
  ln -s "$ROOT/Modeles/Particules" "$OUT/run/Modeles/Particules"
  cp "$ROOT/tests/tools/framing/column.toml" "$OUT/run/Modeles/Effets/F5.toml"
  cd "$OUT/run"
  launch_program "$PROGRAM" "$ERR" >"$STDOUT" || fail "the window did not open"
  wait_for_picture "$OUT/start.png" || fail "no first picture"
  slow_down 2
  xdotool key F5
  wait_for risen "$TP_WAIT" particle -gt 0 0 0 1024 3
  xdotool key space
  polled paused-polled
  wait_until_still "$OUT/paused.png" || fail "the picture never stood still"
  local over under
  over=$(count paused particle 0 0 1024 384)
  under=$(count paused particle 0 384 1024 768)
  [ "$over" -gt $((4 * under)) ] || fail "the column is not above the middle: $over over, $under under"
  xdotool key f
  wait_for_change framed paused "$TP_WAIT"
  wait_until_still "$OUT/framed.png" || fail "the framed picture never stood still"
  # The box of what the particles draw: neither the grey ground nor the white cube lines.
  local box width height x y
  box=$(convert "$OUT/framed.png" -fuzz 2% -fill black -opaque 'rgb(128,128,128)' \
    -fill black -opaque white -fill white +opaque black -format '%@' info:)
  IFS='x+' read -r width height x y <<<"$box"
  echo "framed: the particles drawn in $box"
  local top=$y bottom=$((768 - y - height)) left=$x right=$((1024 - x - width))
  [ "$top" -gt 0 ] && [ "$bottom" -gt 0 ] || fail "the framed column is cut ($box)"
  [ $((height * 10)) -gt $((768 * 8)) ] || fail "the framed column does not fill the height ($box)"
  [ $(((top - bottom) * (top - bottom))) -lt $((77 * 77)) ] ||
    fail "the framed column is not centred up and down: $top over it, $bottom under it"
  [ $(((left - right) * (left - right))) -lt $((102 * 102)) ] ||
    fail "the framed column is not centred left and right: $left, $right"
  xdotool key f
  wait_for_change back framed "$TP_WAIT"
  wait_until_still "$OUT/back.png" || fail "the picture never stood still after f again"
  [ "$(pixels_differing "$OUT/paused.png" "$OUT/back.png")" = 0 ] ||
    fail "f again did not give the camera of before back"
  stop
}

"case_$CASE"
echo "PASS: $CASE"
