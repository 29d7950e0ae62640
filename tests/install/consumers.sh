# Sourced by the install and package tests (which define $src and fail). Builds the consumer
# program against an installed tree twice and runs both: through the CMake package
# (find_package), and with nothing but the pkg-config file's flags plus a run path, which
# pkg-config leaves to the program. Each must link the note classes, load the installed module
# and make a note of every kind; both must see the same note classes.
#   build_consumers PREFIX PKG_CONFIG_DIR WORK_DIR WHAT
build_consumers() {
  local prefix=$1 pcdir=$2 out=$3 what=$4
  mkdir -p "$out"
  cmake -S "$src/tests/install/consumer" -B "$out/consumer" -DCMAKE_PREFIX_PATH="$prefix" \
    > "$out/consumer.log" 2>&1 || fail "$what: consumer configure: $(tail -5 "$out/consumer.log")"
  cmake --build "$out/consumer" > "$out/consumer-build.log" 2>&1 ||
    fail "$what: consumer build: $(tail -5 "$out/consumer-build.log")"
  "$out/consumer/consumer" > "$out/classes.txt" || fail "$what: the consumer could not load the module"
  grep -qx VQNoteBase "$out/classes.txt" || fail "$what: the consumer saw no note classes"
  grep -qx VQNoteLine "$out/classes.txt" || fail "$what: the consumer made no line note"

  command -v pkg-config > /dev/null || fail "no pkg-config"
  local cflags libs libdir moduledir
  cflags=$(PKG_CONFIG_PATH="$pcdir" pkg-config --cflags vqnoteobject) ||
    fail "$what: pkg-config --cflags vqnoteobject"
  libs=$(PKG_CONFIG_PATH="$pcdir" pkg-config --libs vqnoteobject) ||
    fail "$what: pkg-config --libs vqnoteobject"
  libdir=$(PKG_CONFIG_PATH="$pcdir" pkg-config --variable=libdir vqnoteobject)
  moduledir=$(PKG_CONFIG_PATH="$pcdir" pkg-config --variable=moduledir vqnoteobject)
  # shellcheck disable=SC2086
  c++ -std=c++17 $cflags -DVQ_MODULE="\"$moduledir/VQNoteObject.so\"" \
    "$src/tests/install/consumer/main.cpp" -o "$out/pc-consumer" $libs \
    -Wl,-rpath,"$libdir:$moduledir" > "$out/pc-build.log" 2>&1 ||
    fail "$what: pkg-config consumer build: $(tail -5 "$out/pc-build.log")"
  "$out/pc-consumer" > "$out/pc-classes.txt" || fail "$what: the pkg-config consumer failed"
  cmp -s "$out/classes.txt" "$out/pc-classes.txt" ||
    fail "$what: the two consumers saw different note classes"
}
