#!/usr/bin/env bash
# filmstrip_bake.sh FILMSTRIP OUT: bakes that must be refused with their reason and leave no
# file behind (a loop that jumps among them), and a looping bake whose seam is measured and
# within its range. Needs an X display.
set -u
tool=$1
out=$2
failures=0
rm -rf "$out" && mkdir -p "$out"

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# expect_failure REASON-PART PATH-PREFIX ARGS...: status 1, the reason said, no file left whose
# name starts with PATH-PREFIX (the sheet, its note or a temporary one). SAID holds stderr.
expect_failure() {
  local reason=$1 prefix=$2
  shift 2
  local err status
  err=$("$tool" "$@" 2>&1 >/dev/null)
  status=$?
  SAID=$err
  [ "$status" -eq 1 ] || fail "filmstrip $*: status $status, expected 1 ($err)"
  [[ "$err" == *"$reason"* ]] || fail "filmstrip $*: said '$err', expected '$reason'"
  local left
  left=$(ls "$prefix"* 2>/dev/null)
  [ -z "$left" ] || fail "filmstrip $*: left $left"
}

expect_failure "every baked frame is empty (fully transparent)" "$out/late" \
  tests/tools/framing/late.toml --sheet 4x1 --frame-size 64 --out "$out/late.png"
expect_failure "--loop: F3 is a one-shot effect" "$out/burst" \
  F3 --sheet 4x1 --frame-size 64 --loop --out "$out/burst.png"
expect_failure "--loop: smoke.toml is a one-shot effect" "$out/smoke" \
  Modeles/Effets/examples/smoke.toml --sheet 4x1 --frame-size 64 --loop --out "$out/smoke.png"

# within LOW HIGH FIGURE: LOW <= FIGURE <= HIGH, as decimals.
within() {
  [ -n "$3" ] && awk -v low="$1" -v high="$2" -v x="$3" 'BEGIN { exit !(x >= low && x <= high) }'
}

# A loop that jumps: its glow brightens over each round and starts from nothing at the next, so
# the seam is the whole brightening, fifteen times the step between neighbouring frames.
expect_failure "--loop: the seam is " "$out/brightening" \
  tests/tools/framing/brightening.toml --sheet 4x4 --frame-size 64 --loop --out "$out/brightening.png"
figure=$(sed -n 's/.*--loop: the seam is \([0-9.]*\) times the mean change.*more than 2\.0.*/\1/p' <<<"$SAID")
within 10 20 "$figure" || fail "the jumping loop's seam: '$figure' times, expected 10 to 20 ($SAID)"

# A full disk: the writes fail part way (a file size limit stands for the disk), and neither
# the sheet nor its note is left, whole or in part.
(
  trap '' XFSZ
  ulimit -f 8
  expect_failure "cannot write" "$out/full" F3 --sheet 4x2 --frame-size 128 --times 0.3:1.0:0.1 \
    --out "$out/full.png"
  exit $failures
) || failures=$((failures + $?))

# The looping fountain: one round once steady, its seam measured and within its range, and the
# note plays the round at its own pace (16 frames over the 1 s round).
err=$("$tool" Modeles/Effets/examples/fountain.toml --sheet 4x4 --frame-size 64 --loop --no-playback \
  --out "$out/fountain.png" 2>&1 >/dev/null)
status=$?
echo "$err"
[ "$status" -eq 0 ] || fail "the fountain's loop: status $status: $err"
# Its frames are sparks at random, so the seam is about one more step between neighbours: 1.18
# of them with the default seed, and never none.
seam=$(sed -n 's/.*--loop: the seam (last frame to first) changes [^,]*, \([0-9.]*\) times the mean change.*(at most 2\.0)$/\1/p' <<<"$err")
within 0.5 2 "$seam" || fail "the fountain's seam: '$seam' times its neighbouring change, expected 0.5 to 2: $err"
grep -q '^picture = { file = "fountain.png", columns = 4, rows = 4, frames = 16, fps = 16 }$' \
  "$out/fountain.txt" || fail "the note's flipbook: $(cat "$out/fountain.txt")"
grep -q '^blend = "add"' "$out/fountain.txt" || fail "the fountain adds its light"

# The same jump within a limit stated on the command line: baked, and the limit said.
err=$("$tool" tests/tools/framing/brightening.toml --sheet 4x4 --frame-size 64 --loop --no-playback \
  --seam-limit 30 --out "$out/brightening.png" 2>&1 >/dev/null)
status=$?
[ "$status" -eq 0 ] && [[ "$err" == *"(at most 30.0)"* ]] ||
  fail "the jumping loop within --seam-limit 30: status $status: $err"

# The torch: a flame of puffs at random, whose round does not quite run into its start (1.7 mean
# steps). Cross-fading its last 8 frames into the 8 before the first closes it to at most 1.2
# (0.5 measured; refused above 1.2), and the note says so.
seam_of() {
  sed -n 's/.*--loop: the seam (last frame to first) changes [^,]*, \([0-9.]*\) times the mean change.*/\1/p' <<<"$1"
}
err=$("$tool" tests/tools/framing/torch.toml --sheet 8x4 --frame-size 64 --loop --fit --crossfade 8 --no-playback \
  --seam-limit 1.2 --out "$out/torch.png" 2>&1 >/dev/null)
