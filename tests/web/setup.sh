#!/usr/bin/env bash
# The web tests' fixture: the browser driver from the pinned lock file
# (never a browser: puppeteer-core has none to download; the tests drive
# Debian's chromium), then each brochure exported and previewed.
#   setup.sh TOOL WORK BROCHURE...
set -euo pipefail
tool=$1 work=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)
command -v chromium >/dev/null || { echo "setup.sh: chromium is missing (bash scripts/install-deps.sh)"; exit 1; }
mkdir -p "$work/node"
if ! cmp -s "$here/package-lock.json" "$work/node/package-lock.json" || [ ! -d "$work/node/node_modules" ]; then
  cp "$here/package.json" "$here/package-lock.json" "$work/node/"
  (cd "$work/node" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --ignore-scripts --no-audit --no-fund --loglevel=error)
fi
for brochure in "$@"; do
  id=$(basename "$brochure")
  rm -rf "$work/$id"
  "$tool" export "$brochure" --out "$work/$id/export" --targets web
  "$tool" preview "$brochure" --out "$work/$id/preview" >/dev/null
done
