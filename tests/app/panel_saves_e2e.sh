#!/usr/bin/env bash
# The inspector's saves against another program saving the same file, on the real program on a
# private X server. While a drag on the panel's count field goes on (xdotool), tp_outside_saves
# saves Modeles/Effets/F5.toml: by rename 100 times a second, in place 20 times a second, by
# rename once a second (the panel then reads each and saves its drag between them), and once
# in place in two halves 1.5 s apart, holding the file open between them. Each save carries its
# number, and the writer reads the file back before the next: a number older than its last save
# is a save the panel wrote over. None may be lost, the half file is neither bound nor saved
# over, and the writer's second half lands in the file.
#   panel_saves_e2e.sh <program> <count_pixels> <tp_outside_saves> <screenshot folder> [seconds a phase, 6]
set -euo pipefail
writer=$(realpath "$3")
set -- "$1" "$2" "$4" "${5:-6}"
source "$(dirname "$0")/../effects/e2e_lib.sh" "$@"
phase_seconds=$4
file="$effects/F5.toml"
number_in() { sed -n 's/^# save \([0-9]*\)$/\1/p' "$file" | head -1; }

"$writer" "$file" rename 1 0.001 0 >/dev/null  # save 0, the file the panel opens
start_program
wait_for_line "$shots/stdout.txt" "^Test Particules: F5 plays Modeles/Effets/F5.toml " 1 "F5 is bound"
xdotool key i
expect_soon "$TP_WAIT" "i opens the panel" panel dark -gt 100000 620 0 1024 768
field="620 300 404 30"  # X Y W H: the count field's row, below looping and the group's buttons
digest=$(screen_digest $field)
xdotool mousemove 750 314
wait_for_screen_change "$digest" $field || fail "the count field did not light under the pointer"
xdotool mousedown 1
wait_for_screen_change "$SCREEN_DIGEST" $field || fail "the count field did not take the press"

# The drag goes on, right and back, until the writer is done.
dragging="$shots/dragging"
touch "$dragging"
(
  while [ -e "$dragging" ]; do
    for x in 760 780 800 820 800 780; do xdotool mousemove "$x" 314 || true; sleep 0.05; done
  done
) &
drag_pid=$!

total_saves=0
total_lost=0
total_panel=0
next=1
# phase <name> <mode> <saves a second>: the writer's saves for phase_seconds; then, once the
# panel has had time to settle and draw a few frames, its last save must still be there.
phase() {
  local saves lost panel last
  read -r _ saves _ lost _ panel _ last < <("$writer" "$file" "$2" "$3" "$phase_seconds" "$next")
  sleep 1
  [ "$(number_in)" -ge "$last" ] || lost=$((lost + 1))
  echo "figure: $1: $saves saves in $phase_seconds s, $lost lost, the panel's drag saved on $panel"
  total_saves=$((total_saves + saves))
  total_lost=$((total_lost + lost))
  total_panel=$((total_panel + panel))
  next=$((last + 1))
}
phase "by rename, 100 a second" rename 100
phase "in place, 20 a second" inplace 20
phase "by rename, once a second" rename 1

# Two halves 1.5 s apart, the file held open between them; the first half alone is a good file
# of one group, the whole has two.
# Whatever binds from the moment the half is there reads the half or the whole.
"$writer" "$file" halves 1.5 "$next" >/dev/null &
halves_pid=$!
while ! grep -q "^# save $next\$" "$file"; do sleep 0.01; done
bound_before=$(grep -c "F5 plays" "$shots/stdout.txt" || true)
wait "$halves_pid"
kill -0 "$drag_pid" 2>/dev/null || fail "the drag stopped before the writer was done"
rm -f "$dragging"
wait "$drag_pid" || true
xdotool mouseup 1
grep -c '^\[\[group\]\]$' "$file" | grep -qx 2 && grep -q "^# save $next\$" "$file" &&
  pass "the writer's two halves are both in the file" ||
  fail "the writer's second half is lost: $(head -c 300 "$file")"
wait_for_line "$shots/stdout.txt" "^Test Particules: F5 plays Modeles/Effets/F5.toml \(2 groups" 1 \
  "the whole file is bound once written" || true
grep "F5 plays" "$shots/stdout.txt" | tail -n +$((bound_before + 1)) | grep -q "(1 group" &&
  fail "the half-written file was bound" || pass "the half-written file was not bound"

echo "figure: $total_saves saves by another program, $total_lost lost; the panel's drag saved on $total_panel of them"
[ "$total_lost" -eq 0 ] && pass "no save made elsewhere was lost" ||
  fail "$total_lost saves made elsewhere were lost"
[ "$total_panel" -gt 0 ] && pass "the panel still saved its drag between slow saves" ||
  fail "the panel saved nothing between saves half a second apart"
ls "$effects"/.F5.toml.inspector-* >/dev/null 2>&1 && fail "a temporary file was left" || pass "no temporary file left"
stop_program
[ "$failures" -eq 0 ]
