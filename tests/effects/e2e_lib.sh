# What the end-to-end cases of effect files share, sourced first with the case's arguments:
#   source "$(dirname "$0")/../effects/e2e_lib.sh" <program> <count_pixels> <screenshot folder>
# It sets program, count (the count_pixels tool), shots (the screenshot folder) and project,
# makes the folder the program runs in (shots/run, with the project's pictures and an empty
# Modeles/Effets, named by effects) and goes there, starts a private X server, and ends it and
# the program on exit.
program=$(realpath "$1")
count=$(realpath "$2")
shots=$(realpath -m "$3")
project=$(realpath "$(dirname "${BASH_SOURCE[0]}")/../..")
source "$project/scripts/lib/common.sh"
export ASAN_OPTIONS=detect_leaks=0  # Mesa's driver leaks a little at exit

rm -rf "$shots"
mkdir -p "$shots/run/Modeles/Effets"
ln -s "$project/Modeles/Particules" "$shots/run/Modeles/Particules"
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
# With PRESS=<key> it presses the key before each screenshot (see wait_for_pixels).
expect_soon() {
  local limit=$1 name=$2 file=$3 class=$4 op=$5 value=$6
  shift 6
  if wait_for_pixels "$count" "$shots/$file.png" "$limit" "$class" "$op" "$value" "$@"; then
    pass "$name ($class pixels: $PIXELS)"
  else
    fail "$name ($class pixels: $PIXELS, expected $op $value within ${limit} s)"
  fi
}

# expect <name> <shot> <class> <op> <value> [region]: one check on a screenshot already taken.
expect() {
  local name=$1 file=$2 class=$3 op=$4 value=$5
  shift 5
  local n
  n=$("$count" "$shots/$file.png" "$class" "$@")
  if [ "$n" "$op" "$value" ]; then
    pass "$name ($class pixels: $n)"
  else
    fail "$name ($class pixels: $n, expected $op $value)"
  fi
}

# later_shot <shot>: a screenshot of a frame drawn after every key and move sent so far was
# polled (wait_until_polled), into <shot>.png.
later_shot() {
  wait_until_polled "$count" "$shots/$1" || fail "no frame drawn after the keys sent"
}

# wait_for_line <file> <pattern> <count> <name>: until the file holds that many lines matching
# the pattern (up to TP_WAIT seconds): the program prints them as it reads a file.
wait_for_line() {
  local file=$1 pattern=$2 want=$3 name=$4 n=0 deadline=$((SECONDS + TP_WAIT))
  while [ "$SECONDS" -lt "$deadline" ]; do
    n=$(grep -cE "$pattern" "$file" || true)
    [ "$n" -ge "$want" ] && { pass "$name"; return 0; }
    sleep 0.05
  done
  fail "$name (found $n lines matching '$pattern' in $(basename "$file"))"
  return 1
}

# start_program: the program in the current folder, its output in stdout.txt and stderr.txt,
# once its window shows frames.
start_program() {
  "$program" >"$shots/stdout.txt" 2>"$shots/stderr.txt" &
  APP_PID=$!
  for i in $(seq 1 1200); do
    xdotool search --name "^$TP_TITLE\$" >/dev/null 2>&1 && break
    is_running "$APP_PID" || { echo "the program ended before its window opened"; exit 1; }
    sleep 0.1
  done
  wait_for_picture "$shots/starting.png"
}
