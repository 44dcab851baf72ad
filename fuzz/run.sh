#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer)
# and runs each for SECONDS (default 60): the world file reader, the .npy reader, the snapshot
# reader (a Python pickle's state), the bitmap import to the planes and "BMP to Screen" (its
# pixels held to Qt's decoder's), and histories of actions on a simulation.
# Usage: fuzz/run.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVALE_FUZZ=ON \
  -DQUORVALE_BUILD_TESTS=OFF -DQUORVALE_BUILD_BENCH=OFF -DQUORVALE_BUILD_CLI=OFF -DQUORVALE_BUILD_WINDOW=OFF -DQUORVALE_BUILD_PYTHON=OFF > /dev/null
cmake --build build-fuzz --target world_reader_fuzzer npy_reader_fuzzer snapshot_reader_fuzzer bitmap_import_fuzzer history_fuzzer make_bitmap_seeds make_snapshot_seeds -j"$(nproc)"

# Seeds: a saved world (its first byte the chunk size), the same values on one line, a short
# file; a small .npy World in either order; and a small valid picture of every bit depth and kind.
worlds=build-fuzz/corpus-world
bitmaps=build-fuzz/corpus-bitmap
histories=build-fuzz/corpus-history
arrays=build-fuzz/corpus-npy
snapshots=build-fuzz/corpus-snapshot
mkdir -p "$worlds" "$bitmaps" "$histories" "$arrays" "$snapshots"
[ -f "$snapshots/side16-checked" ] || build-fuzz/fuzz/make_snapshot_seeds "$snapshots"
if [ ! -f "$arrays/rows.npy" ]; then
  cells=$(for i in $(seq 0 255); do printf '\\%03o' $((i % 6)); done)
  for order in False:rows True:columns; do
    header="{'descr': '|u1', 'fortran_order': ${order%%:*}, 'shape': (16, 16), }"
    { printf '\x93NUMPY\x01\x00\x76\x00%-117s\n' "$header"; printf "$cells"; } > "$arrays/${order#*:}.npy"
  done
fi
if [ ! -f "$worlds/world.txt" ]; then
  line=$(printf '%s ' $(seq 0 199 | awk '{ print $1 % 6 }'))
  { printf '\x3f'; for _ in $(seq 200); do printf '%s\r\n' "$line"; done; } > "$worlds/world.txt"
  { printf '\xff'; tr -d '\r\n' < "$worlds/world.txt" | tail -c +2; } > "$worlds/one-line.txt"
  printf '\x02+1 -0 5\t3\x1a9' > "$worlds/short.txt"
fi
[ -f "$bitmaps/rgb24.bmp" ] || build-fuzz/fuzz/make_bitmap_seeds "$bitmaps"
# Histories: a few of random actions, which the fuzzer grows from.
for n in 1 2 3 4; do
  [ -f "$histories/random-$n" ] || head -c 200 /dev/urandom > "$histories/random-$n"
done

status=0
for target in world_reader_fuzzer:170000:"$worlds" npy_reader_fuzzer:70000:"$arrays" snapshot_reader_fuzzer:8000:"$snapshots" bitmap_import_fuzzer:170000:"$bitmaps" history_fuzzer:400:"$histories"; do
  name=${target%%:*}
  rest=${target#*:}
  max_len=${rest%%:*}
  corpus=${rest#*:}
  log=build-fuzz/$name.log
  build-fuzz/fuzz/$name -max_total_time="$seconds" -print_final_stats=1 -max_len="$max_len" "$corpus" > "$log" 2>&1 || status=$?
  echo "$name: $(grep -E 'stat::number_of_executed_units' "$log" | awk '{ print $2 }') inputs in $seconds s"
  grep -E 'ERROR|SUMMARY|crash-' "$log" || true
  if [ "$status" -ne 0 ]; then tail -n 40 "$log"; exit "$status"; fi
done
