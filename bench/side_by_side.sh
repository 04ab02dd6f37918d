#!/usr/bin/env bash
# Ours beside the peers users compare us with: each benchmark binary run
# pinned to one core, every row repeated with the rounds interleaved at
# random, then a table of the median times and their ratio, ours / peer
# (above 1: we are slower). Builds nothing.
#
#   bench/side_by_side.sh [core] [build-dir] [soft-build-dir]
#
# core: the processor to pin to (default 13). build-dir: a tree built with
# the benchmarks (default build/default). soft-build-dir: one built with
# VESK_SOFT_EXTENDED=ON (default build/soft), for the software arithmetic
# beside the x87 unit through the public function (two processes, one after
# the other); left out when it is not built. vesk_arithmetic_bench, where it
# is built, gives the same pair in one process. REPETITIONS (default
# 5) and MIN_TIME (seconds per round, default 0.1) may be set in the
# environment. The JSON of every run is kept in the folder that OUT names
# (default a temporary one, removed).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
core="${1:-13}"
build="${2:-$root/build/default}"
soft="${3:-$root/build/soft}"
repetitions="${REPETITIONS:-5}"
min_time="${MIN_TIME:-0.1}"
for program in vesk_input_bench vesk_files_bench vesk_bench; do
  [[ -x $build/bench/$program ]] || { echo "$build/bench/$program: not built" >&2; exit 1; }
done
if [[ -n ${OUT:-} ]]; then
  out="$OUT"
  mkdir -p "$out"
else
  out="$(mktemp -d)"
  trap 'rm -rf "$out"' EXIT
fi

run() {  # run NAME PROGRAM FILTER: one pinned run, its JSON in $out/NAME.json
  echo "running $1 ..." >&2
  taskset -c "$core" "$2" --benchmark_filter="$3" --benchmark_repetitions="$repetitions" \
    --benchmark_enable_random_interleaving=true --benchmark_min_time="$min_time" \
    --benchmark_report_aggregates_only=true --benchmark_out="$out/$1.json" \
    --benchmark_out_format=json >/dev/null
}

start=$SECONDS
run input "$build/bench/vesk_input_bench" '^(string/.*/(Get|Parse|from_chars|strtold)|file/.*)$'
# One count of open files at a time: the files held open stay open between
# the rounds.
for count in 10 1000 4000 10000; do
  run "open_$count" "$build/bench/vesk_files_bench" "^open_close/.*/$count\$"
done
run close "$build/bench/vesk_files_bench" '^(close_all|heap_per_open)/'
reals='^(scientific_aft5|fixed_aft2|(long_)?double_(scientific_aft5|fixed_aft2))/Set_Image_Real/'
run field "$build/bench/vesk_bench" "$reals"
# The two arithmetics in one process, where both exist (x86).
if [[ -x $build/bench/vesk_arithmetic_bench ]]; then
  run arithmetic "$build/bench/vesk_arithmetic_bench" '^(float|double|long_double)_(scientific_aft5|fixed_aft2)/'
fi
if [[ -x $soft/bench/vesk_bench ]]; then
  run field_soft "$soft/bench/vesk_bench" "$reals"
else
  echo "$soft/bench/vesk_bench: not built, no software arithmetic rows" >&2
fi
echo "measured in $((SECONDS - start)) s" >&2

python3 - "$out" "$core" "$repetitions" <<'EOF'
import glob, json, os, re, sys

out, core, repetitions = sys.argv[1:4]
median = {}  # (run, benchmark) -> median real time of one operation in ns, or bytes
for path in glob.glob(os.path.join(out, "*.json")):
    run = os.path.basename(path)[:-5]
    for b in json.load(open(path))["benchmarks"]:
        if b.get("aggregate_name") != "median":
            continue
        name = re.sub(r"/iterations:\d+", "", b["run_name"])
        scale = {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}[b["time_unit"]]
        # Per operation: an iteration's real time over its operations, their
        # number read from the per_field or per_close counter (CPU time over
        # the operations).
        value = b["real_time"] * scale
        for counter in ("per_field", "per_close"):
            if b.get(counter):
                value /= round(b["cpu_time"] * scale / (b[counter] * 1e9))
        if "heap_bytes" in b:
            value = b["heap_bytes"]
        median[(run, name)] = value
        if "error_message" in b:
            median[(run, name)] = None

