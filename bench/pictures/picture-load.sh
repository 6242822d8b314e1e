#!/usr/bin/env bash
# Heavy pictures on the real program: six 4096 x 4096 pictures made here, named by F5.toml
# once the program runs (as flipbooks of 64 x 64 frames, or whole), pressed, saved again with
# other bytes while their particles live, pressed again. Prints the longest frame of each
# step, the time Escape takes to end the program and its peak memory (VmHWM).
#   bench/pictures/picture-load.sh <program> flipbooks|whole [pictures]
# Frames are timed at each buffer swap by a small preloaded library (needs gcc).
set -euo pipefail
program=$(realpath "$1")
kind=$2
pictures=${3:-6}
here=$(realpath "$(dirname "$0")")
project=$(realpath "$here/../..")
source "$project/scripts/lib/common.sh"
work=$(mktemp -d)
trap 'kill "$APP_PID" 2>/dev/null || true; stop_xvfb; rm -rf "$work"' EXIT
APP_PID=
gcc -shared -fPIC -O2 -o "$work/swap-times.so" "$here/swap-times.c" -ldl
mkdir -p "$work/run/Modeles/Effets" "$work/run/pictures"
ln -s "$project/Modeles/Particules" "$work/run/Modeles/Particules"
names=()
for i in $(seq 1 "$pictures"); do names+=("$work/run/pictures/p$i.png"); done
python3 "$here/heavy-png.py" 4096 1 "${names[@]}"
effect="$work/F5.toml"
: >"$effect"
for i in $(seq 1 "$pictures"); do
  if [ "$kind" = flipbooks ]; then
    shown="{ file = \"../../pictures/p$i.png\", columns = 64, rows = 64, fps = 10 }" divisor=400
  else
    shown="\"../../pictures/p$i.png\"" divisor=4000
  fi
  # Quads about a unit across, as large as a cube: what is measured is the pictures.
  printf '[[group]]\ncount = 20\npicture = %s\nsize = { divisor = %d }\nlifetime = 60\n' \
    "$shown" "$divisor" >>"$effect"
done

start_private_xvfb
cd "$work/run"
SWAP_LOG="$work/swaps.txt" LD_PRELOAD="$work/swap-times.so" "$program" >"$work/out.txt" 2>&1 &
APP_PID=$!
until [ -s "$work/swaps.txt" ] && [ "$(wc -l <"$work/swaps.txt")" -ge 20 ]; do sleep 0.2; done
now() { date +%s.%N; }
# longest <from> <to>: the longest time between two swaps that ended in that span.
longest() {
  awk -v a="$1" -v b="$2" 'NR > 1 && $1 >= a && $1 <= b && $1 - p > m { m = $1 - p } { p = $1 }
    END { printf "%.3f s", m }' "$work/swaps.txt"
}
bound_lines() { grep -c "F5 plays\|F5.toml:" "$work/out.txt" || true; }
wait_lines() {  # until the program has told that many lines about F5, at most 600 s
  local want=$1 deadline=$((SECONDS + 600))
  while [ "$(bound_lines)" -lt "$want" ] && [ "$SECONDS" -lt "$deadline" ]; do sleep 0.1; done
}
# after <seconds>: waits that long, then for a frame that ends later still (a frame that was
# under way then counts in full), and prints that frame's time.
after() {
  sleep "$1"
  local t=$(now)
  until [ "$(tail -n 1 "$work/swaps.txt")" \> "$t" ]; do sleep 0.05; done
  tail -n 1 "$work/swaps.txt"
}

t0=$(now)
cp "$effect" "$work/run/Modeles/Effets/F5.toml"
wait_lines 1
t1=$(after 2)
echo "bound:        longest frame $(longest "$t0" "$t1"); $(grep "F5" "$work/out.txt" | tail -1)"
xdotool key F5
t2=$(after 4)
echo "first press:  longest frame $(longest "$t1" "$t2")"
python3 "$here/heavy-png.py" 4096 100 "${names[@]}"
wait_lines 2
t3=$(after 3)
echo "saved again:  longest frame $(longest "$t2" "$t3"); $(grep "F5" "$work/out.txt" | tail -1)"
xdotool key F5
t4=$(after 4)
echo "second press: longest frame $(longest "$t3" "$t4")"
echo "peak memory:  $(grep VmHWM /proc/$APP_PID/status | tr -s ' ')"
t5=$(now)
xdotool key Escape
while is_running "$APP_PID"; do sleep 0.01; done
echo "Escape:       $(echo "$(now) - $t5" | bc | xargs printf '%.2f') s to end"

# Once more, Escape half a second after the file comes, while its pictures are being read.
rm -f "$work/run/Modeles/Effets/F5.toml" "$work/swaps.txt"
SWAP_LOG="$work/swaps.txt" LD_PRELOAD="$work/swap-times.so" "$program" >"$work/out.txt" 2>&1 &
APP_PID=$!
until [ -s "$work/swaps.txt" ] && [ "$(wc -l <"$work/swaps.txt")" -ge 20 ]; do sleep 0.2; done
cp "$effect" "$work/run/Modeles/Effets/F5.toml"
sleep 0.5
t6=$(now)
xdotool key Escape
while is_running "$APP_PID"; do sleep 0.01; done
echo "Escape while the pictures are read: $(echo "$(now) - $t6" | bc | xargs printf '%.2f') s to end"
echo "load:         $(uptime | sed 's/.*load/load/')"
