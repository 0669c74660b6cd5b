#!/bin/sh
# Runs the desktop's own validators on the desktop entry and the AppStream file in dist/, each
# when it is installed (desktop-file-utils, appstream); skips (77) when neither is.
set -u
dist=$1
ran=0
failed=0
if command -v desktop-file-validate >/dev/null; then
  ran=1
  desktop-file-validate "$dist/quenora.desktop" || failed=1
fi
if command -v appstreamcli >/dev/null; then
  ran=1
  appstreamcli validate --no-net "$dist"/*.metainfo.xml || failed=1
fi
[ "$ran" -eq 1 ] || { echo "neither desktop-file-validate nor appstreamcli is installed"; exit 77; }
exit "$failed"
