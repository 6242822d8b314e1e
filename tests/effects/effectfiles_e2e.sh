#!/usr/bin/env bash
# Effect files on the real program, on a private X server: Modeles/Effets/F5.toml copied from
# the burst example while the program runs, then broken, then replaced by the sparkle. The
# program runs in a folder of its own below the screenshot folder, whose Modeles/Particules
# points at the project's pictures.
#   effectfiles_e2e.sh <program> <count_pixels> <screenshot folder>
set -euo pipefail
source "$(dirname "$0")/e2e_lib.sh" "$@"
examples="$project/Modeles/Effets/examples"

start_program

# The burst copied in while the program runs: F5 plays it.
cp "$examples/burst.toml" "$effects/F5.toml"
wait_for_line "$shots/stdout.txt" "^Test Particules: F5 plays Modeles/Effets/F5.toml \(3 groups, 123 particles\)$" 1 \
  "the copied file is read at once"
PRESS=F5 expect_soon "$TP_WAIT" "F5 shows the burst's balls thrown up" f5_burst blue -gt 300 0 0 1024 250
expect_soon "$TP_WAIT" "the burst ends" f5_burst_gone blue -eq 0

# Broken: one line on stderr naming the file, line and column; F5 still plays the burst.
printf 'lifetime = \n' >>"$effects/F5.toml"
wait_for_line "$shots/stderr.txt" '^Test Particules: Modeles/Effets/F5.toml:5[0-9]:[0-9]+: ' 1 \
  "a line on stderr names the file, its line and column"
[ "$(wc -l <"$shots/stderr.txt")" -eq 1 ] && pass "and only that line" ||
  fail "stderr holds more than that line: $(cat "$shots/stderr.txt")"
# The same line on the display, in its warning colour, until the file is mended.
xdotool key h
expect_soon "$TP_WAIT" "the display shows the line in its warning colour" hud_broken red -gt 200 0 0 1024 200
xdotool key h
PRESS=F5 expect_soon "$TP_WAIT" "the broken F5 still throws the burst's balls" f5_broken blue -gt 300 0 0 1024 250
expect_soon "$TP_WAIT" "the burst ends again" f5_broken_gone blue -eq 0

# Replaced by the sparkle: F5 plays the sparkle.
cp "$examples/sparkle.toml" "$effects/F5.toml"
wait_for_line "$shots/stdout.txt" "^Test Particules: F5 plays Modeles/Effets/F5.toml \(2 groups, 106 particles\)$" 1 \
  "the sparkle is read"
xdotool key h
expect_soon "$TP_WAIT" "the display is back" hud_mended white -gt 200 0 0 1024 200
n=$("$count" "$shots/hud_mended.png" red 0 0 1024 200)
[ "$n" -lt 20 ] && pass "without the warning ($n red pixels)" || fail "the warning stays ($n red pixels)"
xdotool key h
expect_soon "$TP_WAIT" "the display is off again" hud_off white -lt 100 0 0 1024 200
xdotool key F5
# The sparkle's glow at the cubes' foot, and never the burst's balls thrown up above y = 250,
# watched until the effect is over: on filmstrips of six seeds the sparkle never puts a blue
# pixel there, the burst up to 3,650 from 0.1 s to 1.4 s.
glow=0 high=0 n=0 deadline=$((SECONDS + TP_WAIT))
while [ "$SECONDS" -lt "$deadline" ]; do
  shot f5_sparkle
  n=$("$count" "$shots/f5_sparkle.png" blue 0 0 1024 250)
  [ "$n" -gt "$high" ] && high=$n && cp "$shots/f5_sparkle.png" "$shots/f5_sparkle_highest.png"
  n=$("$count" "$shots/f5_sparkle.png" particle 442 350 582 450)
  [ "$n" -gt "$glow" ] && glow=$n
  [ "$glow" -gt 1500 ] && [ "$("$count" "$shots/f5_sparkle.png" particle)" -eq 0 ] && break
  sleep 0.05
done
[ "$glow" -gt 1500 ] && pass "F5 shows the sparkle's glow (up to $glow particle pixels at the foot)" ||
  fail "F5 shows no glow at the foot (at most $glow particle pixels)"
