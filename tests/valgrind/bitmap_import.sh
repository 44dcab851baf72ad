#!/usr/bin/env bash
# The bitmap import under valgrind's memcheck: pictures of every depth, run-length pictures
# with gaps, and the same pictures cut off. Every value that reaches the planes must come from
# the file or be a fixed one, so no use of uninitialised memory may be reported.
# Usage: bitmap_import.sh QUORVALE_CLI MAKE_BITMAP_SEEDS
set -euo pipefail
cli=$1
seeds=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$seeds" "$work"
for picture in "$work"/*.bmp; do
  size=$(stat -c %s "$picture")
  head -c $((size * 2 / 3)) "$picture" > "${picture%.bmp}-cut.bmp"
done
failed=0
for picture in "$work"/*.bmp; do
  status=0
  valgrind -q --error-exitcode=99 --leak-check=no "$cli" --bitmap "$picture" --bitmap-world --frames 1 --quiet \
    > /dev/null 2> "$work/log" || status=$?
  if [ "$status" -eq 99 ]; then
    echo "memcheck reports errors for $(basename "$picture"):"
    cat "$work/log"
    failed=1
  else
    echo "$(basename "$picture"): clean (exit $status)"
  fi
done
exit "$failed"
