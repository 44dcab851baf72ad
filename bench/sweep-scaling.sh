#!/usr/bin/env bash
# Times one sweep with --jobs 1 and --jobs 2 and prints the speed-up.
# Usage: bench/sweep-scaling.sh [BUILD_DIR]
set -euo pipefail
build=${1:-build}
sweep=(sweep --rules 0,13 --preference 2-5 --mobility 0,6 --seeds 1-4 --frames 100 --quiet)

time_ns() { local t0 t1; t0=$(date +%s%N); "$@" > /dev/null; t1=$(date +%s%N); echo $(( t1 - t0 )); }

one=$(time_ns "$build/cli/quorvale-cli" "${sweep[@]}" --jobs 1)
two=$(time_ns "$build/cli/quorvale-cli" "${sweep[@]}" --jobs 2)
awk -v a="$one" -v b="$two" 'BEGIN {
  printf "--jobs 1   %7.2f s\n--jobs 2   %7.2f s\nspeed-up   %7.2f x\n", a / 1e9, b / 1e9, a / b }'
