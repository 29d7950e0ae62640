#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks for the build and the tests, then configures
# and builds. Idempotent: packages already present are not touched.
#   scripts/setup.sh              -> build/       (RelWithDebInfo)
#   scripts/setup.sh --sanitize   -> build-asan/  (address and undefined-behaviour sanitizers)
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(build-essential cmake ninja-build ccache pkg-config
          libgtest-dev libgmock-dev libbenchmark-dev
          libfreetype-dev fonts-dejavu-core fonts-wqy-microhei libcli11-dev
          python3 python3-ezdxf libxml2-utils
          librecad-data python3-matplotlib chromium)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi

build=build
flags=()
if [ "${1:-}" = "--sanitize" ]; then
  build=build-asan
  flags=(-DVQ_SANITIZE=ON -DVQ_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug)
fi
cmake -S . -B "$build" -G Ninja "${flags[@]}"
cmake --build "$build" -j "$(nproc)"
