#!/usr/bin/env bash
# Prints, for Worlds of side 200 to 8000, the nanoseconds a move attempt takes at the start-up
# settings (rule 0, mobility "200") and with mobility "5", as quorvale-cli's summary reports
# them, and the memory a cell takes: the Run's peak resident size beyond that of a 16 x 16
# World's Run (the program itself), over the cells.
# Usage: bench/side-scaling.sh [BUILD_DIR] [SIDES...]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
shift || true
sides=${*:-200 500 1000 2000 4000 8000}
cli="$build/cli/quorvale-cli"
[ -x "$cli" ] || { echo "no $cli: build the project first (./test or cmake --build $build)"; exit 2; }
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (Debian's package time)"; exit 2; }

baseline_kb=$(/usr/bin/time -f '%M' "$cli" --side 16 --frames 1 --quiet 2>&1 >/dev/null | tail -1)
printf '%6s  %9s  %16s  %16s  %16s  %16s\n' side cells 'ns/attempt "200"' 'ns/attempt "5"' 'bytes/cell "200"' 'bytes/cell "5"'
for side in $sides; do
  cells=$((side * side))
  # About 60 million attempts each, at least 2 frames.
  frames=$(( 80000000 / cells )); [ "$frames" -ge 2 ] || frames=2
  row=()
  bytes=()
  for mobility in 0 6; do
    summary=$(mktemp)
    /usr/bin/time -f '%M' -o "$summary.rss" "$cli" --side "$side" --seed 1 --frames "$frames" --mobility "$mobility" \
      --summary "$summary" --quiet
    row+=("$(python3 -c 'import json,sys; s=json.load(open(sys.argv[1])); print("%.1f" % (1e9 / s["attempts_per_second"]))' "$summary")")
    rss_kb=$(cat "$summary.rss")
    bytes+=("$(python3 -c "print('%.1f' % (($rss_kb - $baseline_kb) * 1024 / $cells))")")
    rm -f "$summary" "$summary.rss"
  done
  printf '%6d  %9d  %16s  %16s  %16s  %16s\n' "$side" "$cells" "${row[0]}" "${row[1]}" "${bytes[0]}" "${bytes[1]}"
done
