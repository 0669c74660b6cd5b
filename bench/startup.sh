#!/bin/sh
# Times the headless start-up to the first shown frame: graphics, the memory card, every sound
# loaded (the seven effects decoded whole), the board's pictures and fonts, level 0 and one
# title frame. Prints the median of RUNS runs (default 11) in milliseconds.
# Usage: bench/startup.sh [BUILD_DIR] [RUNS]
set -e
build=${1:-build}
runs=${2:-11}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
i=0
while [ $i -lt "$runs" ]; do
  start=$(date +%s%N)
  "$build/quenora" --headless --frames 1 --card-dir "$dir/card" > /dev/null
  end=$(date +%s%N)
  echo $(( (end - start) / 1000000 )) >> "$dir/times.txt"
  i=$((i + 1))
done
sort -n "$dir/times.txt" | awk -v n="$runs" '{ t[NR] = $1 } END {
  printf "start-up to the first frame, median of %d runs: %d ms (min %d, max %d)\n", n, t[int((n + 1) / 2)], t[1], t[n] }'
