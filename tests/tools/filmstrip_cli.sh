#!/usr/bin/env bash
# filmstrip_cli.sh FILMSTRIP: wrong command lines end with status 2 and one line saying why,
# then the usage; --help ends with 0. No display is needed: nothing is rendered.
set -u
tool=$1
failures=0

expect_refusal() {
  local reason=$1
  shift
  local err status
  err=$(DISPLAY= "$tool" "$@" 2>&1 >/dev/null)
  status=$?
  local first=${err%%$'\n'*}
  if [ "$status" -ne 2 ] || [ "$first" != "filmstrip: $reason" ] || [[ "$err" != *"usage: filmstrip"* ]]; then
    echo "FAIL: filmstrip $*: status $status, said: $first" >&2
    echo "      expected status 2 and: filmstrip: $reason" >&2
    failures=$((failures + 1))
  fi
}

expect_refusal "--sheet wants COLUMNSxROWS, each from 1 to 64, as 8x4" F3 --sheet 8by4
expect_refusal "--out must end in .png: the tool writes PNG pictures" F3 --out strip.jpg
expect_refusal "--out of a sheet must end in .png: the note that plays it goes beside it in NAME.txt" \
  F3 --sheet 4x4 --out sheet.jpg
expect_refusal "--loop is a baked sheet's: it goes with --sheet or --frames" F3 --loop
expect_refusal "--premultiplied is a baked sheet's: it goes with --sheet or --frames" F3 --premultiplied
expect_refusal "--no-playback is a baked sheet's: it goes with --sheet or --frames" F3 --no-playback
expect_refusal "--loop chooses the times itself (one round, once steady): give --loop or --times" \
  F3 --sheet 4x4 --loop --times 1,2
expect_refusal "--target wants X,Y,Z: three numbers of units from -1000000 to 1000000, as 0,4,0" \
  F3 --target 1,2
expect_refusal "--target wants X,Y,Z: three numbers of units from -1000000 to 1000000, as 0,4,0" \
  F3 --target 1,2,nan
expect_refusal "--fit aims at the middle of what is drawn: give --fit or --target, not both" \
  F3 --fit --target 0,4,0
expect_refusal "the sheet would be 24576 x 24576 pixels; a picture the program loads has at most 16777216 (4096 x 4096, or any shape of that area)" \
  F3 --sheet 32x32 --frame-size 768
expect_refusal "--fit chooses the distance itself: give --fit or --distance, not both" \
  F3 --fit --distance 20
expect_refusal "--tilt wants degrees above the horizontal, more than -90 and less than 90" \
  F3 --tilt 95
expect_refusal "--frames alone needs --times to know which frames to write (or --sheet)" \
  F3 --frames out/frames
expect_refusal "--shrink lays out a filmstrip; a baked sheet is laid out by --sheet COLUMNSxROWS" \
  F3 --sheet 4x4 --shrink 2
expect_refusal "--crossfade is a loop's: it goes with --loop" F3 --sheet 4x4 --crossfade 2
expect_refusal "--seam-limit is a loop's: it goes with --loop" F3 --sheet 4x4 --seam-limit 1.2
expect_refusal "--crossfade 9 blends more than half of the 16 frames of the round; at most 8" \
  F3 --sheet 4x4 --loop --crossfade 9
expect_refusal "--crossfade wants a number of frames from 1 to 4095" F3 --sheet 4x4 --loop --crossfade 0
expect_refusal "--seam-limit wants times the mean change between neighbouring frames, from 0.1 to 100" \
  F3 --sheet 4x4 --loop --seam-limit 0
expect_refusal "unknown option --zoom" F3 --zoom 2

out=$(DISPLAY= "$tool" --help)
status=$?
if [ "$status" -ne 0 ] || [[ "$out" != *"--sheet CxR"* ]] || [[ "$out" != *"--fit"* ]]; then
  echo "FAIL: --help: status $status" >&2
  failures=$((failures + 1))
fi

[ "$failures" -eq 0 ] && echo "all refusals as expected"
exit $((failures > 0))
