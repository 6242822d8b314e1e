#!/usr/bin/env bash
# The figures of each group on the real program, on a private X server: F5 plays a shell with a
# trail that bursts into sparks with trails of their own, F6 a few glows, both at once; with the
# display (h) and the inspector (i, on F5's file) shown, p saves the picture and the text both
# show beside it. The display tells the two files' groups apart by key; the panel shows, beside
# each of F5's groups, exactly the figures the display gives for that group, and none of F6's.
#   group_figures_e2e.sh <program> <count_pixels> <screenshot folder>
set -euo pipefail
source "$(dirname "$0")/../effects/e2e_lib.sh" "$@"

# Left of the origin, clear of the panel; everything lives long enough to be read at leisure.
cat >"$effects/F5.toml" <<'TOML'
[[group]]
count = 4
picture = "lueur2.png"
size = { divisor = 150 }
position = [-6, 2, 0]
lifetime = 60
velocity = [{ between = [-1, 1] }, 0.5, 0]
trail = { length = 0.5, width = 0.2 }
while_alive = { group = "spark", rate = 2 }

[[group]]
name = "spark"
child = true
picture = "lumiere1.png"
size = { divisor = 600 }
lifetime = 60
velocity = [{ between = [-0.5, 0.5] }, 0.3, 0]
trail = { length = 0.5, width = 0.05 }
TOML
cat >"$effects/F6.toml" <<'TOML'
[[group]]
count = 5
picture = "lueur2.png"
size = { divisor = 300 }
position = [-8, -2, 0]
lifetime = 60
TOML

start_program
wait_for_line "$shots/stdout.txt" "^Test Particules: F6 plays Modeles/Effets/F6.toml " 1 "F6 is bound"
wait_for_line "$shots/stdout.txt" "^Test Particules: F5 plays Modeles/Effets/F5.toml " 1 "F5 is bound"
# F5 last, in a frame of its own: the panel opens on the file played last.
xdotool key F6
later_shot f6-pressed
xdotool key F5
later_shot f5-pressed
xdotool key h i

# p until the sparks fly with their trails: each press saves a picture and its text.
text=
deadline=$((SECONDS + TP_WAIT))
while [ "$SECONDS" -lt "$deadline" ]; do
  before=$(wc -l <"$shots/stdout.txt")
  xdotool key p
  until [ "$(wc -l <"$shots/stdout.txt")" -gt "$before" ] || [ "$SECONDS" -ge "$deadline" ]; do
    sleep 0.1
  done
  picture=$(tail -n 1 "$shots/stdout.txt")
  text="${picture%.png}.txt"
  grep -q "^F5 group 2: [0-9,]* children, [0-9,]* trail quads" "$text" 2>/dev/null && break
  sleep 0.3
done
[ -f "$text" ] || { fail "no text beside the picture $picture"; exit 1; }
cp "$picture" "$shots/figures.png"
cp "$text" "$shots/figures.txt"
grep -q "^F5 group 2: [0-9,]* children, [0-9,]* trail quads" "$text" && pass "the sparks show" ||
  fail "no sparks with trails in the display: $(grep group "$text")"

# The display's line of each group: "F5 group 2: 24 children, 410 trail quads, 57 % of the quads".
display_figures() { sed -n "s/^$1 group $2: \(.*\), [0-9]* % of the quads$/\1/p" "$text"; }
grep -q "^F6 group 1: 5 particles, " "$text" && pass "the display names F6's group" ||
  fail "F6's group is not told apart: $(grep group "$text")"
# The panel's header of each group, its figures at the end, in words or letters.
panel_figures() {
  grep -E "Group $1: [a-z0-9]+\.png" "$text" | sed -E 's/.*\.png( ###)? *//' |
    sed -E 's/ p(,|$)/ particles\1/; s/ ch(,|$)/ children\1/; s/ tq$/ trail quads/'
}
for g in 1 2; do
  shown=$(display_figures F5 "$g")
  beside=$(panel_figures "$g")
  if [ -z "$shown" ]; then
    [ -z "$beside" ] && pass "group $g drew nothing, and the panel says no figure" ||
      fail "group $g: the panel says '$beside' where the display has no line"
  elif [ "$beside" = "$shown" ]; then
    pass "the panel's group $g: $beside, as the display"
  else
    fail "the panel's group $g says '$beside', the display '$shown'"
  fi
done
grep -qE "Group 2: .*[0-9]" "$text" || fail "the panel shows no figure beside the sparks"
grep -q "Group 3" "$text" && fail "the panel shows a group F5's file does not have"
[ ! -s "$shots/stderr.txt" ] && pass "nothing on stderr" || fail "stderr: $(cat "$shots/stderr.txt")"
stop_program
echo "screenshots in $shots"
[ "$failures" -eq 0 ]
