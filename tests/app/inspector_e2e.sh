#!/usr/bin/env bash
# The inspector on the real program, on a private X server: i opens the panel; a drag on its
# count field changes that one number in Modeles/Effets/F5.toml, whose comments and every
# other byte stay; the effect replays at once with the new count (more balls on the screen);
# Ctrl+Z puts the file back byte for byte; a right-drag over the panel leaves the camera still;
# i closes it, and the same right-drag turns the camera.
#   inspector_e2e.sh <program> <count_pixels> <screenshot folder>
set -euo pipefail
source "$(dirname "$0")/../effects/e2e_lib.sh" "$@"

# Blue balls in a row to the left of the origin, clear of the panel at the window's right;
# count picks how many of the eight places are used.
cat >"$effects/F5.toml" <<'TOML'
# One ball, then as many as the inspector asks for.
[[group]]
count = 1  # dragged by the test
picture = "boulebleue1.png"
size = { divisor = 200 }  # small, so that the balls stay apart
lifetime = 60
max_alpha = 0.5
position = { cycle = [[-10, 1, 0], [-7, 1, 0], [-4, 1, 0], [-1, 1, 0],
                      [-10, 5, 0], [-7, 5, 0], [-4, 5, 0], [-1, 5, 0]] }
TOML
cp "$effects/F5.toml" "$shots/F5-before.toml"
left="0 0 600 768"  # the part of the window the panel leaves free
# The bounding box of the cube lines (and the balls) there, which moves as the camera turns.
left_box() { convert "$1" -crop 600x768+0+0 +repage -threshold 98% -format '%@' info:; }

start_program
wait_for_line "$shots/stdout.txt" "^Test Particules: F5 plays Modeles/Effets/F5.toml " 1 "F5 is bound"
PRESS=F5 expect_soon "$TP_WAIT" "F5 draws one ball" one blue -gt 200 $left
one=$("$count" "$shots/one.png" blue $left)

xdotool key i
# The panel draws over the right of the window: its dark background where the grey was.
expect_soon "$TP_WAIT" "i opens the panel" panel dark -gt 100000 620 0 1024 768

# The count field's drag, on the first row of the group (the panel's layout is fixed: eight
# key lines, the switches, the file's path, looping, the group's header and its buttons, its
# first section). Each step waits for the panel to show it (the field lit under the pointer,
# then held, then its number following each move), so that the program sees a hand's drag over
# several frames however slowly they come.
field="620 300 404 30"  # X Y W H: the field's row across the panel
digest=$(screen_digest $field)
xdotool mousemove 750 314
wait_for_screen_change "$digest" $field || fail "the count field did not light under the pointer"
xdotool mousedown 1
wait_for_screen_change "$SCREEN_DIGEST" $field || fail "the count field did not take the press"
for x in 770 790 810 830; do
  xdotool mousemove "$x" 314
  wait_for_screen_change "$SCREEN_DIGEST" $field || fail "the count did not follow the drag to $x"
done
xdotool mouseup 1
deadline=$((SECONDS + TP_WAIT))
while cmp -s "$effects/F5.toml" "$shots/F5-before.toml" && [ "$SECONDS" -lt "$deadline" ]; do sleep 0.2; done
cp "$effects/F5.toml" "$shots/F5-after.toml"
n=$(sed -n 's/^count = \([0-9]*\)  # dragged by the test$/\1/p' "$effects/F5.toml")
if [ -n "$n" ] && [ "$n" -gt 1 ]; then
  pass "the drag wrote count = $n"
  sed "s/^count = 1  #/count = $n  #/" "$shots/F5-before.toml" >"$shots/F5-expected.toml"
  cmp -s "$shots/F5-expected.toml" "$effects/F5.toml" && pass "and nothing else in the file changed" ||
    fail "the file differs elsewhere: $(diff "$shots/F5-before.toml" "$effects/F5.toml" | head -5)"
else
  fail "the drag did not write a larger count: $(diff "$shots/F5-before.toml" "$effects/F5.toml" | head -5)"
fi
wait_for_line "$shots/stdout.txt" "^Test Particules: F5 plays Modeles/Effets/F5.toml " 2 \
  "the watcher reads the saved file"
# Replayed at once, with no press: as many balls as the count says (each about $one pixels).
expect_soon "$TP_WAIT" "the next frames show the new count" more blue -gt $((one * 3)) $left

# A right-drag over the panel is the panel's: the camera does not turn. The press, the move and
# the release are each polled in frames of their own (later_shot) before the next is sent.
wait_until_still "$shots/still.png"
box=$(left_box "$shots/still.png")
xdotool mousemove 800 400 mousedown 3
later_shot panel-drag-pressed
xdotool mousemove 900 450
later_shot panel-drag-moved
xdotool mouseup 3
later_shot panel-drag-released
wait_until_still "$shots/panel-drag.png"
[ "$(left_box "$shots/panel-drag.png")" = "$box" ] && pass "a right-drag over the panel leaves the camera" ||
  fail "the camera turned under the panel ($box, then $(left_box "$shots/panel-drag.png"))"

# Ctrl+Z: the text before the drag, byte for byte.
xdotool mousemove 800 600 key ctrl+z
deadline=$((SECONDS + TP_WAIT))
until cmp -s "$effects/F5.toml" "$shots/F5-before.toml" || [ "$SECONDS" -ge "$deadline" ]; do sleep 0.2; done
cmp -s "$effects/F5.toml" "$shots/F5-before.toml" && pass "Ctrl+Z puts the file back byte for byte" ||
  fail "after Ctrl+Z: $(diff "$shots/F5-before.toml" "$effects/F5.toml" | head -5)"

xdotool key i
expect_soon "$TP_WAIT" "i closes the panel" panel-closed dark -lt 1000 620 0 1024 768
# The same drag, now the camera's: the press polled first, then the move waited for until the
# view turns.
xdotool mousemove 800 400 mousedown 3
later_shot closed-drag-pressed
view=$(screen_digest 312 184 400 400)
xdotool mousemove 900 450
wait_for_screen_change "$view" 312 184 400 400 || fail "the view did not turn at the move"
xdotool mouseup 3
wait_until_still "$shots/closed-drag.png"
[ "$(left_box "$shots/closed-drag.png")" != "$box" ] && pass "with the panel closed a right-drag there turns the camera" ||
  fail "the camera did not turn with the panel closed"
ls "$effects"/.F5.toml.inspector-* >/dev/null 2>&1 && fail "a temporary file was left" || pass "no temporary file left"
[ ! -s "$shots/stderr.txt" ] && pass "nothing on stderr" || fail "stderr: $(cat "$shots/stderr.txt")"
stop_program
echo "screenshots in $shots"
[ "$failures" -eq 0 ]
