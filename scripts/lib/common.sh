# Shared by the scripts: package installs and a private X server.

# Packages the program needs to build and run.
RUN_PACKAGES=(g++ cmake ninja-build pkg-config libglfw3-dev libgl-dev libgl1-mesa-dev
  libglu1-mesa-dev freeglut3-dev libpng-dev libjpeg-dev libx11-dev libegl-dev libegl1-mesa-dev
  xvfb xauth xdotool x11-utils imagemagick libtomlplusplus-dev libimgui-dev libstb-dev)
# And what the tests, fuzzers and benchmarks need on top.
TEST_PACKAGES=(libgtest-dev libbenchmark-dev libstb-dev clang libclang-rt-14-dev x11-apps
  libfreetype-dev fonts-dejavu-core x11-xserver-utils libxtst-dev x11-xkb-utils)

# And what the benchmarks need: stb_image for the image decode one to compare with, gnuplot
# and a font for the frame curve's plot.
BENCH_PACKAGES=(libstb-dev gnuplot-nox fonts-dejavu-core)

# install_missing PKG...: apt-get installs the packages that are not installed yet.
install_missing() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  "${sudo[@]}" apt-get update -q
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q "${missing[@]}"
}

# start_xvfb: starts a private X server on a free display, exports DISPLAY and XVFB_PID.
# -noreset keeps Caps Lock and the pointer as they are when the last client leaves.
start_xvfb() {
  local n=90
  while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
  Xvfb ":$n" -screen 0 1280x1024x24 -noreset -nolisten tcp >/dev/null 2>&1 &
  XVFB_PID=$!
  export DISPLAY=":$n"
  local i
  for i in $(seq 1 100); do
    xdpyinfo >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  echo "Xvfb did not start on $DISPLAY" >&2
  return 1
}

