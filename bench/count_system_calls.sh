#!/usr/bin/env bash
# The system calls of one open, write or read, and close of a named file,
# under strace: by a channel (Open, Create) and by stdio (fopen, fclose), on
# a relative name, the calls of each listed, and the count beyond stdio's.
# Builds nothing.
#
#   bench/count_system_calls.sh [build-dir] [operation ...]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build/default}"
shift || true
program="$build/bench/vesk_open_calls"
[[ -x $program ]] || { echo "$program: not built" >&2; exit 1; }
command -v strace >/dev/null || { echo "strace is not installed" >&2; exit 1; }
operations=("$@")
((${#operations[@]})) || operations=(open_in open_out append create_new create_existing)
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"

calls_of() {  # the calls between the two marks, one name per line
  strace -qq -o trace "$program" "$1" "$2" file.txt
  awk '/^getppid\(/ { on = !on; next } on { sub(/\(.*/, ""); print }' trace
}

printf '%-16s %5s %6s %7s  %s\n' operation vesk stdio beyond "vesk's calls"
for op in "${operations[@]}"; do
  ours="$(calls_of "$op" vesk)"
  theirs="$(calls_of "$op" stdio)"
  n="$(grep -c . <<<"$ours")"
  m="$(grep -c . <<<"$theirs")"
  printf '%-16s %5d %6d %7d  %s\n' "$op" "$n" "$m" $((n - m)) "$(tr '\n' ' ' <<<"$ours")"
done
