#!/usr/bin/env bash
# Installs the built tree into a temporary prefix, moves the prefix, and runs what was
# installed: vqnote demo, and a consumer that links the note classes, loads the module through
# the dynamic linker and makes a note of every kind (built once through the CMake package, once
# through the pkg-config file). The Debian packages have a test of their own (package_test.sh).
#   install_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "install test: $*" >&2; exit 1; }
# shellcheck source=tests/install/consumers.sh
. "$src/tests/install/consumers.sh"

cmake --install "$build" --prefix "$work/first" > "$work/install.log"
mv "$work/first" "$work/moved"
prefix=$work/moved

gzip -dc "$prefix/share/man/man1/vqnote.1.gz" > "$work/vqnote.1" 2> /dev/null &&
  grep -q '^\.TH VQNOTE' "$work/vqnote.1" || fail "no compressed man page installed"
grep -q "complete .*vqnote" "$prefix/share/bash-completion/completions/vqnote" || fail "no completion installed"
version=$("$prefix/bin/vqnote" --version) || fail "--version of the installed vqnote"
case "$version" in "vqnote "*) ;; *) fail "--version printed: $version" ;; esac
"$prefix/bin/vqnote" demo --out "$work/demo" > "$work/demo.log" 2>&1 || fail "installed demo: $(cat "$work/demo.log")"
[ -s "$work/demo/demo.vqd" ] && [ -s "$work/demo/demo.svg" ] || fail "the installed demo wrote nothing"

# The pkg-config file is in the libraries' folder (lib/<multiarch> on Debian).
pc=$(find "$prefix" -name vqnoteobject.pc)
[ -n "$pc" ] || fail "no pkg-config file installed"
build_consumers "$prefix" "$(dirname "$pc")" "$work" "installed tree"
echo "install test: installed, moved, demo, the CMake and the pkg-config consumer all ran"
