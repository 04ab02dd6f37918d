#!/usr/bin/env bash
# Installs the vesk build tree given (default build/default) into a temporary
# prefix, builds the examples against it as a project of their own, runs each
# in an empty folder of its own and checks what it writes against
# expected/NAME.out, byte for byte, with exit status 0, nothing on standard
# error and no file left behind. Then checks that the code the README shows
# is the example it names. One line per check; exits 1 when any fails.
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
  # The files an example makes go to its own folder, never the source tree.
  mkdir "$work/run-$name"
  # Without the caller's failure trace or heap cap: the bytes are the example's own.
  (cd "$work/run-$name" && env -u EH_DEBUG -u VESK_MEMORY_LIMIT "$work/build/$name" </dev/null \
    >"$work/$name.out" 2>"$work/$name.err") || status=$?
  left="$(ls -A "$work/run-$name")"
  if ((status == 0)) && [[ -f $expected ]] && cmp -s "$work/$name.out" "$expected" &&
    [[ ! -s $work/$name.err && -z $left ]]; then
    echo "example $name: output as expected"
  else
    echo "example $name: exit status $status; stdout, then stderr:"
    {
      od -c "$work/$name.out"
      cat "$work/$name.err"
      [[ -f $expected ]] || echo "(there is no expected/$name.out)"
      [[ -z $left ]] || echo "(files left behind: $left)"
    } >&2
    failed=1
  fi
done

# A line "<!-- example: NAME.cpp -->" in the README is followed by a code
# block that must be that example, line for line.
readme="$root/README.md"
for name in $(sed -n 's/^<!-- example: \(.*\) -->$/\1/p' "$readme"); do
  awk -v mark="<!-- example: $name -->" '
    $0 == mark { found = 1; next }
    found && /^```/ { if (inside) exit; inside = 1; next }
    inside { print }' "$readme" >"$work/readme-$name"
  if cmp -s "$work/readme-$name" "$here/$name"; then
    echo "README: the code shown is examples/$name"
  else
    echo "README: the code shown differs from examples/$name:"
    diff "$work/readme-$name" "$here/$name" >&2 || true
    failed=1
  fi
done
exit "$failed"
