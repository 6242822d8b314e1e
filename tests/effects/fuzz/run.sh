#!/usr/bin/env bash
# Builds the effect description reader's fuzz target and that of the inspector's edits with
# clang in OUTPUT and runs each for a bounded time: the reader's from the example effects, a
# few flipbooks and the kept crashers, the edits' from the examples. Any input that makes one
# fail is left in OUTPUT/artifacts: keep it in tests/effects/crashers/, where the reader's tests
# load it from then on.
# Usage: run.sh [SECONDS] OUTPUT
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
seconds=${1:-15}
out=${2:?an output folder}

command -v clang++ >/dev/null || { echo "clang++ is missing (scripts/lib/common.sh installs it)" >&2; exit 1; }
cmake -S "$root/tests/effects/fuzz" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$out" -j2 >/dev/null

rm -rf "$out/corpus" "$out/artifacts"
mkdir -p "$out/corpus" "$out/artifacts"
cp "$root"/Modeles/Effets/examples/*.toml "$root"/tests/effects/crashers/*.toml "$out/corpus/"
# Flipbooks of every kind, which no example holds all of.
book='[[group]]\ncount = 3\nsize = { divisor = 40, picture = "lueur2.png" }\nlifetime = 1\n'
printf "${book}picture = { file = \"p/f.png\", columns = 8, rows = 4, frames = 30, fps = 24 }\n" \
  >"$out/corpus/fps.toml"
printf "${book}picture = { file = \"/f.tga\", columns = 2, rows = 2, over_life = true, loop = false, start_frame = \"random\" }\n" \
  >"$out/corpus/life.toml"
printf "${book}picture = { file = \"f.jpg\", columns = 3, rows = 1, fps = 1, start_frame = { random = [0, 2] } }\nspin_step = { random = [0, 3] }\ndraws = [\"picture.start_frame\", \"spin_step\"]\n" \
  >"$out/corpus/draws.toml"
# Picture paths of every kind: beside, above, absolute, for the size alone, with escapes that a
# message must show as escapes (a NUL, a right-to-left override, a zero-width space), one grid
# named many times over, and the start frame's single-frame draw.
printf "${book}picture = \"../p/\\u202Eevil.png\"\n" >"$out/corpus/override.toml"
printf "${book}picture = \"a\\u0000b.png\"\n" >"$out/corpus/nul.toml"
printf "[[group]]\ncount = 1\npicture = \"/abs/x\\u200B.bmp\"\nsize = { divisor = 2, picture = \"../s.tga\" }\nlifetime = 1\n" \
  >"$out/corpus/paths.toml"
for grid in "1, 1" "2, 64" "64, 64" "8, 4"; do
  printf "${book}picture = { file = \"s.png\", columns = ${grid/, /, rows = }, fps = 10 }\n"
done >"$out/corpus/grids.toml"
printf "${book}picture = { file = \"f.png\", columns = 4, rows = 1, fps = 5, start_frame = { random = [0, 1] } }\n" \
  >"$out/corpus/oneframe.toml"
# Shape and direction: every field of it in two groups.
cat >"$out/corpus/shape.toml" <<'SEED'
[[group]]
count = 4
picture = { choose = ["lueur2.png", "p/a.png", { file = "b.png", columns = 2, rows = 2, fps = 8 }], weights = [1, 2, 1] }
size = { across = { between = [0.5, 2] } }
facing = "velocity"
stretch = 0.05
lifetime = 2
shape = { cone = 30, radius = 0.5, surface = true }
velocity = { outward = { between = [1, 3] } }
speed_over_life = [[0, 1], [1, 0.2]]
turbulence = { strength = 1, scale = 2, speed = 0.5 }
collide = { height = 0, bounce = 0.4, friction = 0.3, on_hit = "bounce" }
[[group]]
count = 2
picture = "lumiere1.png"
size = { divisor = 100 }
facing = { normal = [0, 0, 1] }
lifetime = 1
orbit_offset = [1, 0, 0]
orbit_axis = [0, 0, 1]
spin_rate = { random = [90, 180] }
shape = { box = [1, 2, 3], surface = false }
collide = { on_hit = "stick" }
SEED
# Effects that make effects: every event, both kinds of trail picture, every curve along a trail.
printf '[[group]]\ncount = 2\nname = "a"\npicture = "lumiere1.png"\nsize = { divisor = 900 }\nlifetime = 1\non_birth = { group = "b", count = 3, inherit_velocity = -0.5 }\non_death = { group = "c", count = 4, inherit_colour = true }\nwhile_alive = { group = "b", rate = 30, inherit_velocity = 0.2, inherit_colour = false }\ncollide = { height = 0, on_hit = "bounce" }\non_hit = { group = "c", count = 2, inherit_velocity = 0.3, inherit_colour = true }\ntrail = { length = 0.4, width = 0.2, picture = "p/t.png", width_over_trail = [[0, 1], [1, 0]], alpha_over_trail = [[0, 1], [1, 0]], colour_over_trail = [[0, [1, 1, 1]], [1, [1, 0.5, 0]]] }\n[[group]]\nname = "b"\nchild = true\npicture = "lueur2.png"\nsize = { divisor = 45 }\nlifetime = 0.5\ntrail = { length = 0.2, width = 0.05, picture = "lueur2.png" }\n[[group]]\nname = "c"\nchild = true\npicture = "lueur2.png"\nsize = { divisor = 45 }\nlifetime = 0.5\non_death = { group = "b", count = 1 }\n' \
  >"$out/corpus/family.toml"
# The dictionary: TOML's own words, and the format's from the field table.
{ cat "$root/tests/effects/fuzz/toml.dict"; "$out/field_words"; } >"$out/effect.dict"
# Seeds longer than -max_len are cut to it; the reader's tests read the crashers whole.
if ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1 \
  "$out/fuzz_effect_description" -seed=1 -max_total_time="$seconds" -timeout=10 \
  -rss_limit_mb=2560 -max_len=8192 -dict="$out/effect.dict" \
  -artifact_prefix="$out/artifacts/effect-" -print_final_stats=1 "$out/corpus" \
  >"$out/effect.log" 2>&1; then
  echo "fuzz_effect_description: $(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$out/effect.log" | grep -o '[0-9]*$') runs, no fault"
else
  echo "fuzz_effect_description found a fault:"
  tail -n 40 "$out/effect.log"
  ls "$out/artifacts"
  exit 1
fi

# The inspector's edits start from the examples, each followed by a comment sign and the 11
# bytes (read from the end) that choose the edit, the value and where it goes, so the text still
# reads.
rm -rf "$out/edit-corpus"
mkdir -p "$out/edit-corpus"
# A last character of three bytes (the euro sign's lead byte is 226) makes it a field the panel
# adds; one of two bytes and a digit (e acute's lead byte is 195), a group action.
for file in "$root"/Modeles/Effets/examples/*.toml; do
  for k in 1 2 3 4 5 6 7 8; do
    { cat "$file"; printf '\n#%011d' $((k * 7919))$k; } >"$out/edit-corpus/$(basename "$file" .toml)-$k.toml"
    { cat "$file"; printf '\n#%08d\xe2\x82\xac' $((k * 7919)); } >"$out/edit-corpus/$(basename "$file" .toml)-add-$k.toml"
    { cat "$file"; printf '\n#%08d\xc3\xa9%d' $((k * 7919)) $k; } >"$out/edit-corpus/$(basename "$file" .toml)-group-$k.toml"
  done
done
if ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1 \
  "$out/fuzz_effect_edit" -seed=1 -max_total_time="$seconds" -timeout=10 \
  -rss_limit_mb=2560 -max_len=8192 -dict="$out/effect.dict" \
  -artifact_prefix="$out/artifacts/edit-" -print_final_stats=1 "$out/edit-corpus" \
  >"$out/edit.log" 2>&1; then
  echo "fuzz_effect_edit: $(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$out/edit.log" | grep -o '[0-9]*$') runs, no fault"
else
  echo "fuzz_effect_edit found a fault:"
  tail -n 40 "$out/edit.log"
  ls "$out/artifacts"
  exit 1
fi
