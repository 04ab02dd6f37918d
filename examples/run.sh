#!/usr/bin/env bash
# Installs the vesk build tree given (default build/default) into a temporary
# prefix, builds the examples against it as a project of their own, runs each
# and checks what it writes against expected/NAME.out, byte for byte, with
# exit status 0 and nothing on standard error. One line per example; exits 1
# when any example differs.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/.." && pwd)"
build="$(cd "${1:-$root/build/default}" && pwd)"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

quietly() {  # quietly COMMAND...: its output only when it fails
  "$@" >"$work/log" 2>&1 || { cat "$work/log" >&2; return 1; }
}

quietly cmake --build "$build" --target vesk_runtime vesk_textio
quietly cmake --install "$build" --prefix "$work/prefix"
quietly cmake -S "$here" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_PREFIX_PATH="$work/prefix" -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
quietly cmake --build "$work/build"

failed=0
for source in "$here"/*.cpp; do
  name="$(basename "$source" .cpp)"
  expected="$here/expected/$name.out"
  status=0
  # Without the caller's failure trace or heap cap: the bytes are the example's own.
  env -u EH_DEBUG -u VESK_MEMORY_LIMIT "$work/build/$name" </dev/null \
    >"$work/$name.out" 2>"$work/$name.err" || status=$?
  if ((status == 0)) && [[ -f $expected ]] && cmp -s "$work/$name.out" "$expected" &&
    [[ ! -s $work/$name.err ]]; then
    echo "example $name: output as expected"
  else
    echo "example $name: exit status $status; stdout, then stderr:"
    {
      od -c "$work/$name.out"
      cat "$work/$name.err"
      [[ -f $expected ]] || echo "(there is no expected/$name.out)"
    } >&2
    failed=1
  fi
done
exit "$failed"
