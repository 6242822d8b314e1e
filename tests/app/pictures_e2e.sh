#!/usr/bin/env bash
# The real program started where its pictures are missing or damaged: it names each picture
# it cannot load on stderr, once, and runs on as usual. It runs with huge pages asked for.
# Usage: pictures_e2e.sh PROGRAM OUTPUT-FOLDER   (run from the project root)
set -euo pipefail
PROGRAM=$(realpath "$1")
OUT=$2/pictures
ROOT=$(pwd)
source scripts/lib/common.sh
export ASAN_OPTIONS=detect_leaks=0  # Mesa's driver leaks a little at exit

rm -rf "$OUT"
mkdir -p "$OUT"
APP_PID=
trap end_program_and_xvfb EXIT

fail() { fail_with_stderr "$@"; }

# run_in FOLDER NAME: starts the program from FOLDER, waits for the cubes, presses Escape and
# expects status 0; its stderr goes to $OUT/NAME.txt.
run_in() {
  cd "$1"
  launch_program "$PROGRAM" "$OUT/$2.txt" || fail "$2: the window did not open"
  cd "$ROOT"
  # Started again with huge pages asked for: /proc shows the environment it was started with.
  tr '\0' '\n' <"/proc/$APP_PID/environ" | grep -q '^GLIBC_TUNABLES=\(.*:\)\?glibc\.malloc\.hugetlb=' ||
    fail "$2: the program runs without huge pages for its large blocks"
  wait_for_picture "$OUT/$2.png" || fail "$2: no cubes on the screen"
  xdotool key Escape
  wait_for_exit "$APP_PID" 120 || fail "$2: still running 120 s after Escape"
  [ "$APP_STATUS" = 0 ] || fail "$2: status $APP_STATUS after Escape"
}

start_private_xvfb || fail "no X server"

# No Modeles/ folder at all: fifteen lines, in loading order.
mkdir -p "$OUT/empty"
run_in "$OUT/empty" none
expected=""
for name in 0 1 2 3 4 5 6 7 8 9 rate boulebleue1 lumiere1 clign lueur2; do
  expected+="Test Particules: Modeles/Particules/$name.png: no such file"$'\n'
done
[ "$(cat "$OUT/none.txt")" = "${expected%$'\n'}" ] || fail "without Modeles/: $(cat "$OUT/none.txt")"

# One damaged picture among good ones: one line, for that picture only.
mkdir -p "$OUT/damaged/Modeles"
cp -r "$ROOT/Modeles/Particules" "$OUT/damaged/Modeles/"
echo "not a picture" >"$OUT/damaged/Modeles/Particules/boulebleue1.png"
run_in "$OUT/damaged" damaged
[ "$(cat "$OUT/damaged.txt")" = "Test Particules: Modeles/Particules/boulebleue1.png: not a PNG file" ] ||
  fail "with one damaged picture: $(cat "$OUT/damaged.txt")"
echo "PASS"
