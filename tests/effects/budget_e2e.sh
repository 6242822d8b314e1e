#!/usr/bin/env bash
# The drawing budget's line on the real program, on a private X server: with the eye brought
# up to the sparks' point, the particles around and behind it cover nothing of the window, so
# no "over the drawing budget" line may show; a press of more particles than the budget draws
# shows the line in the same view, where the check below sees it.
#   budget_e2e.sh <program> <count_pixels> <screenshot folder>
set -euo pipefail
source "$(dirname "$0")/e2e_lib.sh" "$@"
examples="$project/Modeles/Effets/examples"

# The sparks in blues: the line is orange, so the only red pixels its box can hold are its own.
sed -e 's/^colour_over_life = .*/colour_over_life = [[0, [0.3, 0.5, 1]], [1, [0.1, 0.2, 1]]]/' \
  -e 's/^colour0 = .*/colour0 = [0.4, 0.6, 1]/' "$examples/sparks.toml" >"$effects/F5.toml"
cat >"$effects/F6.toml" <<'EOF'
[[group]]
count = 4100
picture = "lumiere1.png"
size = { across = 0.05 }
lifetime = 30
position = [0, 1.5, 0]
velocity = [0, 0, 0]
colour0 = [0.2, 0.4, 1]
EOF
line_box=(0 0 600 30)  # where the line is written, left top right bottom

start_program
wait_for_line "$shots/stdout.txt" "^Test Particules: F6 plays" 1 "both files are read"

# Six ticks of the wheel take the eye from its starting distance to the nearest it comes.
xdotool mousemove 512 384
for _ in 1 2 3 4 5 6; do xdotool click 4; done
wait_until_still "$shots/close.png" || fail "the camera did not come to rest"

# The sparks pressed again and again while they fly for 3 s: never a red pixel in the box.
most=0 deadline=$((SECONDS + 3))
while [ "$SECONDS" -lt "$deadline" ]; do
  xdotool key F5
  shot close_sparks
  n=$("$count" "$shots/close_sparks.png" red "${line_box[@]}")
  [ "$n" -gt "$most" ] && most=$n && cp "$shots/close_sparks.png" "$shots/close_sparks_most.png"
done
later_shot close_sparks_later
n=$("$count" "$shots/close_sparks_later.png" red "${line_box[@]}")
[ "$n" -gt "$most" ] && most=$n
[ "$most" -eq 0 ] && pass "no budget line with the eye among the sparks" ||
  fail "a budget line with the eye among the sparks ($most red pixels in its box)"

# Over the budget in the same view: the line shows where the check looks.
xdotool key F6
expect_soon "$TP_WAIT" "the line shows when a press is over the budget" over_budget red -gt 300 \
  "${line_box[@]}"

echo "screenshots in $shots"
[ "$failures" -eq 0 ]
