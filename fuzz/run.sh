#!/usr/bin/env bash
# Builds the fuzz targets (the fuzz preset) and runs each of them for SECONDS
# (default 60), side by side, each on a working copy of its seed corpus so
# that the tree stays as it is. Prints each target's run count; exits 1 if any
# target crashed or found a mismatch, whose input is then kept under
# build/fuzz/artifacts/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
artifacts="$PWD/build/fuzz/artifacts"

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

targets=()
for target in real_paths_fuzz integer_fields_fuzz literal_input_fuzz channel_fuzz channel_input_fuzz; do
  # The real target exists only where the hardware arithmetic does.
  [[ -x build/fuzz/fuzz/$target ]] && targets+=("$target")
done

pids=()
for target in "${targets[@]}"; do
  mkdir -p "$work/$target/corpus"
  cp fuzz/corpus/"$target"/* "$work/$target/corpus/"
  build/fuzz/fuzz/"$target" -max_total_time="$seconds" -timeout=30 \
    -artifact_prefix="$work/$target/" "$work/$target/corpus" >"$work/$target/log" 2>&1 &
  pids+=($!)
done

failed=0
for i in "${!targets[@]}"; do
  target="${targets[$i]}"
  status=0
  wait "${pids[$i]}" || status=$?
  done_line="$(grep -E '^Done [0-9]+ runs' "$work/$target/log" || true)"
  if ((status == 0)) && [[ -n $done_line ]]; then
    echo "$target: $done_line"
  else
    failed=1
    echo "$target: FAILED (exit status $status)" >&2
    # The target's own report, or the sanitizer's, and what follows it.
    report="$(grep -v -E '^(#[0-9]+|INFO:|	NEW_FUNC)' "$work/$target/log" |
      sed -n '/^[a-z_]*_fuzz: \|ERROR: \|runtime error: /,$p' | head -n 80)"
    [[ -n $report ]] || report="$(tail -n 40 "$work/$target/log")"
    echo "$report" >&2
    mkdir -p "$artifacts"
    for found in "$work/$target"/crash-* "$work/$target"/leak-* "$work/$target"/timeout-* \
      "$work/$target"/oom-*; do
      [[ -e $found ]] || continue
      cp "$found" "$artifacts/$target-${found##*/}"
      echo "$target: input kept as $artifacts/$target-${found##*/}" >&2
    done
  fi
done
exit "$failed"
