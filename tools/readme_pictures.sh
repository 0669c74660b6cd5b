#!/bin/sh
# Makes the README's pictures with the game's headless runner: docs/title.png (the title
# screen), docs/play.png (a level in play), docs/menu.png (the in-game menu), and level 14 with
# and without the colour marks (docs/level14.png, docs/level14-marks.png). Each plays an input
# script of tools/readme_pictures/ and keeps the picture of the script's last frame. Builds
# nothing: give it a built game.
#   tools/readme_pictures.sh [GAME [OUT_DIR]]      (defaults: build/quenora, docs)
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
game=${1:-$root/build/quenora}
out=${2:-$root/docs}
scripts=$root/tools/readme_pictures

[ -x "$game" ] || { echo "$0: no game program at $game (build it first)" >&2; exit 1; }
mkdir -p "$out"
# An empty host folder and memory card, so that no level, music or save of the user's shows.
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# picture  script  options of its run
while read -r name script options; do
  frames=$(awk '{ sub(/#.*/, "") } NF { n += $1 } END { print n }' "$scripts/$script.txt")
  # shellcheck disable=SC2086 # the options are words
  "$game" --headless --input "$scripts/$script.txt" --screenshot "$frames:$out/$name.png" \
    --host-dir "$tmp" --card-dir "$tmp" $options >/dev/null
  echo "$out/$name.png: frame $frames"
done <<PICTURES
title title
play play --level 19
menu menu --level 19
level14 start --level 14
level14-marks start --level 14 --colour-marks
PICTURES