[ "$high" -lt 50 ] && pass "and no balls thrown up (at most $high blue pixels above y = 250)" ||
  fail "F5 threw blue balls up ($high blue pixels above y = 250): the burst, not the sparkle"

# Hostile files while it runs: a key of 40,000 dotted parts once ended the program; a name
# holding a newline and an escape code printed two lines and reached the terminal raw.
printf 'a%s = 1\n' "$(printf '.a%.0s' $(seq 1 40000))" >"$effects/F6.toml"
wait_for_line "$shots/stderr.txt" '^Test Particules: Modeles/Effets/F6.toml:1:1: a dotted key of more than 16 parts$' 1 \
  "a key of 40,000 parts is refused on one line"
printf '[[group]]\ncount = 1\npicture = "a\\nb\\u001b[31m"\nsize = { divisor = 100 }\nlifetime = 1\n' \
  >"$effects/F7.toml"
wait_for_line "$shots/stderr.txt" \
  "^Test Particules: Modeles/Effets/F7.toml:3:11: picture 'Modeles/Effets/a.nb.x1b\\[31m': not a .bmp, .jpg, .png or .tga file name$" 1 \
  "a name with a newline and an escape code is quoted escaped"
[ "$(wc -l <"$shots/stderr.txt")" -eq 3 ] && pass "one line each" ||
  fail "stderr does not hold one line a fault: $(cat -v "$shots/stderr.txt")"
# A symbolic link made while it runs binds at once, and saving its target reloads it.
cp "$examples/sparkle.toml" "$shots/fire.toml"
ln -s "$shots/fire.toml" "$effects/F8.toml"
wait_for_line "$shots/stdout.txt" "^Test Particules: F8 plays Modeles/Effets/F8.toml \(2 groups, 106 particles\)$" 1 \
  "a symbolic link binds at once"
cp "$examples/burst.toml" "$shots/fire.toml"
wait_for_line "$shots/stdout.txt" "^Test Particules: F8 plays Modeles/Effets/F8.toml \(3 groups, 123 particles\)$" 1 \
  "saving the link's target reloads it"
is_running "$APP_PID" && pass "the program still runs" || fail "the program ended"

# The smoke example darkens the grey behind it (it is alpha-blended), which adding never can.
cp "$examples/smoke.toml" "$effects/F7.toml"
wait_for_line "$shots/stdout.txt" "^Test Particules: F7 plays Modeles/Effets/F7.toml \(1 group, 50 particles\)$" 1 \
  "the smoke is read"
xdotool key F7
expect_soon "$TP_WAIT" "F7 draws dark smoke over the grey" f7_smoke dark -gt 2000

# The looping fountain runs past its one-second round until F6 is pressed again; then its
# sparks fall and nothing follows. Started again, c stops it and clears at once.
cp "$examples/fountain.toml" "$effects/F6.toml"
wait_for_line "$shots/stdout.txt" "^Test Particules: F6 plays Modeles/Effets/F6.toml \(2 groups, 81 particles\)$" 1 \
  "the fountain is read"
expect_soon "$TP_WAIT" "the smoke is gone" smoke_gone dark -eq 0
# The sleeps are the effect's own time (its clock is the window's), counted from a picture
# that showed what came before; each check then looks at a frame drawn after the sleep.
xdotool key F6
expect_soon "$TP_WAIT" "F6 starts the fountain" f6_started particle -gt 300
sleep 3
later_shot f6_later
expect_soon "$TP_WAIT" "the fountain still runs after 3 s" f6_running particle -gt 300
xdotool key F6
expect_soon "$TP_WAIT" "F6 again stops it: its sparks finish and none follow" f6_stopped particle -eq 0
sleep 1
later_shot f6_still_stopped
expect "and it stays stopped a round later" f6_still_stopped particle -eq 0
xdotool key F6
expect_soon "$TP_WAIT" "F6 starts it again" f6_again particle -gt 300
xdotool key c
expect_soon "$TP_WAIT" "c stops it and clears" f6_cleared particle -eq 0
sleep 1.5
later_shot f6_after_c
expect "and nothing is emitted after c" f6_after_c particle -eq 0

stop_program
echo "screenshots in $shots"
[ "$failures" -eq 0 ]
