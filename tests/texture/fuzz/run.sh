#!/usr/bin/env bash
# Builds the readers' fuzz targets with clang in OUTPUT and runs each for a bounded time
# from the sample files. Any input that makes one fail is left in OUTPUT/artifacts: keep it
# in tests/texture/crashers/, where the damaged-file tests load it from then on.
# Usage: run.sh SEED_WRITER [SECONDS_PER_READER] [OUTPUT]
#   OUTPUT defaults to fuzz/ beside the seed writer, in the build folder that made it.
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
seed_writer=$(realpath "$1")
seconds=${2:-15}
out=${3:-$(dirname "$seed_writer")/fuzz}

command -v clang++ >/dev/null || { echo "clang++ is missing (scripts/lib/common.sh installs it)" >&2; exit 1; }
cmake -S "$root/tests/texture/fuzz" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$out" -j2 >/dev/null

rm -rf "$out/seeds" "$out/corpus" "$out/artifacts"
mkdir -p "$out/artifacts"
"$seed_writer" "$out/seeds"
status=0
for format in bmp tga png jpeg; do
  mkdir -p "$out/corpus/$format"
  cp "$out/seeds/$format/"* "$out/corpus/$format/"
  if ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1 \
    "$out/fuzz_$format" -seed=1 -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2560 \
    -max_len=16384 -artifact_prefix="$out/artifacts/$format-" -print_final_stats=1 \
    "$out/corpus/$format" >"$out/$format.log" 2>&1; then
    echo "fuzz_$format: $(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$out/$format.log" | grep -o '[0-9]*$') runs, no fault"
  else
    echo "fuzz_$format found a fault:"
    tail -n 40 "$out/$format.log"
    ls "$out/artifacts"
    status=1
  fi
done
exit $status