stop_xvfb() {
  [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null && wait "$XVFB_PID" 2>/dev/null
  XVFB_PID=
}

# start_private_xvfb [XVFB-ARGS...]: a private X server on a display that Xvfb picks itself
# (-displayfd), so servers started at the same moment never race for a number. Exports
# DISPLAY and XVFB_PID like start_xvfb; stop it with stop_xvfb.
start_private_xvfb() {
  local file
  file=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -noreset -nolisten tcp "$@" 3>"$file" >/dev/null 2>&1 &
  XVFB_PID=$!
  local i
  for i in $(seq 1 200); do
    if [ -s "$file" ] && grep -q '^[0-9]*$' "$file"; then
      export DISPLAY=":$(head -n 1 "$file")"
      rm -f "$file"
      xdpyinfo >/dev/null 2>&1 && return 0
    fi
    kill -0 "$XVFB_PID" 2>/dev/null || break
    sleep 0.1
  done
  rm -f "$file"
  echo "Xvfb did not start" >&2
  return 1
}

# The program's window on a private X server, driven with xdotool; used by the tour of
# scripts/run and by the end-to-end tests. Screen and window coordinates agree: with no
# window manager the window sits at 0,0.
TP_TITLE="Test Particules"
TP_WIDTH=1024
TP_HEIGHT=768

# is_running PID: the process exists and has not ended (an ended child stays as a zombie
# until it is waited for, and kill -0 still finds it).
is_running() {
  local state
  state=$(ps -o stat= -p "$1" 2>/dev/null) || return 1
  [[ $state != Z* ]]
}

# launch_program BINARY STDERR-FILE: starts it in the background from the current folder,
# exports APP_PID and waits (up to 120 s) for its window, whose id goes to APP_WINDOW.
launch_program() {
  "$1" 2>"$2" &
  APP_PID=$!
  APP_WINDOW=
  local i
  for i in $(seq 1 1200); do
    APP_WINDOW=$(xdotool search --name "^$TP_TITLE\$" 2>/dev/null | head -n 1) || true
    [ -n "$APP_WINDOW" ] && return 0
    is_running "$APP_PID" || { echo "the program ended before its window opened" >&2; return 1; }
    sleep 0.1
  done
  echo "no window titled '$TP_TITLE' after 120 s" >&2
  return 1
}

# screenshot FILE.png: the window's area of the screen.
screenshot() {
  import -silent -window root -crop "${TP_WIDTH}x${TP_HEIGHT}+0+0" +repage "$1"
}

# white_pixels FILE.png: how many pixels are white (the cube lines).
white_pixels() {
  convert "$1" -threshold 98% -format '%[fx:round(mean*w*h)]' info:
}

# white_box FILE.png: the bounding box of the white pixels, as WxH+X+Y.
white_box() {
  convert "$1" -threshold 98% -format '%@' info:
}

# pixels_differing A.png B.png: how many pixels differ.
pixels_differing() {
  compare -metric AE "$1" "$2" null: 2>&1 || true
}

# wait_for_picture FILE.png: screenshots until the cube lines show (up to 120 s).
wait_for_picture() {
  local i
  for i in $(seq 1 600); do
    screenshot "$1"
    [ "$(white_pixels "$1")" -gt 100 ] && return 0
    sleep 0.2
  done
  echo "no white cube lines on the screen after 120 s" >&2
  return 1
}

# wait_until_still FILE.png: screenshots until two in a row are the same (up to 120 s), so
# that the camera has stopped coasting; the last one is left in FILE.png.
wait_until_still() {
  local previous="$1.previous.png" i
  screenshot "$previous"
  for i in $(seq 1 240); do
    sleep 0.5
    screenshot "$1"
    [ "$(pixels_differing "$previous" "$1")" = 0 ] && { rm -f "$previous"; return 0; }
    mv "$1" "$previous"
  done
  echo "the picture kept changing for 120 s" >&2
  return 1
}

# The end-to-end tests wait for what they need to see, never for a fixed time: on a loaded
# machine a frame of the sanitized build can take seconds, and a screenshot taken after a sleep
# may still show a frame drawn before the keys sent. Each wait below has a generous bound.
TP_WAIT=120  # seconds

# wait_for_pixels COUNT-PIXELS FILE.png SECONDS CLASS OP VALUE [LEFT TOP RIGHT BOTTOM]:
# screenshots into FILE.png until its count of CLASS pixels (by the tests' count_pixels) passes
# the test; status 1 once the time is up. PIXELS holds the last count. With PRESS=<key> the key
# is pressed before each screenshot: one screenshot can take longer than an effect lives, and
# each press plays it afresh.
wait_for_pixels() {
  local tool=$1 file=$2 limit=$3 class=$4 op=$5 value=$6
  shift 6
  local deadline=$((SECONDS + limit))
  while :; do
    [ -z "${PRESS:-}" ] || xdotool key "$PRESS"
    screenshot "$file"
    PIXELS=$("$tool" "$file" "$class" "$@")
    [ "$PIXELS" "$op" "$value" ] && return 0
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.05
  done
}

# A few pixels of the display's shaded box, left of and above its text: dark while the display
# (h) shows, the background's otherwise.
TP_DISPLAY_CORNER=(3 9 7 12)

# wait_until_polled COUNT-PIXELS FILE-PREFIX: h, the display waited for on the screen, then h
# again and the display waited gone. Input is polled in the order it was sent, so the picture
# on the screen afterwards was drawn after everything sent before this call: the frame a check
# must see after a pause or a press, which no sleep guarantees. The display must be off, and
# its corner on the grey or white background. The two pictures go to FILE-PREFIX-display.png
# and FILE-PREFIX.png.
wait_until_polled() {
  local tool=$1 prefix=$2
  xdotool key h
  wait_for_pixels "$tool" "$prefix-display.png" "$TP_WAIT" dark -gt 6 "${TP_DISPLAY_CORNER[@]}" ||
    { echo "the display did not show within $TP_WAIT s" >&2; return 1; }
  xdotool key h
  wait_for_pixels "$tool" "$prefix.png" "$TP_WAIT" dark -eq 0 "${TP_DISPLAY_CORNER[@]}" ||
    { echo "the display did not go within $TP_WAIT s" >&2; return 1; }
}

# screen_digest X Y W H: a hash of that area of the screen (tp_xtool's when TP_XTOOL names it:
# faster, for pictures that move).
screen_digest() {
  if [ -n "${TP_XTOOL:-}" ]; then
    "$TP_XTOOL" digest "$@"
  else
    import -silent -window root -crop "$3x$4+$1+$2" +repage rgb:- | md5sum
  fi
}

# wait_for_screen_change DIGEST X Y W H: until that area's hash is no longer DIGEST (up to
# TP_WAIT seconds): the program drew what the input before this call asked for. The new hash
# goes to SCREEN_DIGEST.
wait_for_screen_change() {
  local before=$1 deadline=$((SECONDS + TP_WAIT))
  shift
  while :; do
    SCREEN_DIGEST=$(screen_digest "$@")
    [ "$SCREEN_DIGEST" != "$before" ] && return 0
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.05
  done
}

# wait_for_exit PID SECONDS: waits for the process to end; its status goes to APP_STATUS.
wait_for_exit() {
  local i
  for i in $(seq 1 $(($2 * 10))); do
    if ! is_running "$1"; then
      APP_STATUS=0
      wait "$1" || APP_STATUS=$?
      return 0
    fi
    sleep 0.1
  done
  return 1
}

# end_program_and_xvfb: ends the program that launch_program started, if it still runs, and
# the private X server; end-to-end scripts trap it on EXIT.
end_program_and_xvfb() {
  if [ -n "${APP_PID:-}" ] && is_running "$APP_PID"; then kill "$APP_PID" 2>/dev/null || true; fi
  stop_xvfb
}

# fail_with_stderr MESSAGE...: the end-to-end scripts' failure, with the program's stderr
# (the file named by ERR, when there is one) shown below it; ends the script.
fail_with_stderr() {
  echo "FAIL: $*" >&2
  [ -n "${ERR:-}" ] && [ -s "$ERR" ] && { echo "--- program stderr:" >&2; cat "$ERR" >&2; }
  exit 1
}
