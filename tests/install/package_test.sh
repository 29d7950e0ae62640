#!/usr/bin/env bash
# Builds the Debian packages from the built tree with cpack (nothing is compiled) and checks
# them: the set of packages; the libraries in the multiarch folder with their sonames, the .so
# links only in -dev; every binary stripped, its debug info in the -dbgsym package under its
# build id; shlibs and the ldconfig trigger, no maintainer scripts; the compressed man page and
# changelog and the copyright file of every package; lintian reports no error and no warning
# that the README's packaging section does not name. Then the runtime and -dev packages are
# unpacked into a scratch root: vqnote runs from it and the consumers build against it.
#   package_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "package test: $*" >&2; exit 1; }
# shellcheck source=tests/install/consumers.sh
. "$src/tests/install/consumers.sh"

for tool in cpack dpkg-deb dpkg-architecture dpkg-shlibdeps lintian readelf objcopy file; do
  command -v "$tool" > /dev/null ||
    fail "$tool is missing (scripts/setup.sh installs it; ctest -LE package skips this test)"
done

version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
[ -n "$version" ] || fail "no package version in $build/CPackConfig.cmake"
so=${version%%.*}
arch=$(dpkg --print-architecture)
triplet=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
libdir=usr/lib/$triplet
grep -qx "CMAKE_INSTALL_LIBDIR:PATH=lib/$triplet" "$build/CMakeCache.txt" ||
  fail "the build tree installs libraries outside lib/$triplet (CMAKE_INSTALL_LIBDIR)"

(cd "$work" && cpack --config "$build/CPackConfig.cmake" -B "$work/pkg") > "$work/cpack.log" 2>&1 ||
  fail "cpack: $(tail -20 "$work/cpack.log")"

# The packages: three with binaries and their -dbgsym packages, and -dev.
runtime=("libodplatform$so" "libvqhost$so" vqnote)
expected=()
for p in "${runtime[@]}"; do
  expected+=("${p}_${version}_${arch}.deb" "${p}-dbgsym_${version}_${arch}.ddeb")
done
expected+=("libvqnoteobject-dev_${version}_${arch}.deb")
made=$(find "$work/pkg" -maxdepth 1 \( -name '*.deb' -o -name '*.ddeb' \) -printf '%f\n' | sort)
[ "$made" = "$(printf '%s\n' "${expected[@]}" | sort)" ] ||
  fail "cpack made: $(echo $made) (expected: ${expected[*]})"

deb() { echo "$work/pkg/${1}_${version}_${arch}.deb"; }
ddeb() { echo "$work/pkg/${1}-dbgsym_${version}_${arch}.ddeb"; }
mkdir -p "$work/x"
for p in "${runtime[@]}" libvqnoteobject-dev; do
  dpkg-deb -R "$(deb "$p")" "$work/x/$p"
done
for p in "${runtime[@]}"; do
  dpkg-deb -R "$(ddeb "$p")" "$work/x/$p-dbgsym"
done
field() { sed -n "s/^$2: //p" "$work/x/$1/DEBIAN/control"; }
has() { [ -e "$work/x/$1/$2" ] || [ -L "$work/x/$1/$2" ]; }

# Libraries: the real file and its soname link in the library package, the .so link in -dev.
for lib in odplatform vqhost; do
  p=lib$lib$so
  real=$libdir/lib$lib.so.$version
  [ -f "$work/x/$p/$real" ] && [ ! -L "$work/x/$p/$real" ] || fail "$p lacks $real"
  [ "$(readlink "$work/x/$p/$libdir/lib$lib.so.$so")" = "lib$lib.so.$version" ] ||
    fail "$p: lib$lib.so.$so is not a link to lib$lib.so.$version"
  grep -q "SONAME.*\[lib$lib\.so\.$so\]" <<< "$(readelf -d "$work/x/$p/$real")" ||
    fail "$p: the soname of $real is not lib$lib.so.$so"
  ! has "$p" "$libdir/lib$lib.so" || fail "$p holds the development link lib$lib.so"
  [ "$(readlink "$work/x/libvqnoteobject-dev/$libdir/lib$lib.so")" = "lib$lib.so.$so" ] ||
    fail "libvqnoteobject-dev: lib$lib.so is not a link to lib$lib.so.$so"
  grep -qx "lib$lib $so $p (>= $version)" "$work/x/$p/DEBIAN/shlibs" 2> /dev/null ||
    fail "$p: shlibs is: $(cat "$work/x/$p/DEBIAN/shlibs" 2> /dev/null)"
  grep -qx "activate-noawait ldconfig" "$work/x/$p/DEBIAN/triggers" 2> /dev/null ||
    fail "$p: no ldconfig trigger"
  [ "$(field "$p" Multi-Arch)" = same ] && [ "$(field "$p-dbgsym" Multi-Arch)" = same ] ||
    fail "$p or its -dbgsym package is not Multi-Arch: same"
  [ "$(find "$work/x/$p" -path '*/usr/lib/*' -name '*.so*' | wc -l)" -eq 2 ] ||
    fail "$p holds other libraries: $(find "$work/x/$p" -name '*.so*')"
done
for p in "${runtime[@]}" libvqnoteobject-dev; do
  for script in preinst postinst prerm postrm; do
    ! has "$p" "DEBIAN/$script" || fail "$p has a $script script"
  done
done

# vqnote: the program, the module and the markup plug-in, man page, completion.
for f in usr/bin/vqnote "$libdir/vqnote/VQNoteObject.so" "$libdir/vqnote/libvqmarkup.so" \
  usr/share/man/man1/vqnote.1.gz usr/share/bash-completion/completions/vqnote; do
  has vqnote "$f" || fail "vqnote lacks $f"
