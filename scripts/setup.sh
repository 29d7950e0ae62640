#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks for the build and the tests, then configures
# and builds. Idempotent: packages already present are not touched.
#   scripts/setup.sh              -> build/       (RelWithDebInfo, tests and benchmarks)
#   scripts/setup.sh --sanitize   -> build-asan/  (address and undefined-behaviour sanitizers)
#   scripts/setup.sh --demo       -> build/       (only the viewer, the module and what they need)
#   scripts/setup.sh --fuzz       -> build-fuzz/  (clang, the libFuzzer targets; scripts/fuzz.sh)
set -euo pipefail
cd "$(dirname "$0")/.."

mode=${1:-}
# What the viewer and the module need to build and run.
packages=(build-essential cmake ninja-build ccache pkg-config
          libfreetype-dev fonts-dejavu-core fonts-wqy-microhei libcli11-dev
          libcairo2-dev libqpdf-dev libcpp-httplib-dev nlohmann-json3-dev)
# What the tests and benchmarks need on top.
if [ "$mode" != "--demo" ]; then
  packages+=(libgtest-dev libgmock-dev libbenchmark-dev python3 python3-ezdxf libxml2-utils
             librsvg2-bin zlib1g-dev dpkg-dev lintian file poppler-utils qpdf python3-pikepdf
             libjs-pdf chromium
             librecad-data python3-matplotlib
             clang clang-format libclang-rt-14-dev librecad xvfb xauth strace)
  # The browser test runs on Node.js; a Node.js that came from elsewhere (with its own npm) is
  # kept.
  command -v node >/dev/null || packages+=(nodejs)
  command -v npm >/dev/null || packages+=(npm)
fi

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
flags=(-DVQ_TESTS=ON -DVQ_BENCH=ON -DVQ_WERROR=ON)
case "$mode" in
  --sanitize)
    build=build-asan
    flags=(-DVQ_SANITIZE=ON -DVQ_TESTS=ON -DVQ_BENCH=OFF -DVQ_WERROR=ON -DCMAKE_BUILD_TYPE=Debug) ;;
  --demo)
    flags=(-DVQ_TESTS=OFF -DVQ_BENCH=OFF) ;;
  --fuzz)
    build=build-fuzz
    flags=(-DVQ_FUZZ=ON -DVQ_TESTS=OFF -DVQ_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo
           -DCMAKE_CXX_COMPILER=clang++) ;;
esac
# The browser test's automation library, at the versions of the committed lock file. It drives
# the installed Chromium; it never downloads a browser of its own.
if [ -z "$mode" ] || [ "$mode" = "--sanitize" ]; then
  web=tests/web
  if ! cmp -s "$web/package-lock.json" "$web/node_modules/.vq-installed-lock" 2>/dev/null; then
    (cd "$web" && npm ci --no-audit --no-fund --ignore-scripts)
    cp "$web/package-lock.json" "$web/node_modules/.vq-installed-lock"
  fi
fi

cmake -S . -B "$build" -G Ninja "${flags[@]}"
cmake --build "$build" -j "$(nproc)"
