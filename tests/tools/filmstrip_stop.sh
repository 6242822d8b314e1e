#!/usr/bin/env bash
# filmstrip_stop.sh FILMSTRIP OUT: bakes stopped by SIGINT and SIGTERM while they write end with
# the signal's status and leave no temporary part; one killed (SIGKILL) leaves its part, and the
# next run writing there names it and removes it. The real tool on the test's X server.
set -u
tool=$1
out=$2
failures=0
rm -rf "$out" && mkdir -p "$out"
set -m # the bakes run in groups of their own, so that SIGINT reaches them as Ctrl+C would

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# The parts in a folder, one a line.
parts() { find "$1" -name '*.part-*' | sort; }

# start_and_signal SIGNAL FOLDER ARGS...: starts the bake, sends SIGNAL as soon as a part of it
# is on disk in FOLDER (the bake renders first), and leaves the status in $status.
start_and_signal() {
  local signal=$1 folder=$2
  shift 2
  "$tool" "$@" >/dev/null 2>"$out/stderr" &
  local pid=$!
  local waited=0
  while [ -z "$(find "$folder" -name "*.part-$pid" 2>/dev/null)" ] && kill -0 "$pid" 2>/dev/null &&
    [ "$waited" -lt 60000 ]; do
    sleep 0.005
    waited=$((waited + 5))
  done
  kill -"$signal" "$pid" 2>/dev/null || true  # ended already: the caller tries again
  wait "$pid"
  status=$?
}

# stop_while_writing SIGNAL FOLDER ARGS...: start_and_signal, again (up to five tries) when the
# bake got its last part in place between the part being seen and the signal: then it ended of
# itself, or (killed) left nothing behind, and the try tested nothing.
stop_while_writing() {
  local signal=$1 folder=$2 try
  for try in 1 2 3 4 5; do
    start_and_signal "$@"
    [ "$status" -ne 0 ] && { [ "$signal" != KILL ] || [ -n "$(parts "$folder")" ]; } && return 0
    echo "$signal: the bake put its last part in place before the signal came; again" >&2
  done
}

sheet=(F3 --sheet 2x2 --frame-size 512 --no-playback --out "$out/sheet/sheet.png")
frames=(F3 --frames "$out/frames" --times 0.1:0.4:0.1 --frame-size 512)
mkdir -p "$out/sheet" "$out/frames"
# stopped SIGNAL WHAT: the bake of WHAT (sheet or frames) stopped by SIGNAL while it writes.
stopped() {
  local signal=$1 what=$2 number
  number=$(kill -l "$signal")
  declare -n args=$what
  stop_while_writing "$signal" "$out/$what" "${args[@]}"
  [ "$status" -eq $((128 + number)) ] ||
    fail "SIG$signal while writing the $what: status $status, expected $((128 + number))"
  left=$(parts "$out/$what")
  [ -z "$left" ] || fail "SIG$signal while writing the $what left $left"
  echo "SIG$signal while writing the $what: status $status, parts left: $(parts "$out/$what" | wc -l)"
}
stopped INT sheet
stopped TERM frames
stopped TERM sheet
stopped INT frames

# Killed outright, the bake cannot clean up: its part stays until the next run writing there.
for what in sheet frames; do
  declare -n args=$what
  stop_while_writing KILL "$out/$what" "${args[@]}"
  left=$(parts "$out/$what")
  [ -n "$left" ] || fail "SIGKILL while writing the $what left no part: nothing to test"
  echo "SIGKILL while writing the $what: parts left: $(echo "$left" | wc -l)"
  err=$("$tool" "${args[@]}" 2>&1 >/dev/null)
  status=$?
  [ "$status" -eq 0 ] || fail "the run after SIGKILL ($what): status $status: $err"
  for part in $left; do
    [[ "$err" == *"filmstrip: removed $part, left by a run that was stopped"* ]] ||
      fail "the run after SIGKILL ($what) does not name $part: $err"
  done
  [ -z "$(parts "$out/$what")" ] || fail "the run after SIGKILL ($what) left $(parts "$out/$what")"
  echo "the next run removed them: parts left: $(parts "$out/$what" | wc -l)"
  unset -n args
done
[ -f "$out/sheet/sheet.png" ] || fail "the sheet was not written after all"
[ -f "$out/frames/frame-004.png" ] || fail "the frames were not written after all"

[ "$failures" -eq 0 ] && echo "stopped bakes leave no part"
exit $((failures > 0))
