#!/usr/bin/env bash
# Set-up, build and the whole test suite. With --sanitize, the suite in the sanitizer build.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh "$@"
build=build
[ "${1:-}" = "--sanitize" ] && build=build-asan
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# The sanitizer build runs every test but those whose time goes to other programs: the
# pictures ezdxf's drawing add-on makes to compare with ours (the same files are read and
# drawn by the sanitized vqnote in the corpus tests), and the Debian packages, which are
# made from the normal build only.
skip=()
[ "$build" = build-asan ] && skip=(-LE "picture-agreement|package")
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" "${skip[@]}"
