#!/usr/bin/env bash
# The real program on a private X server: F1, F3, F4 and x then F3, each on a fresh start,
# checked by counting pixels in screenshots. The screenshots stay in the given folder.
#   effects_e2e.sh <program> <count_pixels> <screenshot folder>
set -euo pipefail
source "$(dirname "$0")/../effects/e2e_lib.sh" "$@"

# F3: blue particles round the cubes at once, then the cubes alone once the burst has run its
# course (2.5 s on its clock; a loaded machine draws it later, never longer).
start_program
shot before
expect "nothing but the cubes before a key" before particle -eq 0
PRESS=F3 expect_soon "$TP_WAIT" "F3 shows blue particles" f3_burst blue -gt 100
expect "the burst starts round the cubes" f3_burst blue -gt 30 412 284 612 484
expect_soon "$TP_WAIT" "the burst is gone" f3_gone blue -eq 0
later_shot f3_after
expect "and stays gone in a later frame" f3_after blue -eq 0
stop_program

# F4: twinkles around the cubes and a glow on the ground under them.
start_program
PRESS=F4 expect_soon "$TP_WAIT" "F4 shows the glow round the cubes' foot" f4_sparkle particle -gt 1500 442 350 582 450
PRESS=F4 expect_soon "$TP_WAIT" "F4 shows the twinkles away from the centre" f4_twinkles particle -gt 40 0 0 1024 330
stop_program

# F1: a number (or the miss word) in a colour where red dominates.
start_program
PRESS=F1 expect_soon "$TP_WAIT" "F1 shows a red number" f1_number red -gt 150
stop_program

# x then F3: the debug view draws the burst as yellow quads. Keys arrive in order, and an x
# polled in the same frame as F3 still counts first, so F3 needs no pause after x.
start_program
xdotool key x
PRESS=F3 expect_soon "$TP_WAIT" "x then F3 shows yellow quads" x_f3_debug yellow -gt 100
expect "and no textured blue" x_f3_debug blue -lt 20
stop_program

echo "screenshots in $shots"
[ "$failures" -eq 0 ]
