#!/bin/sh
# The processor time the game takes in a window on the title screen, where it does least: the
# frame pacing and the drawing into the window. Runs the game under a virtual display (needs
# xvfb-run; the drawing then goes through the software renderer of the display, which a
# machine with a graphics card does not pay) for SECONDS after a second of start-up, and
# prints the share of one core it used.
# Usage: bench/window_cpu.sh [BUILD_DIR] [SECONDS] [game options, e.g. --scale 2]
set -e
build=${1:-build}
seconds=${2:-10}
shift 2 2>/dev/null || shift $#
if [ -z "$DISPLAY" ]; then
  exec xvfb-run -a -s "-screen 0 1920x1200x24" "$0" "$build" "$seconds" "$@"
fi
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
XDG_CONFIG_HOME="$dir" SDL_AUDIODRIVER=dummy "$build/quenora" --card-dir "$dir/card" \
  --frames $(( (seconds + 2) * 60 )) "$@" > /dev/null 2>&1 &
pid=$!
sleep 1
tick=$(getconf CLK_TCK)
t0=$(awk '{ print $14 + $15 }' /proc/$pid/stat)
w0=$(date +%s%N)
sleep "$seconds"
t1=$(awk '{ print $14 + $15 }' /proc/$pid/stat)
w1=$(date +%s%N)
wait $pid || true
awk -v t="$((t1 - t0))" -v tick="$tick" -v w="$((w1 - w0))" 'BEGIN {
  printf "title screen in a window: %.1f %% of a core\n", 100 * t / tick / (w / 1e9) }'
