#!/bin/sh
# Makes the README's pictures with the game's headless runner: docs/title.png (the title
# screen), docs/play.png (a level in play) and docs/menu.png (the in-game menu). Each plays its
# input script of tools/readme_pictures/ and keeps the picture of the script's last frame. Builds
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

# picture  options of its run
while read -r name options; do
  frames=$(awk '{ sub(/#.*/, "") } NF { n += $1 } END { print n }' "$scripts/$name.txt")
  # shellcheck disable=SC2086 # the options are words
  "$game" --headless --input "$scripts/$name.txt" --screenshot "$frames:$out/$name.png" \
    --host-dir "$tmp" --card-dir "$tmp" $options >/dev/null
  echo "$out/$name.png: frame $frames"
done <<PICTURES
title
play --level 19
menu --level 19
PICTURES
