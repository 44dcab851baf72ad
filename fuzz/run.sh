#!/usr/bin/env bash
# Builds the world file reader's fuzz target with clang and runs it for SECONDS (default 60).
# Usage: fuzz/run.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVALE_FUZZ=ON \
  -DQUORVALE_BUILD_TESTS=OFF -DQUORVALE_BUILD_BENCH=OFF -DQUORVALE_BUILD_CLI=OFF -DQUORVALE_BUILD_WINDOW=OFF > /dev/null
cmake --build build-fuzz --target world_reader_fuzzer -j"$(nproc)"

# Seeds: a saved world, the same values on one line, and a short file.
corpus=build-fuzz/corpus
mkdir -p "$corpus"
if [ ! -f "$corpus/world.txt" ]; then
  line=$(printf '%s ' $(seq 0 199 | awk '{ print $1 % 6 }'))
  for _ in $(seq 200); do printf '%s\r\n' "$line"; done > "$corpus/world.txt"
  tr -d '\r\n' < "$corpus/world.txt" > "$corpus/one-line.txt"
  printf '+1 -0 5\t3\x1a9' > "$corpus/short.txt"
fi
log=build-fuzz/fuzz.log
status=0
build-fuzz/fuzz/world_reader_fuzzer -max_total_time="$seconds" -print_final_stats=1 "$corpus" > "$log" 2>&1 || status=$?
grep -E 'Done [0-9]+ runs|ERROR|SUMMARY|crash-' "$log" || true
if [ "$status" -ne 0 ]; then tail -n 40 "$log"; fi
exit "$status"
