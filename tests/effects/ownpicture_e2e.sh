#!/usr/bin/env bash
# A picture of one's own on the real program, on a private X server: a red square made here is
# named by Modeles/Effets/F5.toml and drawn by F5; saved again in green, the next press draws
# it green. Once from a folder of pictures (watched for the picture's sake), once from beside
# the effect file (seen by the effect folder's own watch); the effect file is never touched.
#   ownpicture_e2e.sh <program> <count_pixels> <screenshot folder>
set -euo pipefail
source "$(dirname "$0")/e2e_lib.sh" "$@"
mkdir -p "$effects/pictures"

# An opaque 64 x 64 square: about 4 units across at the divisor 16, some 120 pixels on screen.
convert -size 64x64 xc:'rgb(255,0,0)' "$effects/pictures/puff.png"
cat >"$effects/F5.toml" <<'TOML'
[[group]]
count = 1
picture = "pictures/puff.png"
size = { divisor = 16 }
lifetime = 60
position = [0, 1, 0]
TOML

start_program
wait_for_line "$shots/stdout.txt" "^Test Particules: F5 plays Modeles/Effets/F5.toml \(1 group, 1 particle\)$" 1 \
  "F5 is bound to the file naming the picture"

xdotool key F5
expect_soon 20 "F5 draws the picture red" f5_red red -gt 5000
n=$("$count" "$shots/f5_red.png" green)
[ "$n" -eq 0 ] && pass "and nothing green" || fail "green pixels before the picture is green ($n)"

# Saved green, and nothing else: the picture's own watch sees it.
xdotool key c
convert -size 64x64 xc:'rgb(0,255,0)' "$effects/pictures/puff.png"
wait_for_line "$shots/stdout.txt" "^Test Particules: F5 plays Modeles/Effets/F5.toml " 2 \
  "the saved picture rebinds F5"
xdotool key F5
expect_soon 20 "the next press draws it green" f5_green green -gt 5000
n=$("$count" "$shots/f5_green.png" red)
[ "$n" -eq 0 ] && pass "and nothing red" || fail "red pixels after the picture is green ($n)"

# A picture beside the effect file is seen by the folder's own watch: saved again, it rebinds
# F5 with no touch of the effect file.
xdotool key c
convert -size 64x64 xc:'rgb(255,0,0)' "$effects/beside.png"
sed -i 's|"pictures/puff.png"|"beside.png"|' "$effects/F5.toml"
wait_for_line "$shots/stdout.txt" "^Test Particules: F5 plays Modeles/Effets/F5.toml " 3 \
  "F5 names a picture beside it"
xdotool key F5
expect_soon 20 "F5 draws the picture beside it red" f5_beside_red red -gt 5000
xdotool key c
convert -size 64x64 xc:'rgb(0,255,0)' "png:$effects/beside.png.new"
mv "$effects/beside.png.new" "$effects/beside.png"  # saved as editors do: written, then renamed
wait_for_line "$shots/stdout.txt" "^Test Particules: F5 plays Modeles/Effets/F5.toml " 4 \
  "the picture saved beside it rebinds F5 by itself"
xdotool key F5
expect_soon 20 "the next press draws it green" f5_beside_green green -gt 5000
n=$("$count" "$shots/f5_beside_green.png" red)
[ "$n" -eq 0 ] && pass "and nothing red" || fail "red pixels after the picture is green ($n)"
[ ! -s "$shots/stderr.txt" ] && pass "nothing on stderr" || fail "stderr: $(cat "$shots/stderr.txt")"
stop_program
echo "screenshots in $shots"
[ "$failures" -eq 0 ]
