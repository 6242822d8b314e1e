# Shared by the scripts: package installs and a private X server.

# Packages the program needs to build and run.
RUN_PACKAGES=(g++ cmake ninja-build pkg-config libglfw3-dev libgl-dev libgl1-mesa-dev
  libglu1-mesa-dev freeglut3-dev libpng-dev libjpeg-dev libx11-dev libegl-dev libegl1-mesa-dev
  xvfb xauth xdotool x11-utils imagemagick)
# And what the tests, fuzzers and benchmarks need on top.
TEST_PACKAGES=(libgtest-dev libbenchmark-dev libstb-dev clang libclang-rt-14-dev x11-apps
  libfreetype-dev fonts-dejavu-core)

# And what configuring the benchmarks needs (the image decode one compares with stb_image).
BENCH_PACKAGES=(libstb-dev)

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
