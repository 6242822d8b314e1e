#!/usr/bin/env bash
# The inspector writing a whole field on the real program, on a private X server: the smoke
# example as F5; the colour picker of its colour curve's last stop opens wholly inside the
# 1024 x 768 window, and stays inside when the window is made smaller; a click on + beside turbulence writes that one line into the file, the
# watcher reads it, and the same frame of the same press, stepped to with Home and Right, shows
# the smoke moved by it.
#   inspector_add_e2e.sh <program> <count_pixels> <screenshot folder>
set -euo pipefail
source "$(dirname "$0")/../effects/e2e_lib.sh" "$@"

cp "$project/Modeles/Effets/examples/smoke.toml" "$effects/F5.toml"
cp "$effects/F5.toml" "$shots/F5-before.toml"
left="0 0 600 768"  # the part of the window the panel leaves free

start_program
wait_for_line "$shots/stdout.txt" "^Test Particules: F5 plays Modeles/Effets/F5.toml " 1 "F5 is bound"
PRESS=F5 expect_soon "$TP_WAIT" "F5 draws the smoke" smoke dark -gt 500 $left
xdotool key i
expect_soon "$TP_WAIT" "i opens the panel" panel dark -gt 100000 620 0 1024 768

# The panel scrolled to its end (the wheel over it is the panel's): the colour curve's last
# stop's square, at the panel's right, opens the picker. Its hue bar (the only green there is)
# must show whole, and not run to the window's edge, where the window would cut it.
xdotool mousemove 800 400
for k in $(seq 1 40); do xdotool click 5; done
later_shot scrolled
xdotool mousemove 932 270 click 1
expect_soon "$TP_WAIT" "the picker opens" picker green -gt 1000 0 0 1024 768
edge=$("$count" "$shots/picker.png" green 1016 0 1024 768)
[ "$edge" -eq 0 ] && pass "the picker is wholly inside the window" ||
  fail "the picker runs to the window's edge ($edge green pixels there)"
# The window made narrower and shorter with the picker open: the picker follows (Dear ImGui
# places a popup only as it opens).
window=$(xdotool search --name "^$TP_TITLE\$" | head -1)
xdotool windowsize "$window" 900 640
# (Beyond the window the screen is black: only the window's part is looked at.)
expect_soon "$TP_WAIT" "the picker comes into the narrower window" narrow green -gt 1000 0 0 892 640
edge=$("$count" "$shots/narrow.png" green 892 0 900 640)
[ "$edge" -eq 0 ] && pass "the picker is wholly inside the narrower window" ||
  fail "the picker runs to the narrower window's edge ($edge green pixels there)"
xdotool windowsize "$window" "$TP_WIDTH" "$TP_HEIGHT"
expect_soon "$TP_WAIT" "the window is whole again" wide dark -gt 100000 620 0 1024 768
xdotool mousemove 300 600 click 1  # outside it: it closes
expect_soon "$TP_WAIT" "the picker closes" picker-closed green -eq 0 0 0 1024 768

# frame_digest <name>: Home (the last press again at its first frame, paused), then Right to its
# frame 12, each step polled before the next, and the free part of the screen's digest.
frame_digest() {
  xdotool key Home
  later_shot "$1-home"
  for k in $(seq 1 12); do
    xdotool key Right
    later_shot "$1"
  done
  DARK=$("$count" "$shots/$1.png" dark $left)
  DIGEST=$(convert "$shots/$1.png" -crop 600x768+0+0 +repage rgb:- | md5sum)
}
frame_digest before
before=$DIGEST
frame_digest again
[ "$DIGEST" = "$before" ] && pass "frame 12 of the press shows the same twice" ||
  fail "frame 12 of the press differs from one replay to the next"
[ "$DARK" -gt 200 ] && pass "frame 12 shows the smoke ($DARK dark pixels)" ||
  fail "frame 12 shows no smoke ($DARK dark pixels)"

# The panel at its top, then 6 steps of the wheel down: the Motion section, turbulence's + in
# its row.
xdotool mousemove 800 400
for k in $(seq 1 40); do xdotool click 4; done
for k in $(seq 1 6); do xdotool click 5; done
later_shot motion
xdotool mousemove 759 737 click 1
deadline=$((SECONDS + TP_WAIT))
while cmp -s "$effects/F5.toml" "$shots/F5-before.toml" && [ "$SECONDS" -lt "$deadline" ]; do sleep 0.2; done
cp "$effects/F5.toml" "$shots/F5-after.toml"
printf 'turbulence = { strength = 1, scale = 2, speed = 0.5 }\n' >>"$shots/F5-before.toml"
cmp -s "$shots/F5-before.toml" "$effects/F5.toml" &&
  pass "+ wrote turbulence on a line of its own after the group's last, and nothing else" ||
  fail "the file is not the smoke with turbulence added: $(diff "$shots/F5-before.toml" "$effects/F5.toml" | head -5)"
wait_for_line "$shots/stdout.txt" "^Test Particules: F5 plays Modeles/Effets/F5.toml " 2 \
  "the watcher reads the saved file"
later_shot replayed
frame_digest turbulence
[ "$DIGEST" != "$before" ] && pass "the same frame of the press shows the smoke swirled" ||
  fail "the same frame of the press shows no change"
[ "$DARK" -gt 200 ] && pass "and still the smoke ($DARK dark pixels)" ||
  fail "no smoke with turbulence ($DARK dark pixels)"
[ ! -s "$shots/stderr.txt" ] && pass "nothing on stderr" || fail "stderr: $(cat "$shots/stderr.txt")"
stop_program
echo "screenshots in $shots"
[ "$failures" -eq 0 ]
