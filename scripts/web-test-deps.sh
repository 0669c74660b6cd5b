#!/bin/sh
# What the browser tests need: Debian's chromium, and playwright-core and axe-core (from npm, at
# the versions tests/web/package.json names) in DIR, beside a copy of the test script.
set -e
dir=${1:-build-web/browser-test}
if ! command -v chromium >/dev/null 2>&1; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "Missing package: chromium"
    echo "Install it with: sudo apt-get install -y --no-install-recommends chromium"
    exit 1
  fi
  echo "Installing: chromium"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends chromium
fi
here=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$dir"
cp "$here/tests/web/run.mjs" "$dir/"
if ! cmp -s "$here/tests/web/package.json" "$dir/package.json" || [ ! -d "$dir/node_modules/playwright-core" ] ||
   [ ! -d "$dir/node_modules/axe-core" ]; then
  cp "$here/tests/web/package.json" "$dir/"
  (cd "$dir" && npm install --no-audit --no-fund --loglevel=error)
fi
