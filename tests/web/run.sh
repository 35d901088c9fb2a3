#!/usr/bin/env bash
# One group of the web export's tests in headless chromium.
#   run.sh WORK BROCHURE GROUP
set -euo pipefail
work=$1 brochure=$2 group=$3
here=$(cd "$(dirname "$0")" && pwd)
id=$(basename "$brochure")
NODE_PATH=$work/node/node_modules exec node "$here/web_test.js" "$work/$id" "$brochure" "$group"
