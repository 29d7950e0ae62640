#!/usr/bin/env bash
# A screenshot of the page of `vqnote serve` (out/serve.png): the demo drawing with one note
# selected by a click and its grips, taken by Debian's Chromium through playwright-core.
#   scripts/screenshot.sh [NOTE_ID]      (default: rect-table)
# Needs the demo drawing (scripts/demo.sh writes it), Node.js and the browser test's npm packages
# (scripts/setup.sh installs them).
set -euo pipefail
cd "$(dirname "$0")/.."
[ -f out/demo.vqd ] || build/bin/vqnote -q demo --out out
if [ ! -d tests/web/node_modules/playwright-core ]; then
  (cd tests/web && npm ci --no-audit --no-fund --ignore-scripts)
fi
node tests/web/screenshot.mjs "$PWD/build/bin/vqnote" out/demo.vqd out/serve.png "${1:-rect-table}"