status=$?
echo "$err"
[ "$status" -eq 0 ] || fail "the torch's cross-faded loop: status $status: $err"
before=$(sed -n 's/.*--crossfade: before the blend the seam changed [^,]*, \([0-9.]*\) times.*/\1/p' <<<"$err")
seam=$(seam_of "$err")
within 0 1.2 "$seam" || fail "the torch's seam after the cross-fade: '$seam', expected at most 1.2"
within 1.3 100 "$before" || fail "the torch's seam before the cross-fade: '$before', expected a jump"
# The time taken, and each of the 32 frames and the 8 lead-in frames drawn once per background.
[[ "$err" =~ "filmstrip: baked 32 frames in "[0-9.]+" s: 40 drawn on black and 40 on white" ]] ||
  fail "the torch's time and frames drawn: $err"
grep -q '^# Its last 8 frames are cross-faded into the frames before its first$' "$out/torch.txt" ||
  fail "the torch's note: $(cat "$out/torch.txt")"

# Framing per sheet: --fit frames what the sheet's own times draw. The fireball's smoke lingers
# and spreads wide late in its life, so its whole life is framed from afar (16.5 units), while a
# sheet of its first 0.4 s frames the flash and sparks from much nearer (10.1).
distance_of() { sed -n 's/^# from \([0-9.]*\) units, turn.*/\1/p' "$1"; }
"$tool" tests/tools/framing/fireball.toml --fit --sheet 4x1 --frame-size 32 --no-playback \
  --out "$out/fireball-life.png" >/dev/null 2>&1 || fail "the fireball's whole life did not bake"
"$tool" tests/tools/framing/fireball.toml --fit --sheet 4x1 --frame-size 32 --no-playback --times 0.1:0.4:0.1 \
  --out "$out/fireball-early.png" >/dev/null 2>&1 || fail "the fireball's early sheet did not bake"
life=$(distance_of "$out/fireball-life.txt")
early=$(distance_of "$out/fireball-early.txt")
[ -n "$life" ] && [ -n "$early" ] && awk -v a="$early" -v b="$life" 'BEGIN { exit !(a < 0.8 * b) }' ||
  fail "the early sheet is framed from $early units, the whole life from $life: expected nearer"

# Every sheet's note is played back against the live effect on the four backgrounds, and the
# mean difference said for each, at most 2 levels. played_back_within NAME STDERR.
played_back_within() {
  local ground mean
  for ground in grey black white checker; do
    mean=$(sed -n "s/.*the note played back against the live effect at the sheet's [0-9]* times: .*$ground: mean \([0-9.]*\), largest [0-9]*, [0-9.]* % beyond 16.*/\1/p" <<<"$2")
    within 0 2 "$mean" || fail "$1 played back on $ground: mean '$mean' levels, expected at most 2: $2"
  done
}

# Layers by blend: the fireball's flash and sparks add light and its smoke covers, so it bakes
# as a sheet of light and one of what covers, played by a note of two particles, the light
# drawn first as the fireball draws it; the frame files go in a folder a layer.
err=$("$tool" tests/tools/framing/fireball.toml --fit --sheet 4x2 --frame-size 64 \
  --frames "$out/fireball-frames" --out "$out/fireball.png" 2>&1 >/dev/null)
status=$?
echo "$err"
[ "$status" -eq 0 ] || fail "the fireball's layers: status $status: $err"
for file in fireball-light.png fireball-cover.png fireball.txt fireball-frames/light/frame-008.png \
  fireball-frames/cover/frame-008.png; do
  [ -s "$out/$file" ] || fail "the fireball's layers: no $file"
done
[ ! -e "$out/fireball.png" ] || fail "the fireball's layers: a single sheet was written as well"
[[ "$err" =~ "filmstrip: baked 8 frames in "[0-9.]+" s: 16 drawn on black and 8 on white" ]] ||
  fail "the fireball's frames drawn: $err"
layers=$(sed -n 's/^picture = { file = "\([^"]*\)".*/\1/p; s/^blend = "\([a-z]*\)".*/\1/p' "$out/fireball.txt" | paste -sd' ')
[ "$layers" = "fireball-light.png add fireball-cover.png alpha" ] ||
  fail "the fireball's note: '$layers', expected the light added, then the cover: $(cat "$out/fireball.txt")"
played_back_within "the fireball" "$err"

# Effects of one blend keep one sheet, and play back as closely.
for example in burst smoke; do
  err=$("$tool" "Modeles/Effets/examples/$example.toml" --fit --sheet 4x2 --frame-size 64 \
    --out "$out/$example.png" 2>&1 >/dev/null)
  status=$?
  echo "$err"
  [ "$status" -eq 0 ] && [ -s "$out/$example.png" ] || fail "$example: status $status: $err"
  played_back_within "$example" "$err"
done

[ "$failures" -eq 0 ] && echo "bakes refused and measured as expected"
exit $((failures > 0))
