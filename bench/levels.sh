#!/bin/sh
# Times the level solver over the 34 built-in levels (the search, as a level edit needs it; with
# REPORT=1 also the forgiveness report) and the 34 replays as make test plays them, one after
# another; with VERDICT=1 also each level's verdict as the editor and --check-level give it (the
# search and the forgiveness, in a process of its own), its time, the process's peak memory and
# how many levels are judged within 3 s. Builds nothing.
# Usage: [VERDICT=1] [REPORT=1] [LEVELS="0 5 19"] bench/levels.sh [BUILD_DIR]
set -e
build=${1:-build}
levels=${LEVELS:-$(seq 0 33)}
count=$(echo $levels | wc -w)
ms() { echo $(( ($2 - $1) / 1000000 )); }

if [ "${VERDICT:-0}" = 1 ]; then
  within=0
  peak=0
  log=$(mktemp)
  for n in $levels; do
    start=$(date +%s%N)
    /usr/bin/time -f '%M' -o "$log" "$build/tools/levels/levelverdict" "$n" || true
    end=$(date +%s%N)
    kb=$(tail -n 1 "$log")
    took=$(ms "$start" "$end")
    echo "  level $n: $took ms, peak $((kb / 1024)) MB"
    [ "$took" -le 3000 ] && within=$((within + 1))
    [ "$kb" -gt "$peak" ] && peak=$kb
  done
  rm -f "$log"
  echo "verdicts: $within of $count levels within 3 s; peak memory $((peak / 1024)) MB"
fi

start=$(date +%s%N)
"$build/tools/levels/levelsolve" $levels
end=$(date +%s%N)
echo "levelsolve, $count levels, search only: $(ms "$start" "$end") ms"

if [ "${REPORT:-0}" = 1 ]; then
  start=$(date +%s%N)
  "$build/tools/levels/levelsolve" --report $levels
  end=$(date +%s%N)
  echo "levelsolve --report, $count levels: $(ms "$start" "$end") ms"
fi

start=$(date +%s%N)
"$build/tests/quenora_tests" --gtest_brief=1 --gtest_filter='BuiltInLevels/Replay.*' > /dev/null
end=$(date +%s%N)
echo "the 34 replays, one after another: $(ms "$start" "$end") ms"
