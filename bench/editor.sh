#!/bin/sh
# Frames a second of the level editor in a window while its verdict runs beside it: 600 frames
# (10 s at 60 a second) of the editor on a new level (nothing to search) and on a copy of level 32
# (the longest search of the built-in levels, on the verdict's thread), each in a window of its
# own under a virtual X server. The same rate for both means the search leaves the picture alone.
# Needs xvfb-run. Builds nothing.
# Usage: bench/editor.sh [BUILD_DIR]
set -e
build=${1:-build}
frames=600
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
# Milliseconds a run of the editor on $1 takes for $2 frames.
run() {
  start=$(date +%s%N)
  XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" \
    xvfb-run -a -s "-screen 0 800x600x24" \
    "$build/quenora" --edit $1 --frames "$2" --mute --scale 1 > /dev/null 2>&1
  end=$(date +%s%N)
  echo $(( (end - start) / 1000000 ))
}
for what in "" 32; do
  # A run of one frame is the start-up, which the rate leaves out.
  first=$(run "$what" 1)
  all=$(run "$what" $frames)
  echo "editor ${what:-(new level)}: $((frames - 1)) frames in $((all - first)) ms after" \
    "start-up: $(( (frames - 1) * 1000 / (all - first) )) frames a second"
done
