#!/usr/bin/env bash
# Instructions of one operation, under callgrind: each operation of
# bench/vesk_operation_count run natively first (its values checked against
# the peer's), then under callgrind with only its Measure function collected,
# the total divided by the number of operations. Builds nothing.
#
#   bench/count_operations.sh [build-dir] [operation ...]
#
# build-dir defaults to build/default; a build with VESK_SOFT_EXTENDED=ON
# (build/soft) counts the software arithmetic's images. Valgrind computes
# x87 arithmetic in 64 bits: there an x87 build's long double counts are
# only indicative, and its images of long doubles past the double range
# cannot be counted at all.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build/default}"
shift || true
program="$build/bench/vesk_operation_count"
[[ -x $program ]] || { echo "$program: not built" >&2; exit 1; }
operations=("$@")
if ((${#operations[@]} == 0)); then
  operations=(string_get_int32 from_chars_int32 string_get_uint32 from_chars_uint32
    string_get_int64 from_chars_int64 string_get_double from_chars_double
    string_get_long_double_whole strtold_whole string_get_long_double_common strtold_common
    channel_get_int32 channel_get_double open_close_4000 fopen_fclose_4000
    image_double_common image_double_whole image_long_double_common image_long_double_whole)
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

count_of() {  # the operations each run repeats
  case "$1" in
    *long_double_whole | strtold_whole) echo 200 ;;
    open_close_* | fopen_fclose_*) echo 200 ;;
    channel_get_*) echo 100000 ;;
    *) echo 10000 ;;
  esac
}

printf '%-32s %14s\n' operation "instructions"
for op in "${operations[@]}"; do
  n="$(count_of "$op")"
  "$program" "$op" "$n"
  if ! (VESK_COUNT_UNCHECKED=1 valgrind --tool=callgrind --callgrind-out-file="$work/$op.cg" \
    --toggle-collect='*Measure*' "$program" "$op" "$n"; exit $?) 2>"$work/$op.log"; then
    printf '%-32s %14s\n' "$op" "fails under valgrind"
    continue
  fi
  total="$(sed -n 's/^totals: *//p' "$work/$op.cg")"
  awk -v op="$op" -v t="$total" -v n="$n" 'BEGIN { printf "%-32s %14.0f\n", op, t / n }'
done
