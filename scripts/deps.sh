#!/bin/sh
# Installs the Debian packages the build, the tests and a desktop run need, when missing.
set -e
PKGS="cmake ninja-build g++ clang pkg-config dpkg-dev file lintian libsdl2-dev libpng-dev zlib1g-dev libmad0-dev libsoxr-dev libpixman-1-dev libgtest-dev libbenchmark-dev xvfb xauth time ffmpeg fonts-dejavu-core"
missing=""
for p in $PKGS; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages:$missing"
  echo "Install them with: sudo apt-get install -y --no-install-recommends$missing"
  exit 1
fi
echo "Installing:$missing"
apt-get update -qq
DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $missing
