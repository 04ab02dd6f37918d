#!/usr/bin/env bash
# Checks what the build tree given (default build/package, made by
# `cmake --workflow --preset package`) installs and packages, with the
# consumer program built on each copy and run against its libraries, its
# output compared byte for byte with expected.out:
# - an install under <scratch>/usr with the build's libdir (on Debian
#   lib/<multiarch>), the program built through `pkg-config --cflags --libs
#   vesk` alone;
# - the .deb unpacked into a scratch root (dpkg-deb -x), the program built
#   with find_package and with pkg-config;
# - the .tar.gz unpacked, the program built with pkg-config.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="$(cd "${1:-$root/build/package}" && pwd)"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

fail() {
  echo "packages: $*" >&2
  exit 1
}
cache_value() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
libdir="$(cache_value CMAKE_INSTALL_LIBDIR)"
shared="$(cache_value BUILD_SHARED_LIBS)"

# shellcheck source=check_output.sh
source "$here/check_output.sh"

with_pkg_config() {  # with_pkg_config NAME PREFIX: built from PREFIX's vesk.pc alone
  local pc_dir="$2/$libdir/pkgconfig"
  [[ -f $pc_dir/vesk.pc ]] || fail "$1: no $libdir/pkgconfig/vesk.pc"
  # PKG_CONFIG_LIBDIR in place of the system's search path: no other .pc file.
  local flags
  flags="$(PKG_CONFIG_LIBDIR="$pc_dir" pkg-config --cflags --libs vesk)"
  echo "$1: pkg-config --cflags --libs vesk: $flags"
  if [[ $shared == ON ]]; then
    [[ " $flags " == *" -DVESK_SHARED "* ]] || fail "$1: a shared build's flags lack -DVESK_SHARED"
  else
    [[ " $flags " != *" -DVESK_SHARED "* ]] || fail "$1: a static build's flags have -DVESK_SHARED"
  fi
  # shellcheck disable=SC2086 # the flags are words
  c++ -std=c++20 "$here/main.cpp" -o "$work/$1" $flags
  check "$1" "$work/$1" "$2/$libdir"
}

with_find_package() {  # with_find_package NAME PREFIX
  cmake -S "$here" -B "$work/$1" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_PREFIX_PATH="$2" >/dev/null
  local found
  found="$(sed -n 's/^vesk_DIR:[A-Z]*=//p' "$work/$1/CMakeCache.txt")"
  [[ $found == "$2/"* ]] || fail "$1: find_package took vesk from $found"
  cmake --build "$work/$1" >/dev/null
  check "$1" "$work/$1/vesk_consumer" "$2/$libdir"
}

cmake --install "$build" --prefix "$work/install/usr" >/dev/null
echo "install under <dir>/usr, libdir $libdir"
with_pkg_config install-pkg-config "$work/install/usr"

# The packages of this version (an earlier one may lie beside them).
version="$(cache_value CMAKE_PROJECT_VERSION)"
debs=("$build"/packages/vesk_"$version"_*.deb)
tars=("$build"/packages/vesk-"$version"-*.tar.gz)
for found in "${debs[0]}" "${tars[0]}"; do
  [[ -f $found ]] || fail "no $(basename "$found") in $build/packages"
done
((${#debs[@]} == 1 && ${#tars[@]} == 1)) || fail "more than one package of $version in $build/packages"

echo "$(basename "${debs[0]}"): $(dpkg-deb -f "${debs[0]}" Package Version Depends | tr '\n' ' ')"
dpkg-deb -x "${debs[0]}" "$work/deb"
for file in include/vesk/textio.hpp "$libdir/cmake/vesk/vesk-config.cmake" \
  "$libdir/pkgconfig/vesk.pc" share/doc/vesk/README.md share/doc/vesk/CHANGELOG.md \
  share/doc/vesk/LICENSE share/doc/vesk/reference.md; do
  [[ -f $work/deb/usr/$file ]] || fail "the .deb lacks /usr/$file"
done
if [[ $shared == ON ]]; then
  [[ -e $work/deb/usr/$libdir/libvesk_textio.so ]] || fail "the .deb lacks the shared libvesk_textio"
fi
with_find_package deb-find-package "$work/deb/usr"
with_pkg_config deb-pkg-config "$work/deb/usr"

mkdir "$work/tar"
tar -xzf "${tars[0]}" -C "$work/tar"
with_pkg_config tar-pkg-config "$(find "$work/tar" -mindepth 1 -maxdepth 1 -type d)"
