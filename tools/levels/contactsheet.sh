#!/bin/sh
# Draws the contact sheet of the built-in levels, docs/levels.png: each level's field at its
# start, as the game's headless runner shows it, at half size, labelled, six to a row.
#   contactsheet.sh BUILD_DIR [OUT]          write the sheet (default OUT: docs/levels.png)
#   contactsheet.sh --check BUILD_DIR OUT    write it to OUT and fail when its pixels differ
#                                            from docs/levels.png
# Needs BUILD_DIR/quenora, ffmpeg (with drawtext) and the DejaVu fonts (fonts-dejavu-core).
set -eu

usage() {
  echo "usage: $0 BUILD_DIR [OUT] | $0 --check BUILD_DIR OUT" >&2
  exit 2
}

check=0
if [ "${1:-}" = --check ]; then
  check=1
  shift
  [ $# -eq 2 ] || usage
fi
if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  usage
fi

root=$(cd "$(dirname "$0")/../.." && pwd)
build=$1
committed=$root/docs/levels.png
out=${2:-$committed}
game=$build/quenora
font=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
# The built-in levels are level0 ... levelN in the table of built-in files.
levels=$(grep -o 'levels/level[0-9]*' "$root/cmake/RomTable.cmake" | wc -l)
rows=$(((levels + 5) / 6))

[ -x "$game" ] || { echo "$0: no game program at $game" >&2; exit 1; }
[ -f "$font" ] || { echo "$0: no font $font (Debian package fonts-dejavu-core)" >&2; exit 1; }
command -v ffmpeg >/dev/null || { echo "$0: ffmpeg not found" >&2; exit 1; }

# "1 Player" is chosen on frame 3; the level's banner then hides the field for its frames.
banner=$(sed -n 's/.*kBannerAtStart *= *\([0-9]*\);.*/\1/p' "$root/src/game/playrules.h")
[ -n "$banner" ] || { echo "$0: kBannerAtStart not found in src/game/playrules.h" >&2; exit 1; }
frame=$((3 + banner))

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
trap 'exit 1' INT TERM
printf '2 -\n1 A\n' >"$tmp/input.txt"
mkdir "$tmp/host" "$tmp/card"

# Shoots every other level from the one given. Empty host and card folders keep the user's own
# files out of the picture.
shoot() {
  n=$1
  while [ "$n" -lt "$levels" ]; do
    if ! "$game" --headless --level "$n" --input "$tmp/input.txt" --frames "$frame" \
      --host-dir "$tmp/host" --card-dir "$tmp/card" --screenshot "$frame:$tmp/$n.png" \
      >"$tmp/log$n.txt" 2>&1; then
      cat "$tmp/log$n.txt" >&2
      echo "$0: level $n did not run" >&2
      return 1
    fi
    n=$((n + 2))
  done
}
shoot 0 &
even=$!
shoot 1 &
odd=$!
ran=0
wait "$even" || ran=1
wait "$odd" || ran=1
[ "$ran" -eq 0 ] || exit 1

# The field is the box the 20 x 16 cells fill in the 640 x 480 picture: the game's projection
# makes it 436 x 342 at 193,53. Levels 26 and 27 also draw wrapped cells outside it, left out.
# No CPU-specific code paths in ffmpeg, so the scaled pixels are the same on every machine.
field='crop=436:342:193:53,scale=218:171:flags=area+accurate_rnd+bitexact,format=rgb24'
label="pad=218:192:0:0:0x202020,drawtext=fontfile=$font:text='Level %{frame_num}'"
label="$label:fontsize=13:fontcolor=white:x=(w-tw)/2:y=175"
sheet="tile=6x$rows:margin=8:padding=8:color=0x202020"
ffmpeg -v error -nostdin -y -cpuflags 0 -framerate 1 -start_number 0 -i "$tmp/%d.png" \
  -vf "$field,$label,$sheet" -frames:v 1 -fflags +bitexact -flags:v +bitexact "$out"

[ "$check" -eq 1 ] || exit 0
# Pixels, not file bytes: another PNG encoder may pack the same picture differently.
pixels() {
  ffmpeg -v error -nostdin -i "$1" -pix_fmt rgb24 -f framemd5 - | grep -v '^#software'
}
if [ ! -f "$committed" ] || [ "$(pixels "$out")" != "$(pixels "$committed")" ]; then
  echo "docs/levels.png is out of date: run tools/levels/contactsheet.sh $build" >&2
  exit 1
fi
echo "docs/levels.png matches the built-in levels"
