#!/usr/bin/env bash
# End-to-end tests of the keyboard and the window on real X setups, each case on its own
# Xvfb: layouts switched with setxkbmap, keys pressed by X keycode through XTest (so that the
# layout decides what they type), keys held before start, a resized window.
# Usage: keyboard_e2e.sh CASE PROGRAM KEYPROBE KEYTOOL OUTPUT-FOLDER   (from the project root)
# The key probe is the key table on the program's own keyboard host; it prints "POLL CODE"
# when a watched code's counter reads 1. Every wait polls with a generous limit; a key that
# must not count is checked once a later key has counted, as events arrive in order.
set -euo pipefail
CASE=$1
PROGRAM=$2
PROBE=$3
KEYTOOL=$4
OUT=$5/$CASE
source scripts/lib/common.sh
# Mesa's driver leaks a little at exit, which is not ours to report.
export ASAN_OPTIONS=detect_leaks=0

mkdir -p "$OUT"
rm -f "$OUT"/*.png "$OUT"/*.txt
ERR="$OUT/stderr.txt"
COUNTS="$OUT/probe.txt"
APP_PID=
PROBE_PID=

cleanup() {
  local pid
  for pid in "$APP_PID" "$PROBE_PID"; do
    if [ -n "$pid" ] && is_running "$pid"; then kill "$pid" 2>/dev/null || true; fi
  done
  stop_xvfb
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  [ -s "$ERR" ] && { echo "--- stderr:" >&2; cat "$ERR" >&2; }
  [ -s "$COUNTS" ] && { echo "--- probe:" >&2; cat "$COUNTS" >&2; }
  exit 1
}

# start_probe CODE...: the probe's window open and its first poll done.
start_probe() {
  "$PROBE" "$@" >"$COUNTS" 2>"$ERR" &
  PROBE_PID=$!
  local i
  for i in $(seq 1 600); do
    grep -q '^0 ready$' "$COUNTS" && return 0
    is_running "$PROBE_PID" || fail "the probe ended"
    sleep 0.2
  done
  fail "the probe did not start"
}

counted() {  # CODE -> how many polls found it at 1
  grep -c " $1\$" "$COUNTS" || true
}

wait_counted() {  # CODE N
  local i
  for i in $(seq 1 600); do
    [ "$(counted "$1")" -ge "$2" ] && return 0
    sleep 0.1
  done
  fail "code $1 counted $(counted "$1") times, expected $2"
}

expect_counted() {  # CODE N WHAT
  [ "$(counted "$1")" = "$2" ] || fail "$3: code $1 counted $(counted "$1") times, expected $2"
}

# X keycodes of the pc105 keyboard: x (QWERTY), b (QWERTY; x on Dvorak), q, Escape, F1,
# Left Ctrl, Left Alt, Right Alt (AltGr on layouts that have it), Page Up.
KC_X=53
KC_B=56
KC_Q=24
KC_ESCAPE=9
KC_F1=67
KC_CTRL=37
KC_ALT=64
KC_RALT=108
KC_PRIOR=112

# Two groups, Cyrillic first: the x key types x only while the Latin group is active.
case_groups() {
  start_private_xvfb || fail "no X server"
  setxkbmap -layout ru,us || fail "setxkbmap"
  start_probe 120 1
  "$KEYTOOL" tap $KC_X tap $KC_F1
  wait_counted 1 1
  expect_counted 120 0 "x key in the Cyrillic group"
  "$KEYTOOL" group 1 tap $KC_X
  wait_counted 120 1
  "$KEYTOOL" group 0 tap $KC_X tap $KC_F1
  wait_counted 1 2
  expect_counted 120 1 "x key back in the Cyrillic group"
}

# AltGr (level three) counts as Ctrl+Alt, and so does a real Ctrl+Alt chord. A modifier is
# let go only once Page Up (which counts whatever the modifiers) shows that q was polled with
# it; not F1, which the server takes for a console switch with Ctrl+Alt.
case_altgr() {
  start_private_xvfb || fail "no X server"
  setxkbmap -layout de || fail "setxkbmap"
  start_probe 64 113 256
  "$KEYTOOL" down $KC_RALT tap $KC_PRIOR
  wait_counted 256 1
  "$KEYTOOL" tap $KC_Q tap $KC_PRIOR
  wait_counted 256 2
  "$KEYTOOL" up $KC_RALT down $KC_CTRL down $KC_ALT tap $KC_PRIOR
  wait_counted 256 3
  "$KEYTOOL" tap $KC_Q tap $KC_PRIOR
  wait_counted 256 4
  "$KEYTOOL" up $KC_ALT up $KC_CTRL tap $KC_Q
  wait_counted 113 1
  expect_counted 64 2 "q with AltGr, then with Ctrl+Alt"
  expect_counted 113 1 "q with AltGr, with Ctrl+Alt, then alone"
}

# The first layout change after start-up counts: on Dvorak the key of QWERTY's b types x.
case_dvorak() {
  start_private_xvfb || fail "no X server"
  setxkbmap -layout us || fail "setxkbmap"
  start_probe 120 1
  "$KEYTOOL" tap $KC_X
  wait_counted 120 1
  setxkbmap -layout us -variant dvorak || fail "setxkbmap dvorak"
  "$KEYTOOL" tap $KC_B
  wait_counted 120 2
  "$KEYTOOL" tap $KC_X tap $KC_F1
  wait_counted 1 1
  expect_counted 120 2 "QWERTY's x key on Dvorak"
}

# With auto-repeat off only the server's key state shows a key held before start: the first
# poll finds Escape at 1, and the program ends by itself.
case_heldescape() {
  start_private_xvfb || fail "no X server"
  xset r off
  "$KEYTOOL" down $KC_ESCAPE
  start_probe 28
  [ "$(head -n 1 "$COUNTS")" = "1 28" ] || fail "Escape was not at 1 at the first poll"
  kill "$PROBE_PID"
  "$PROGRAM" 2>"$ERR" &
  APP_PID=$!
  wait_for_exit "$APP_PID" 120 || fail "still running 120 s after starting with Escape held"
  [ "$APP_STATUS" = 0 ] || fail "status $APP_STATUS"
  [ ! -s "$ERR" ] || fail "the program wrote on stderr"
}

# A key pressed while the focus is elsewhere counts once the window has the focus again
# (auto-repeat off: otherwise the repeats would bring it).
case_focus() {
  start_private_xvfb || fail "no X server"
  xset r off
  start_probe 28 1
  local probe
  probe=$(xdotool search --name '^Key Probe$' | head -n 1)
  [ -n "$probe" ] || fail "no probe window"
  # The pointer off the window, so that with the focus on the root the keys go to the root.
  xdotool mousemove 1200 1000
  "$KEYTOOL" focus root down $KC_ESCAPE focus "$probe"
  wait_counted 28 1
  "$KEYTOOL" up $KC_ESCAPE
}

# A key held while the focus goes away and comes back: held through, it is one hold (no
# second press, its counter rising at every poll from press to release); released while the
# focus was away, it is up once the focus is back; pressed while away, it counts once then.
# The probe polls with the focus away before it comes back, so a hold ended at the focus
# loss would show.
pressed_at() {  # CODE -> the poll of its last press
  grep " $1\$" "$COUNTS" | tail -n 1 | cut -d' ' -f1
}

ups() {  # CODE -> its "up after N polls" lines
  grep -c " $1 up after " "$COUNTS" || true
}

wait_line() {  # PATTERN N: N lines of the probe match
  local i
  for i in $(seq 1 600); do
    [ "$(grep -c "$1" "$COUNTS" || true)" -ge "$2" ] && return 0
    sleep 0.1
  done
  fail "expected $2 lines matching '$1'"
}

# CODE N WHAT: the Nth release came after a hold whose counter rose at every poll since the
# last press
expect_one_hold() {
  local line up held press
  line=$(grep " $1 up after " "$COUNTS" | sed -n "$2p")
  up=$(cut -d' ' -f1 <<<"$line")
  held=$(cut -d' ' -f5 <<<"$line")
  press=$(pressed_at "$1")
  [ "$held" = $((up - press)) ] ||
    fail "$3: the counter read $held at the release, $((up - press)) polls after the press"
}

case_focushold() {
  start_private_xvfb || fail "no X server"
  xset r off
  start_probe 120 1
  local probe
  probe=$(xdotool search --name '^Key Probe$' | head -n 1)
  [ -n "$probe" ] || fail "no probe window"
  xdotool mousemove 1200 1000  # off the window: with the focus on the root, keys go there
  "$KEYTOOL" focus "$probe" tap $KC_F1
  wait_counted 1 1
  away() {  # the focus on the root until the probe has polled without it
    local outs
    outs=$(grep -c 'focus out$' "$COUNTS" || true)
    "$KEYTOOL" focus root
    wait_line 'focus out$' $((outs + 1))
    sleep 0.3
  }
  back() {
    local ins
    ins=$(grep -c 'focus in$' "$COUNTS" || true)
    "$KEYTOOL" focus "$probe"
    wait_line 'focus in$' $((ins + 1))
  }

  "$KEYTOOL" down $KC_X
  wait_counted 120 1
  away
  back
  sleep 0.3
  "$KEYTOOL" up $KC_X
  wait_line ' 120 up after ' 1
  expect_counted 120 1 "x held through a focus change"
  expect_one_hold 120 1 "x held through a focus change"

  "$KEYTOOL" down $KC_X
  wait_counted 120 2
  away
  "$KEYTOOL" up $KC_X
  back
  wait_line ' 120 up after ' 2
  expect_counted 120 2 "x released while the focus was away"
  expect_one_hold 120 2 "x released while the focus was away"

  away
  "$KEYTOOL" down $KC_X
  back
  wait_counted 120 3
  "$KEYTOOL" up $KC_X
  wait_line ' 120 up after ' 3
  expect_counted 120 3 "x pressed while the focus was away"
  expect_one_hold 120 3 "x pressed while the focus was away"
  [ "$(ups 120)" = 3 ] || fail "x went up $(ups 120) times, expected 3"
}

# A run ended by an Escape whose release never reached the server (sent to a window that
# was gone by then) leaves Escape held, and the server repeats it into the next run. Caps
# Lock still keeps it from counting, held or pressed again; with Caps Lock off it ends the run.
case_stuckescape() {
  start_private_xvfb || fail "no X server"
  launch_program "$PROGRAM" "$ERR" || fail "the window did not open"
  "$KEYTOOL" down $KC_ESCAPE
  wait_for_exit "$APP_PID" 120 || fail "the first run did not end on Escape"
  xdotool key Caps_Lock
  xset q | grep -q "Caps Lock: *on" || fail "Caps Lock did not turn on"
  launch_program "$PROGRAM" "$ERR" || fail "the second run ended before its window opened"
  wait_for_picture "$OUT/start.png" || fail "no first picture"
  wait_until_still "$OUT/before.png" || fail "the picture never settled"
  is_running "$APP_PID" || fail "the held Escape ended the run with Caps Lock on"
  # Once the wheel's zoom shows, the Escape before it was polled.
  xdotool key Escape mousemove 512 384 click 4
  wait_until_still "$OUT/after.png" || fail "the zoom never stopped"
  [ "$(pixels_differing "$OUT/before.png" "$OUT/after.png")" -gt 0 ] || fail "no zoom"
  is_running "$APP_PID" || fail "Escape ended the run with Caps Lock on"
  xdotool key Caps_Lock key Escape
  wait_for_exit "$APP_PID" 120 || fail "Escape with Caps Lock off did not end the run"
  [ "$APP_STATUS" = 0 ] || fail "status $APP_STATUS"
}

shot() {  # W H FILE: that much of the screen from the top left
  import -silent -window root -crop "$1x$2+0+0" +repage "$3"
}

still() {  # W H FILE: screenshots until two in a row agree
  local i
  shot "$1" "$2" "$3.previous.png"
  for i in $(seq 1 240); do
    sleep 0.5
    shot "$1" "$2" "$3"
    [ "$(pixels_differing "$3.previous.png" "$3")" = 0 ] && return 0
    mv "$3" "$3.previous.png"
  done
  fail "the picture kept changing"
}

# "W H X Y" of the cube lines in FILE
cube_box() {
  local box
  box=$(white_box "$1")
  IFS='x+' read -r w h x y <<<"$box"
  echo "$w $h $x $y"
}

# The picture keeps its proportions and its centre at any window size.
case_resize() {
  start_private_xvfb || fail "no X server"
  launch_program "$PROGRAM" "$ERR" || fail "the window did not open"
  wait_for_picture "$OUT/start.png" || fail "no first picture"
  still 1024 768 "$OUT/start.png"
  local w0 h0 x0 y0 w h x y
  read -r w0 h0 x0 y0 <<<"$(cube_box "$OUT/start.png")"
  xdotool windowsize "$APP_WINDOW" 600 1000
  still 600 1000 "$OUT/tall.png"
  read -r w h x y <<<"$(cube_box "$OUT/tall.png")"
  echo "cubes ${w0}x${h0} at 1024 x 768, ${w}x${h} at 600 x 1000"
  # Height over width within 5 % of the starting picture's; scaled by 1000 / 768.
  [ $((100 * h * w0 / (w * h0))) -ge 95 ] && [ $((100 * h * w0 / (w * h0))) -le 105 ] ||
    fail "the cubes' proportions changed: ${w0}x${h0} -> ${w}x${h}"
  [ $((100 * h / h0)) -ge 120 ] && [ $((100 * h / h0)) -le 140 ] ||
    fail "the cubes did not scale with the height: ${h0} -> ${h}"
  local cx=$((x + w / 2)) cy=$((y + h / 2))
  [ $((cx - 300)) -le 30 ] && [ $((300 - cx)) -le 30 ] && [ $((cy - 500)) -le 50 ] &&
    [ $((500 - cy)) -le 50 ] || fail "the cubes are not at the centre of 600 x 1000: $cx,$cy"
  xdotool windowsize "$APP_WINDOW" 300 200
  still 300 200 "$OUT/small.png"
  read -r w h x y <<<"$(cube_box "$OUT/small.png")"
  echo "cubes ${w}x${h} at 300 x 200"
  [ "$h" -ge 10 ] && [ $((x + w / 2 - 150)) -le 15 ] && [ $((150 - x - w / 2)) -le 15 ] ||
    fail "the cubes are not seen whole at the centre of 300 x 200: ${w}x${h}+$x+$y"
  is_running "$APP_PID" || fail "the program ended"
  xdotool key Escape
  wait_for_exit "$APP_PID" 120 || fail "Escape did not end the run"
}

"case_$CASE"
echo "PASS: $CASE"
