#!/usr/bin/env bash
# End-to-end tests of the real program on its own Xvfb, driven with xdotool.
# Usage: e2e.sh CASE PROGRAM XTOOL OUTPUT-FOLDER   (run from the project root)
# Every wait polls with a generous limit: the sanitized build is slow, and timings are not
# asserted.
set -euo pipefail
CASE=$1
PROGRAM=$2
XTOOL=$3
OUT=$4/$CASE
source scripts/lib/common.sh
TP_XTOOL=$XTOOL
# Mesa's driver leaks a little at exit, which is not ours to report.
export ASAN_OPTIONS=detect_leaks=0

mkdir -p "$OUT"
rm -f "$OUT"/*.png
ERR="$OUT/stderr.txt"
APP_PID=

trap end_program_and_xvfb EXIT

fail() { fail_with_stderr "$@"; }

# Starts a server and the program, and waits for its first picture in $OUT/start.png.
start() {
  start_private_xvfb "$@" || fail "no X server"
  launch_program "$PROGRAM" "$ERR" || fail "the window did not open"
  wait_for_picture "$OUT/start.png" || fail "no first picture"
}

expect_exit_status() {
  wait_for_exit "$APP_PID" 120 || fail "still running 120 s after $2"
  [ "$APP_STATUS" = "$1" ] || fail "status $APP_STATUS after $2, expected $1"
  [ ! -s "$ERR" ] || fail "the program wrote on stderr"
}

is_grey() {  # FILE X Y
  local rgb
  rgb=$(convert "$1" -format "%[fx:round(255*p{$2,$3}.r)] %[fx:round(255*p{$2,$3}.g)] %[fx:round(255*p{$2,$3}.b)]" info:)
  for c in $rgb; do [ "$c" -ge 126 ] && [ "$c" -le 130 ] || return 1; done
}

box_area() {  # WxH+X+Y -> W*H
  local box=${1%%+*}
  echo $((${box%x*} * ${box#*x}))
}

case_window() {
  start
  [ "$(xdotool getwindowname "$APP_WINDOW")" = "$TP_TITLE" ] || fail "window name"
  xdotool getwindowgeometry "$APP_WINDOW" | grep -q "Geometry: ${TP_WIDTH}x${TP_HEIGHT}" ||
    fail "window size: $(xdotool getwindowgeometry "$APP_WINDOW")"
  local shot="$OUT/start.png" x y
  for x in 2 512 1021; do
    for y in 2 100 765; do is_grey "$shot" "$x" "$y" || fail "pixel $x,$y is not grey"; done
  done
  local box cx cy
  box=$(white_box "$shot")
  IFS='x+' read -r w h x y <<<"$box"
  cx=$((x + w / 2))
  cy=$((y + h / 2))
  [ $((cx - 512)) -le 30 ] && [ $((512 - cx)) -le 30 ] && [ $((cy - 384)) -le 40 ] &&
    [ $((384 - cy)) -le 40 ] || fail "the cube lines ($box) are not at the centre"
  [ "$w" -lt 200 ] && [ "$h" -lt 200 ] || fail "the cubes ($box) are not seen from afar"
  xdotool key Escape
  expect_exit_status 0 "Escape"
}

case_drag() {
  start
  wait_until_still "$OUT/before.png" || fail "the picture never settled"
  xdotool mousemove 500 384 mousedown 3
  # Each step waits for the view to turn, so the moves reach the program over several frames
  # with the button still down, as a hand's would.
  local i shown
  shown=$(screen_digest 312 184 400 400)
  for i in $(seq 1 8); do
    xdotool mousemove $((500 + i * 30)) $((384 + i * 6))
    wait_for_screen_change "$shown" 312 184 400 400 || fail "the view did not turn at step $i of the drag"
    shown=$SCREEN_DIGEST
  done
  # The button goes up while the program is stopped, so the picture at the release is the one
  # the hand left, however slow the machine; any change after that is the camera coasting.
  kill -STOP "$APP_PID"
  xdotool mouseup 3
  local released
  released=$(screen_digest 312 184 400 400)
  screenshot "$OUT/released.png"
  kill -CONT "$APP_PID"
  [ "$(pixels_differing "$OUT/before.png" "$OUT/released.png")" -gt 100 ] ||
    fail "the drag did not turn the view"
  wait_until_still "$OUT/settled.png" || fail "the view never stopped coasting"
  [ "$(screen_digest 312 184 400 400)" != "$released" ] ||
    fail "the view did not keep moving after the release"
  xdotool key Escape
  expect_exit_status 0 "Escape"
}

case_wheel() {
  start
  wait_until_still "$OUT/before.png" || fail "the picture never settled"
  xdotool mousemove 512 384 click 4 click 4
  wait_until_still "$OUT/after.png" || fail "the zoom never stopped"
  local before after
  before=$(box_area "$(white_box "$OUT/before.png")")
  after=$(box_area "$(white_box "$OUT/after.png")")
  [ "$after" -gt $((before * 2)) ] || fail "wheel-up did not make the cubes larger ($before -> $after)"
  xdotool key Escape
  expect_exit_status 0 "Escape"
}

# Escape ends the program at once, and what was asked just before is all there by then: the
# screenshot of a p pressed with it, and the path it printed on a stdout that is a file.
case_escape() {
  local root
  root=$(pwd)
  rm -rf "$OUT/run"
  mkdir -p "$OUT/run"
  ln -s "$root/Modeles" "$OUT/run/Modeles"
  start_private_xvfb || fail "no X server"
  cd "$OUT/run"
  launch_program "$PROGRAM" "$ERR" >"$OUT/stdout.txt" || fail "the window did not open"
  cd "$root"
  wait_for_picture "$OUT/start.png" || fail "no first picture"
  xdotool key p Escape
  expect_exit_status 0 "Escape"
  [ "$(cat "$OUT/stdout.txt")" = "out/screenshot-0001.png" ] ||
    fail "printed before Escape: '$(cat "$OUT/stdout.txt")'"
  [ "$(identify -format %wx%h "$OUT/run/out/screenshot-0001.png")" = "${TP_WIDTH}x${TP_HEIGHT}" ] ||
    fail "the screenshot taken with Escape is not whole"
}

# With Caps Lock on the modifier byte is Shift, so Escape does not count.
case_capslock() {
  start
  xdotool key Caps_Lock
  xset q | grep -q "Caps Lock: *on" || fail "Caps Lock did not turn on"
  wait_until_still "$OUT/before.png" || fail "the picture never settled"
  # Alive before Escape, so that a run ended by an Escape left down by an earlier one is not
  # taken for Escape counting with Caps Lock on.
  is_running "$APP_PID" || fail "the program ended before Escape was pressed"
  xdotool key Escape
  # Events arrive in order: once the wheel's zoom shows, the Escape before it was polled.
  xdotool mousemove 512 384 click 4
  local i changed=0
  for i in $(seq 1 600); do
    screenshot "$OUT/after.png"
    [ "$(pixels_differing "$OUT/before.png" "$OUT/after.png")" -gt 0 ] && { changed=1; break; }
    is_running "$APP_PID" || break
    sleep 0.2
  done
  is_running "$APP_PID" || fail "Escape ended the program while Caps Lock was on"
  [ "$changed" = 1 ] || fail "the program stopped drawing"
  xdotool key Caps_Lock
  xset q | grep -q "Caps Lock: *off" || fail "Caps Lock did not turn off"
  xdotool key Escape
  expect_exit_status 0 "Escape with Caps Lock off"
}

case_close() {
  start
  "$XTOOL" close "$APP_WINDOW" || fail "could not ask the window to close"
  expect_exit_status 0 "closing the window"
}

case_nodisplay() {
  local status=0
  env -u DISPLAY "$PROGRAM" 2>"$ERR" || status=$?
  [ "$status" = 1 ] || fail "status $status with no DISPLAY, expected 1"
  local expected="Test Particules: cannot open the window: X11: The DISPLAY environment variable is missing"
  [ "$(cat "$ERR")" = "$expected" ] || fail "stderr: $(cat "$ERR")"
}

case_noglx() {
  start_private_xvfb -extension GLX || fail "no X server"
  local status=0
  "$PROGRAM" 2>"$ERR" || status=$?
  [ "$status" = 1 ] || fail "status $status with no GLX, expected 1"
  [ "$(wc -l <"$ERR")" = 1 ] && grep -q "^Test Particules: cannot open the window: GLX: " "$ERR" ||
    fail "stderr: $(cat "$ERR")"
}

"case_$CASE"
echo "PASS: $CASE"