done
gzip -dc "$work/x/vqnote/usr/share/man/man1/vqnote.1.gz" > "$work/vqnote.1" &&
  grep -q '^\.TH VQNOTE' "$work/vqnote.1" || fail "vqnote: the man page is not a gzipped man page"
depends=$(field vqnote Depends)
for d in "libodplatform$so (= $version)" "libvqhost$so (= $version)" fonts-dejavu-core libc6; do
  case ", $depends," in *", $d"[,\ ]*) ;; *) fail "vqnote does not depend on $d: $depends" ;; esac
done
# -dev: the headers, the CMake package and the pkg-config file.
for f in usr/include/vqnote/platform/DbDatabase.h usr/include/vqnote/host/yxHost.h \
  usr/include/vqnote/module/VQNoteLine.h "$libdir/cmake/VQNoteObject/VQNoteObjectConfig.cmake" \
  "$libdir/pkgconfig/vqnoteobject.pc"; do
  has libvqnoteobject-dev "$f" || fail "libvqnoteobject-dev lacks $f"
done

# Every package: the copyright file and the changelog of this version, compressed.
for p in "${runtime[@]}" libvqnoteobject-dev; do
  doc=$work/x/$p/usr/share/doc/$p
  [ "$(head -1 "$doc/copyright" 2> /dev/null)" = \
    "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ] ||
    fail "$p: no machine-readable copyright file"
  [ "$(gzip -dc "$doc/changelog.gz" | head -1 | sed -n 's/^vqnoteobject (\([^)]*\)).*/\1/p')" = "$version" ] ||
    fail "$p: the changelog's last entry is not version $version (packaging/debian/changelog)"
  # The extended description: the continuation lines of the Description field.
  extended=$(awk '/^Description:/ { d = 1; next } d && /^ / { n++; next } { d = 0 }
                  END { print n + 0 }' "$work/x/$p/DEBIAN/control")
  [ "$extended" -ge 3 ] || fail "$p: no extended description"
done

# Stripped binaries: no debug info left, a debug link, and their build id's debug file (with the
# debug info) in the package's -dbgsym package. (Outputs are matched as strings: grep -q on a
# pipe can end the writer early, which pipefail reports as a failure.)
elfs=0
for p in "${runtime[@]}"; do
  while IFS= read -r -d '' f; do
    case $(file -b "$f") in ELF*) ;; *) continue ;; esac
    elfs=$((elfs + 1))
    name=${f#"$work/x/$p/"}
    sections=$(readelf -S -W "$f")
    ! grep -q '\.debug_info' <<< "$sections" || fail "$p: $name keeps its debug info"
    grep -q '\.gnu_debuglink' <<< "$sections" || fail "$p: $name has no debug link"
    id=$(readelf -n "$f" | sed -n 's/^ *Build ID: //p')
    [ -n "$id" ] || fail "$p: $name has no build id"
    dbg=$work/x/$p-dbgsym/usr/lib/debug/.build-id/${id:0:2}/${id:2}.debug
    [ -f "$dbg" ] || fail "$p-dbgsym lacks the debug file of $name (build id $id)"
    grep -q '\.debug_info' <<< "$(readelf -S -W "$dbg" 2> /dev/null)" ||
      fail "$p-dbgsym: no debug info for $name"
  done < <(find "$work/x/$p" -path "$work/x/$p/DEBIAN" -prune -o -type f -print0)
done
[ "$elfs" -ge 5 ] || fail "expected 5 binaries or more in the runtime packages, found $elfs"

# lintian: no errors; every warning named in the README's packaging section.
lintian --fail-on none --no-tag-display-limit "$work"/pkg/*.deb "$work"/pkg/*.ddeb \
  > "$work/lintian.txt" 2>&1 || fail "lintian did not run: $(tail -5 "$work/lintian.txt")"
if grep '^E: ' "$work/lintian.txt"; then fail "lintian reports errors"; fi
section=$(sed -n '/^## Debian packages/,/^## /p' "$src/README.md")
undocumented=()
for tag in $(sed -n 's/^W: [^:]*: \([^ ]*\).*/\1/p' "$work/lintian.txt" | sort -u); do
  grep -qF "\`$tag\`" <<< "$section" || undocumented+=("$tag")
done
[ ${#undocumented[@]} -eq 0 ] ||
  fail "lintian warnings the README's packaging section does not name: ${undocumented[*]}"

# The runtime and -dev packages unpacked into a scratch root: vqnote runs from there, and the
# consumers build against the packaged headers, CMake package and pkg-config file.
root=$work/root
for p in "${runtime[@]}" libvqnoteobject-dev; do
  dpkg-deb -x "$(deb "$p")" "$root"
done
"$root/usr/bin/vqnote" demo --out "$work/deb-demo" > "$work/deb-demo.log" 2>&1 ||
  fail "the packaged demo: $(cat "$work/deb-demo.log")"
[ -s "$work/deb-demo/demo.vqd" ] || fail "the packaged demo wrote nothing"
build_consumers "$root/usr" "$root/$libdir/pkgconfig" "$work/consumers" "packaged tree"

echo "package test: $(echo $made)"
echo "package test: sizes: $(cd "$work/pkg" && du -k -- *.deb *.ddeb | tr '\t\n' ' ')(KiB);" \
  "vqnote $(stat -c %s "$build/bin/vqnote") bytes built, $(stat -c %s "$root/usr/bin/vqnote") packaged"
echo "package test: lintian warnings (named in the README): $(sed -n 's/^W: //p' "$work/lintian.txt" | tr '\n' ';')"
