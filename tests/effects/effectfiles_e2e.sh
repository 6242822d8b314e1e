#!/usr/bin/env bash
# Effect files on the real program, on a private X server: Modeles/Effets/F5.toml copied from
# the burst example while the program runs, then broken, then replaced by the sparkle. The
# program runs in a folder of its own below the screenshot folder, whose Modeles/Particules
# points at the project's pictures.
#   effectfiles_e2e.sh <program> <count_pixels> <screenshot folder>
set -euo pipefail
program=$(realpath "$1")
count=$(realpath "$2")
shots=$(realpath -m "$3")
project=$(realpath "$(dirname "$0")/../..")
source "$project/scripts/lib/common.sh"
export ASAN_OPTIONS=detect_leaks=0  # Mesa's driver leaks a little at exit

rm -rf "$shots"
mkdir -p "$shots/run/Modeles/Effets"
ln -s "$project/Modeles/Particules" "$shots/run/Modeles/Particules"
examples="$project/Modeles/Effets/examples"
effects="$shots/run/Modeles/Effets"
cd "$shots/run"

failures=0
APP_PID=
stop_program() {
  [ -n "$APP_PID" ] || return 0
  xdotool key Escape 2>/dev/null || true
  wait_for_exit "$APP_PID" 30 || { kill "$APP_PID" 2>/dev/null; wait "$APP_PID" 2>/dev/null; }
  APP_PID=
}
trap 'stop_program; stop_xvfb' EXIT
start_private_xvfb

shot() { screenshot "$shots/$1.png"; }
pass() { echo "ok: $1"; }
fail() { echo "FAIL: $1"; failures=$((failures + 1)); }

# expect_soon <seconds> <name> <shot> <class> <op> <value> [region]: takes screenshots until
# the count passes or the time is up (a loaded machine only delays what the screen shows).
# With PRESS=<key> it presses the key before each screenshot: on a loaded machine one
# screenshot can take longer than a burst's balls fly, and each press throws them afresh.
expect_soon() {
  local limit=$1 name=$2 file=$3 class=$4 op=$5 value=$6
  shift 6
  local n deadline=$((SECONDS + limit))
  while :; do
    [ -z "${PRESS:-}" ] || xdotool key "$PRESS"
    shot "$file"
    n=$("$count" "$shots/$file.png" "$class" "$@")
    if [ "$n" "$op" "$value" ]; then
      pass "$name ($class pixels: $n)"
      return 0
    fi
    [ "$SECONDS" -lt "$deadline" ] || break
    sleep 0.05
  done
  fail "$name ($class pixels: $n, expected $op $value within ${limit} s)"
}

# wait_for_line <file> <pattern> <count> <name>: until the file holds that many lines matching
# the pattern (up to 30 s): the program prints them as it reads a file.
wait_for_line() {
  local file=$1 pattern=$2 want=$3 name=$4 n=0 deadline=$((SECONDS + 30))
  while [ "$SECONDS" -lt "$deadline" ]; do
    n=$(grep -cE "$pattern" "$file" || true)
    [ "$n" -ge "$want" ] && { pass "$name"; return 0; }
    sleep 0.05
  done
  fail "$name (found $n lines matching '$pattern' in $(basename "$file"))"
  return 1
}

"$program" >"$shots/stdout.txt" 2>"$shots/stderr.txt" &
APP_PID=$!
for i in $(seq 1 1200); do
  xdotool search --name "^$TP_TITLE\$" >/dev/null 2>&1 && break
  is_running "$APP_PID" || { echo "the program ended before its window opened"; exit 1; }
  sleep 0.1
done
wait_for_picture "$shots/starting.png"

# The burst copied in while the program runs: F5 plays it.
cp "$examples/burst.toml" "$effects/F5.toml"
wait_for_line "$shots/stdout.txt" "^Test Particules: F5 plays Modeles/Effets/F5.toml \(3 groups, 123 particles\)$" 1 \
  "the copied file is read at once"
PRESS=F5 expect_soon 10 "F5 shows the burst's balls thrown up" f5_burst blue -gt 300 0 0 1024 250
expect_soon 15 "the burst ends" f5_burst_gone blue -eq 0

# Broken: one line on stderr naming the file, line and column; F5 still plays the burst.
printf 'lifetime = \n' >>"$effects/F5.toml"
wait_for_line "$shots/stderr.txt" '^Test Particules: Modeles/Effets/F5.toml:5[0-9]:[0-9]+: ' 1 \
  "a line on stderr names the file, its line and column"
[ "$(wc -l <"$shots/stderr.txt")" -eq 1 ] && pass "and only that line" ||
  fail "stderr holds more than that line: $(cat "$shots/stderr.txt")"
# The same line on the display, in its warning colour, until the file is mended.
xdotool key h
expect_soon 10 "the display shows the line in its warning colour" hud_broken red -gt 200 0 0 1024 200
xdotool key h
PRESS=F5 expect_soon 10 "the broken F5 still throws the burst's balls" f5_broken blue -gt 300 0 0 1024 250
expect_soon 15 "the burst ends again" f5_broken_gone blue -eq 0

# Replaced by the sparkle: F5 plays the sparkle.
cp "$examples/sparkle.toml" "$effects/F5.toml"
wait_for_line "$shots/stdout.txt" "^Test Particules: F5 plays Modeles/Effets/F5.toml \(2 groups, 106 particles\)$" 1 \
  "the sparkle is read"
xdotool key h
expect_soon 10 "the display is back" hud_mended white -gt 200 0 0 1024 200
n=$("$count" "$shots/hud_mended.png" red 0 0 1024 200)
[ "$n" -lt 20 ] && pass "without the warning ($n red pixels)" || fail "the warning stays ($n red pixels)"
xdotool key h
expect_soon 10 "the display is off again" hud_off white -lt 100 0 0 1024 200
xdotool key F5
# The sparkle's glow at the cubes' foot, and never the burst's balls thrown up above y = 250,
# watched until the effect is over: on filmstrips of six seeds the sparkle never puts a blue
# pixel there, the burst up to 3,650 from 0.1 s to 1.4 s.
glow=0 high=0 n=0 deadline=$((SECONDS + 30))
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

stop_program
echo "screenshots in $shots"
[ "$failures" -eq 0 ]
