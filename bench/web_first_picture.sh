#!/usr/bin/env bash
# The web export's figures for the default brochure, in headless chromium:
#   the first picture of the window after the request   <= 100 ms
#   the page and everything it loads, music included    <= 2 MB
# and, beside them, when the window's module has taken over (it paints
# and answers input itself from then on).
#
#   bash bench/web_first_picture.sh <build dir> [runs]
#
# The page comes from a static server on 127.0.0.1; each run is a fresh
# browser context (nothing cached). Times are from the navigation's start
# (the request) as the page's own clock tells them: the first picture is
# the Element Timing of the window's first picture, the module's the mark
# the page sets when the canvas shows the window.
set -euo pipefail
build=$(realpath "${1:?usage: $0 <build dir> [runs]}")
runs=${2:-20}
repo=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/infofile-web-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
# The driver from the web tests' lock file, installed once into the build.
node_dir=$build/tests/web/work/node
if [ ! -d "$node_dir/node_modules" ]; then
  mkdir -p "$node_dir"
  cp "$repo/tests/web/package.json" "$repo/tests/web/package-lock.json" "$node_dir/"
  (cd "$node_dir" && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error)
fi
"$build/bin/infofile-brochure" export "$repo/brochures/kelvora-party-3" --out "$work" --targets web >/dev/null
NODE_PATH=$node_dir/node_modules node "$repo/bench/web_first_picture.js" "$work/kelvora-party-3-web" "$runs"
