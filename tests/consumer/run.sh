#!/usr/bin/env bash
# Builds the consumer program against an installed copy of the library taken
# from the build tree given (default build/default; a build of static or of
# shared libraries), and again with the library as a subproject, and checks
# what each copy writes, byte for byte. A second argument "installed" leaves
# the subproject out (it builds the same static library from the sources
# whatever the build tree), for a second build tree checked in the same run.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="$(cd "${1:-$root/build/default}" && pwd)"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# shellcheck source=check_output.sh
source "$here/check_output.sh"

cmake --build "$build" --target vesk_runtime vesk_textio
cmake --install "$build" --prefix "$work/prefix" >/dev/null
# Each installed header compiles on its own: it needs no header that stays
# behind in the source tree.
include="$work/prefix/include"
for header in $(find "$include" -name '*.hpp'); do
  echo "#include <${header#"$include/"}>" |
    c++ -std=c++20 -fsyntax-only -I "$include" -x c++ - ||
    { echo "installed ${header#"$include/"} does not compile on its own" >&2; exit 1; }
done
# Only the library's own headers are installed.
others="$(find "$work/prefix/include" -type f ! -path "$work/prefix/include/vesk/*")"
[[ -z $others ]] || { echo "installed outside include/vesk: $others" >&2; exit 1; }

cmake -S "$here" -B "$work/installed" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_PREFIX_PATH="$work/prefix" >/dev/null
cmake --build "$work/installed"
check installed "$work/installed/vesk_consumer"

# Without CMake, through pkg-config, from the build's libdir.
libdir="$(sed -n 's/^CMAKE_INSTALL_LIBDIR:[A-Z]*=//p' "$build/CMakeCache.txt")"
PKG_CONFIG_PATH="$work/prefix/$libdir/pkgconfig" pkg-config --exists vesk
c++ -std=c++20 "$here/main.cpp" -o "$work/pkg-config-consumer" \
  $(PKG_CONFIG_PATH="$work/prefix/$libdir/pkgconfig" pkg-config --cflags --libs vesk)
# Built so, it finds a shared build's libraries through the loader's path.
LD_LIBRARY_PATH="$work/prefix/$libdir${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" \
  check pkg-config "$work/pkg-config-consumer"

# The library as a subproject, unless "installed" leaves it out.
[[ ${2:-} != installed ]] || exit 0
cmake -S "$here" -B "$work/subproject" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVESK_SOURCE_DIR="$root" >/dev/null
cmake --build "$work/subproject"
check subproject "$work/subproject/vesk_consumer"
# The subproject gives the consumer the library's include/ and nothing else
# of the source tree, and builds neither our program nor our tests.
consumer_includes="$(python3 -c '
import json, sys
for entry in json.load(open(sys.argv[1])):
    if entry["file"].endswith("consumer/main.cpp"):
        print("\n".join(a[2:] for a in entry["command"].split() if a.startswith("-I")))
' "$work/subproject/compile_commands.json")"
for dir in $consumer_includes; do
  case "$dir" in
    "$root/include" | "$work/subproject/"*) ;;
    *) echo "the subproject puts $dir on the consumer's include path" >&2; exit 1 ;;
  esac
done
[[ ! -e $work/subproject/vesk/app/vesk ]] || { echo "the subproject built the program" >&2; exit 1; }
