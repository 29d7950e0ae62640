#!/usr/bin/env bash
# Installs the built tree into a temporary prefix, moves the prefix, and runs what was
# installed: vqnote demo, a consumer that links the note classes, loads the module through the
# dynamic linker and makes a note of every kind (built once through the CMake package, once
# through the pkg-config file), and the Debian package unpacked and run.
#   install_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "install test: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$work/first" > "$work/install.log"
mv "$work/first" "$work/moved"
prefix=$work/moved

[ -s "$prefix/share/man/man1/vqnote.1" ] || fail "no man page installed"
grep -q "complete .*vqnote" "$prefix/share/bash-completion/completions/vqnote" || fail "no completion installed"
version=$("$prefix/bin/vqnote" --version) || fail "--version of the installed vqnote"
case "$version" in "vqnote "*) ;; *) fail "--version printed: $version" ;; esac
"$prefix/bin/vqnote" demo --out "$work/demo" > "$work/demo.log" 2>&1 || fail "installed demo: $(cat "$work/demo.log")"
[ -s "$work/demo/demo.vqd" ] && [ -s "$work/demo/demo.svg" ] || fail "the installed demo wrote nothing"

cmake -S "$src/tests/install/consumer" -B "$work/consumer" -DCMAKE_PREFIX_PATH="$prefix" \
  > "$work/consumer.log" 2>&1 || fail "consumer configure: $(tail -5 "$work/consumer.log")"
cmake --build "$work/consumer" > "$work/consumer-build.log" 2>&1 ||
  fail "consumer build: $(tail -5 "$work/consumer-build.log")"
"$work/consumer/consumer" > "$work/classes.txt" || fail "the consumer could not load the module"
grep -qx VQNoteBase "$work/classes.txt" || fail "the consumer saw no note classes"
grep -qx VQNoteLine "$work/classes.txt" || fail "the consumer made no line note"

# The same consumer built with nothing but the pkg-config file's flags (and a run path, which
# pkg-config leaves to the program); it must link the note classes and see the same ones.
command -v pkg-config > /dev/null || fail "no pkg-config"
pc() { PKG_CONFIG_PATH="$prefix/lib/pkgconfig" pkg-config "$@"; }
cflags=$(pc --cflags vqnoteobject) || fail "pkg-config --cflags vqnoteobject"
libs=$(pc --libs vqnoteobject) || fail "pkg-config --libs vqnoteobject"
moduledir=$(pc --variable=moduledir vqnoteobject)
# shellcheck disable=SC2086
c++ -std=c++17 $cflags -DVQ_MODULE="\"$moduledir/VQNoteObject.so\"" \
  "$src/tests/install/consumer/main.cpp" -o "$work/pc-consumer" $libs \
  -Wl,-rpath,"$prefix/lib:$moduledir" > "$work/pc-build.log" 2>&1 ||
  fail "pkg-config consumer build: $(tail -5 "$work/pc-build.log")"
"$work/pc-consumer" > "$work/pc-classes.txt" || fail "the pkg-config consumer failed"
cmp -s "$work/classes.txt" "$work/pc-classes.txt" ||
  fail "the two consumers saw different note classes"
grep -qx VQNoteLine "$work/pc-classes.txt" || fail "the pkg-config consumer made no line note"

if command -v cpack > /dev/null && command -v dpkg-deb > /dev/null; then
  (cd "$work" && cpack --config "$build/CPackConfig.cmake" -B "$work/pkg" > "$work/cpack.log" 2>&1) ||
    fail "cpack: $(tail -5 "$work/cpack.log")"
  deb=$(ls "$work"/pkg/*.deb | head -1)
  [ -n "$deb" ] || fail "cpack made no .deb"
  info=$(dpkg-deb --info "$deb")
  case "$info" in *"Package: vqnote"*) ;; *) fail "the package is not named vqnote" ;; esac
  dpkg-deb -x "$deb" "$work/root"
  "$work/root/usr/bin/vqnote" demo --out "$work/deb-demo" > "$work/deb-demo.log" 2>&1 ||
    fail "the packaged demo: $(cat "$work/deb-demo.log")"
  [ -s "$work/deb-demo/demo.vqd" ] || fail "the packaged demo wrote nothing"
fi
echo "install test: installed, moved, demo, consumer, pkg-config and package all ran"
