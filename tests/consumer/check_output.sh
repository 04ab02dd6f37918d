# Sourced by the consumer's scripts, which set $here and $work.
# check NAME PROGRAM [LIBRARY-DIR]: runs the program (against the libraries in
# LIBRARY-DIR, when given) and compares what it writes, byte for byte, with
# expected.out; nothing may go to standard error.
check() {
  local status=0
  LD_LIBRARY_PATH="${3:-${LD_LIBRARY_PATH:-}}" "$2" >"$work/$1.out" 2>"$work/$1.err" || status=$?
  if ((status != 0)) || ! cmp -s "$work/$1.out" "$here/expected.out" || [[ -s $work/$1.err ]]; then
    echo "consumer ($1): exit status $status; stdout, then stderr:" >&2
    od -c "$work/$1.out" >&2
    cat "$work/$1.err" >&2
    return 1
  fi
  echo "consumer ($1): output as expected"
}
