#!/bin/sh
# Times the level solver over the 34 built-in levels (the search, as a level edit needs it; with
# REPORT=1 also the forgiveness report) and the 34 replays as make test plays them, one after
# another. Builds nothing.
# Usage: bench/levels.sh [BUILD_DIR]
set -e
build=${1:-build}
levels=$(seq 0 33)
ms() { echo $(( ($2 - $1) / 1000000 )); }

start=$(date +%s%N)
"$build/tools/levels/levelsolve" $levels
end=$(date +%s%N)
echo "levelsolve, 34 levels, search only: $(ms "$start" "$end") ms"

if [ "${REPORT:-0}" = 1 ]; then
  start=$(date +%s%N)
  "$build/tools/levels/levelsolve" --report $levels
  end=$(date +%s%N)
  echo "levelsolve --report, 34 levels: $(ms "$start" "$end") ms"
fi

start=$(date +%s%N)
"$build/tests/quenora_tests" --gtest_brief=1 --gtest_filter='BuiltInLevels/Replay.*' > /dev/null
end=$(date +%s%N)
echo "the 34 replays, one after another: $(ms "$start" "$end") ms"
