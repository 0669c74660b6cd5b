#!/bin/sh
# Times a headless run of N frames (default 10000) of real play and reports its peak memory.
# Further options go to the game: --pictures composes every frame's picture, which a headless
# run otherwise skips.
# Usage: bench/headless_run.sh [BUILD_DIR] [FRAMES] [OPTION...]
set -e
build=${1:-build}
frames=${2:-10000}
if [ $# -gt 2 ]; then shift 2; else set --; fi
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
# Start the game from the title, then steer left and right in turns.
{
  echo "2 -"; echo "1 A"
  i=0
  while [ $i -lt 200 ]; do echo "30 LEFT"; echo "30 RIGHT"; i=$((i + 1)); done
} > "$dir/input.txt"
/usr/bin/time -f "%e s wall, %M KiB peak" "$build/quenora" --headless --frames "$frames" \
  --input "$dir/input.txt" --trace "$dir/trace.json" --card-dir "$dir/card" "$@" > /dev/null 2> "$dir/time.txt"
echo "$frames frames: $(tail -n 1 "$dir/time.txt"), trace lines: $(wc -l < "$dir/trace.json")"
