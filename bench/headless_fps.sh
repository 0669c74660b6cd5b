#!/bin/sh
# Frames per second of headless play, without pictures (a headless run composes only the frames
# it writes) and with --pictures (every frame composed), side by side. Both play the level 0
# replay and go on without input on level 1: FRAMES frames without pictures (default 200000),
# a twentieth of them with, so that each run lasts a few seconds. The start-up (the median of
# runs of one frame) is taken off. Prints the median of RUNS runs (default 5). Builds nothing.
# Usage: bench/headless_fps.sh [BUILD_DIR] [FRAMES] [RUNS]
set -e
build=${1:-build}
frames=${2:-200000}
runs=${3:-5}
replay=$(cd "$(dirname "$0")/.." && pwd)/tests/replays/level0.txt
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

# Median wall time in milliseconds of RUNS runs of the game with the given options.
median_ms() {
  : > "$dir/times.txt"
  i=0
  while [ $i -lt "$runs" ]; do
    start=$(date +%s%N)
    "$build/quenora" --headless --input "$replay" --card-dir "$dir/card" "$@" > /dev/null
    end=$(date +%s%N)
    echo $(( (end - start) / 1000000 )) >> "$dir/times.txt"
    i=$((i + 1))
  done
  sort -n "$dir/times.txt" | awk -v n="$runs" '{ t[NR] = $1 } END { print t[int((n + 1) / 2)] }'
}

startup=$(median_ms --frames 1)
plain_frames=$frames
pictures_frames=$((frames / 20))
plain=$(median_ms --frames "$plain_frames")
pictures=$(median_ms --frames "$pictures_frames" --pictures)
echo "headless play from the level 0 replay, median of $runs runs, start-up ($startup ms) taken off:"
awk -v s="$startup" -v f1="$plain_frames" -v t1="$plain" -v f2="$pictures_frames" -v t2="$pictures" '
  function rate(f, t) { return t > s ? (f - 1) * 1000 / (t - s) : 0 }
  BEGIN {
    printf "  %-18s %9s %10s %14s\n", "", "frames", "time", "frames/s"
    printf "  %-18s %9d %8d ms %14.0f\n", "without pictures", f1, t1 - s, rate(f1, t1)
    printf "  %-18s %9d %8d ms %14.0f\n", "with --pictures", f2, t2 - s, rate(f2, t2)
  }'
