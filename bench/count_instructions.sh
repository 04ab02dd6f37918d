#!/usr/bin/env bash
# The whole run in instructions: the program against the plain C program that
# writes the same bytes through the same stdio calls, and against the C
# program that formats the same report with printf, all under callgrind;
# then the program's heap under memcheck. Builds nothing: run it on a build
# tree that has app/vesk, bench/vesk_report_c and bench/vesk_report_printf
# (default build/default).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build/default}"
ours="$build/app/vesk"
theirs="$build/bench/vesk_report_c"
printf_program="$build/bench/vesk_report_printf"
for program in "$ours" "$theirs" "$printf_program"; do
  [[ -x $program ]] || { echo "$program: not built" >&2; exit 1; }
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

instructions() {  # instructions NAME PROGRAM: runs it, prints its total
  valgrind --tool=callgrind --callgrind-out-file="$work/$1.cg" "$2" >"$work/$1.out" 2>"$work/$1.vg"
  sed -n 's/^totals: *//p' "$work/$1.cg"
}

# Each peer must write the program's bytes (run natively) before it counts.
"$ours" >"$work/ours.native"
for peer in "$theirs" "$printf_program"; do
  "$peer" >"$work/peer.native"
  cmp -s "$work/ours.native" "$work/peer.native" ||
    { echo "${peer#"$build"/}: writes other bytes than app/vesk" >&2; exit 1; }
done

ours_total="$(instructions ours "$ours")"
c_total="$(instructions c "$theirs")"
printf_total="$(instructions printf "$printf_program")"
printf '%-28s %12s instructions, %s bytes on stdout\n' \
  "app/vesk" "$ours_total" "$(wc -c <"$work/ours.out")" \
  "bench/vesk_report_c" "$c_total" "$(wc -c <"$work/c.out")" \
  "bench/vesk_report_printf" "$printf_total" "$(wc -c <"$work/printf.out")"
awk -v a="$ours_total" -v b="$c_total" 'BEGIN { printf "ratio (ours / C)             %12.3f\n", a / b }'
awk -v a="$ours_total" -v b="$printf_total" \
  'BEGIN { printf "ratio (ours / printf)        %12.3f\n", a / b }'
# Each library loaded costs the loader thousands of instructions per run.
if command -v readelf >/dev/null; then
  printf 'libraries app/vesk loads:    %s\n' \
    "$(readelf -d "$ours" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | tr '\n' ' ')"
fi
# Valgrind computes x87 arithmetic in double precision, so the hardware
# path's digits may change under it; the instructions counted hardly do.
cmp -s "$work/ours.native" "$work/ours.out" ||
  echo "note: under valgrind app/vesk wrote other bytes (its x87 emulation is 64-bit)"

# Every heap request of the run, by the function that made it (inclusive):
# the program's own go through vesk::Alloc and vesk::Realloc. Memcheck sees
# them only where the allocator is a shared library's.
if command -v readelf >/dev/null && ! readelf -d "$ours" | grep -q '(NEEDED)'; then
  echo
  echo "app/vesk is linked statically: memcheck cannot list its heap requests"
  exit 0
fi
valgrind --tool=memcheck --xtree-memory=full --xtree-memory-file="$work/heap.kcg" \
  "$ours" >/dev/null 2>"$work/memcheck.log"
echo
echo "heap requests of app/vesk, by the functions on their call stacks:"
grep -E 'total heap usage|ERROR SUMMARY' "$work/memcheck.log" | sed 's/^==[0-9]*== *//'
callgrind_annotate --inclusive=yes "$work/heap.kcg" 2>/dev/null |
  awk '/file:function/ { table = 1; print; next } table && /^-+$/ { next } table && NF == 0 { exit } table'