def show(value, unit):
    if unit == "B":
        return "%.0f B" % value
    for limit, suffix, div in ((1e6, "ms", 1e6), (1e3, "µs", 1e3)):
        if value >= limit:
            return "%.3g %s" % (value / div, suffix)
    return "%.3g ns" % value

rows = []
def row(label, ours, peer, unit="ns"):
    a, b = median.get(ours), median.get(peer)
    if a is None or b is None:
        rows.append((label, "—", "—", "not measured"))
        return
    rows.append((label, show(a, unit), show(b, unit), "%.2f" % (a / b)))

type_name = {"int32": "int32_t", "uint32": "uint32_t", "int64": "int64_t", "uint64": "uint64_t", "float": "float", "double": "double",
             "long_double": "long double"}
for t, peer, sets in (("int32", "from_chars", ["random"]), ("uint32", "from_chars", ["random"]),
                      ("int64", "from_chars", ["random"]), ("uint64", "from_chars", ["random"]),
                      ("float", "from_chars", ["whole"]), ("double", "from_chars", ["whole", "common"]),
                      ("long_double", "strtold", ["whole", "common"])):
    for s in sets:
        for ours in ("Get", "Parse"):
            row("`%s(string_view, %s&)`, %s ÷ `%s`" % (ours, type_name[t], s, peer),
                ("input", "string/%s/%s/%s" % (t, s, ours)), ("input", "string/%s/%s/%s" % (t, s, peer)))
for t in ("int32", "double"):
    for peer in ("ifstream", "fscanf", "fread_from_chars"):
        row("`Get` from a file, a million %s fields ÷ %s" % (t, peer.replace("fread_", "fread + ")),
            ("input", "file/%s/Get" % t), ("input", "file/%s/%s" % (t, peer)))
for count in (10, 1000, 4000, 10000):
    r = "open_%d" % count
    row("`Open`+`Close`, %d channels open ÷ `fopen`+`fclose`, %d FILEs open" % (count, count),
        (r, "open_close/Open/vesk/%d" % count), (r, "open_close/Open/fopen_r/%d" % count))
for count in (10, 1000, 4000, 10000):
    r = "open_%d" % count
    row("`Create`+`Close`, %d open ÷ `fopen(\"w\")`+`fclose`" % count,
        (r, "open_close/Create/vesk/%d" % count), (r, "open_close/Create/fopen_w/%d" % count))
for count in (10, 1000, 4000, 10000):
    r = "open_%d" % count
    row("`Open_Stream_Channel(fopen)`+`Close`, %d open ÷ `fopen`+`fclose`" % count,
        (r, "open_close/Open_Stream_Channel/vesk/%d" % count), (r, "open_close/Open/fopen_r/%d" % count))
for order in ("newest", "oldest"):
    for count in (10, 1000, 10000):
        row("one `Close` of %d, %s first ÷ `fclose`" % (count, order),
            ("close", "close_all/%s_first/vesk/%d" % (order, count)),
            ("close", "close_all/%s_first/fclose/%d" % (order, count)))
row("heap of an open channel before its first write ÷ a FILE's from fopen",
    ("close", "heap_per_open/vesk"), ("close", "heap_per_open/fopen"), unit="B")
for field in ("scientific_aft5", "fixed_aft2", "double_scientific_aft5", "double_fixed_aft2",
              "long_double_scientific_aft5", "long_double_fixed_aft2"):
    kind = "float_" + field if not field.startswith(("double", "long")) else field
    for s in (("random", "2.124") if kind.startswith("float") else ("common", "whole")):
        name = "%s/Set_Image_Real/%s" % (field, s)
        row("software ÷ x87, `Set_Image_Real` %s, %s" % (kind.replace("_", " "), s),
            ("field_soft", name), ("field", name))

for kind, sets in (("float", ("random",)), ("double", ("common", "whole")),
                   ("long_double", ("common", "whole"))):
    for field in ("scientific_aft5", "fixed_aft2"):
        for s in sets:
            row("software ÷ x87 in one process, %s %s, %s" % (kind.replace("_", " "), field.replace("_", " "), s),
                ("arithmetic", "%s_%s/software/%s" % (kind, field, s)),
                ("arithmetic", "%s_%s/x87/%s" % (kind, field, s)))

print("Pinned to core %s, %s rounds interleaved at random, medians; "
      "ratio = ours ÷ peer (above 1: we are slower).\n" % (core, repetitions))
print("| operation | ours | peer | ours ÷ peer |")
print("|---|---|---|---|")
for r in rows:
    print("| %s | %s | %s | %s |" % r)
EOF
