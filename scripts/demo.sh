#!/usr/bin/env bash
# Set-up, build and the demo: a marked-up drawing saved, rendered and listed into out/.
# Builds only the viewer, the module and their libraries (no test libraries needed).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --demo
if [ -x build/bin/vqnote ]; then
  build/bin/vqnote demo --out out "$@"
else
  echo "vqnote is not built yet: everything else is built, there is nothing to show yet."
fi
