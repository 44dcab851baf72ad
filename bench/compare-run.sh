#!/usr/bin/env bash
# Times quorvale-cli beside the plain Run at the start-up settings, same frames and seed, and
# prints the ratio. Usage: bench/compare-run.sh [BUILD_DIR] [FRAMES] [REPEATS]
set -euo pipefail
build=${1:-build}
frames=${2:-500}
repeats=${3:-3}

best_ns() { # the fastest of $repeats runs of the command, in nanoseconds
  local best=0
  for _ in $(seq "$repeats"); do
    local t0 t1
    t0=$(date +%s%N); "$@" > /dev/null; t1=$(date +%s%N)
    if (( best == 0 || t1 - t0 < best )); then best=$(( t1 - t0 )); fi
  done
  echo "$best"
}

ours=$(best_ns "$build/cli/quorvale-cli" --frames "$frames" --seed 1 --quiet)
plain=$(best_ns "$build/bench/straightforward-run" "$frames" 1)
awk -v o="$ours" -v p="$plain" 'BEGIN {
  printf "quorvale-cli      %8.3f s\nstraightforward   %8.3f s\nspeed-up          %8.2f x\n", o / 1e9, p / 1e9, p / o }'
