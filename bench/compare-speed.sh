#!/usr/bin/env bash
# Times the headless Run at the start-up settings side by side with
#   - quorvale-cli of commit 26cd3ea (the search before its rework), built the same way,
#   - the plain implementation of the same Run (bench/Straightforward.cpp), built with the
#     project's flags and with -O3 -march=native,
# alternating the programs in every round, and prints each ratio's median, min and max.
# Usage: bench/compare-speed.sh [BUILD_DIR] [FRAMES] [ROUNDS]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
frames=${2:-300}
rounds=${3:-11}
baseline_commit=26cd3ea
ours="$build/cli/quorvale-cli"
[ -x "$ours" ] || { echo "no $ours: build the project first (./test or cmake --build $build)"; exit 2; }

build_type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt")
baseline_src="$build/baseline-$baseline_commit/src"
baseline_build="$build/baseline-$baseline_commit/build"
if [ ! -x "$baseline_build/cli/quorvale-cli" ]; then
  git cat-file -e "$baseline_commit^{commit}" 2>/dev/null || { echo "commit $baseline_commit is not in this clone"; exit 2; }
  rm -rf "$baseline_src" && mkdir -p "$baseline_src"
  git archive "$baseline_commit" | tar -x -C "$baseline_src"
  cmake -S "$baseline_src" -B "$baseline_build" -DCMAKE_BUILD_TYPE="$build_type" -DQUORVALE_BUILD_TESTS=OFF \
    -DQUORVALE_BUILD_BENCH=OFF -DQUORVALE_BUILD_WINDOW=OFF > /dev/null
  cmake --build "$baseline_build" --target quorvale-cli -j"$(nproc)" > /dev/null
fi
plain="$build/bench/straightforward-run"
plain_native="$build/bench/straightforward-run-native"
if [ ! -x "$plain_native" ] || [ bench/Straightforward.cpp -nt "$plain_native" ]; then
  "${CXX:-c++}" -std=c++20 -O3 -march=native -DNDEBUG -Ibench bench/Straightforward.cpp bench/straightforward_main.cpp \
    -o "$plain_native"
fi

now() { date +%s%N; }
declare -A total
times_file=$(mktemp)
trap 'rm -f "$times_file"' EXIT
for round in $(seq "$rounds"); do
  line="$round"
  for name in ours baseline plain plain_native; do
    case $name in
      ours) cmd=("$ours" --seed 1 --frames "$frames" --quiet) ;;
      baseline) cmd=("$baseline_build/cli/quorvale-cli" --seed 1 --frames "$frames" --quiet) ;;
      plain) cmd=("$plain" "$frames" 1) ;;
      plain_native) cmd=("$plain_native" "$frames" 1) ;;
    esac
    t0=$(now); "${cmd[@]}" > /dev/null; t1=$(now)
    line="$line $((t1 - t0))"
  done
  echo "$line" >> "$times_file"
done

echo "$frames frames at the start-up settings, seed 1, $rounds rounds; time of the other program / quorvale-cli:"
awk -v rounds="$rounds" '
  function sorted(v, n,   i, j, tmp) {
    for (i = 1; i <= n; ++i) for (j = i + 1; j <= n; ++j) if (v[j] < v[i]) { tmp = v[i]; v[i] = v[j]; v[j] = tmp }
  }
  function stats(col, label,   i, v) {
    for (i = 1; i <= rounds; ++i) v[i] = t[i, col] / t[i, 2]
    sorted(v, rounds)
    printf "  %-36s median %5.2f   min %5.2f   max %5.2f\n", label, v[int((rounds + 1) / 2)], v[1], v[rounds]
  }
  { for (c = 1; c <= NF; ++c) t[NR, c] = $c }
  END {
    for (i = 1; i <= rounds; ++i) s[i] = t[i, 2]
    sorted(s, rounds)
    printf "  quorvale-cli takes %.3f s (median)\n", s[int((rounds + 1) / 2)] / 1e9
    stats(3, "quorvale-cli of commit 26cd3ea")
    stats(4, "plain Run, the project'"'"'s flags")
    stats(5, "plain Run, -O3 -march=native")
  }' "$times_file"
