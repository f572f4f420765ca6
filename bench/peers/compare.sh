#!/usr/bin/env bash
# Times vesmarin-sort against the tools a user would otherwise pick, as whole
# processes on one generated file of file names per size:
#   vesmarin-sort in the custom and the default order (en_US.UTF-8),
#   GNU sort -V (C locale), GNU sort -f (en_US.UTF-8),
#   Python natsort, natsorted(..., alg=ns.IGNORECASE),
#   and vesmarin-sort and sort -V once more, held to one core (taskset).
# Each round runs every tool once, in turn; the figure is the median of the
# rounds. Peak memory comes from one more run under GNU time.
#
# Usage: bench/peers/compare.sh [OUTPUT_DIR]
# Settings (environment): SIZES ("10000 100000 1000000"), RUNS (5), SEED (1),
# BUILD_DIR (build/peers). Writes times.tsv, results.md and peers.png to
# OUTPUT_DIR (BUILD_DIR/peers-results by default) and prints the table.
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/packages.sh
ensure_packages "${VESMARIN_BENCH_PACKAGES[@]}"

SIZES=${SIZES:-"10000 100000 1000000"}
RUNS=${RUNS:-5}
SEED=${SEED:-1}
BUILD_DIR=${BUILD_DIR:-build/peers}
OUT=${1:-$BUILD_DIR/peers-results}
PYTHON=/usr/bin/python3  # Debian's, where python3-natsort lives

# The en_US.UTF-8 collation of GNU sort needs the compiled locale.
if ! locale -a 2>/dev/null | grep -qix 'en_US\.utf-\?8'; then
  if [ "$(id -u)" -eq 0 ]; then
    echo "Generating the en_US.UTF-8 locale" >&2
    localedef -i en_US -f UTF-8 en_US.UTF-8
  else
    echo "The en_US.UTF-8 locale is missing; as root run: localedef -i en_US -f UTF-8 en_US.UTF-8" >&2
    exit 1
  fi
fi

cmake --preset default -B "$BUILD_DIR" -DVESMARIN_BUILD_APP=OFF -DBUILD_TESTING=OFF >/dev/null
cmake --build "$BUILD_DIR" --target vesmarin-sort generate_names >/dev/null
TOOL=$BUILD_DIR/cli/vesmarin-sort
GENERATE=$BUILD_DIR/bench/generate_names
mkdir -p "$OUT"
DATA=$(mktemp -d)
trap 'rm -rf "$DATA"' EXIT

NATSORT='import sys
from natsort import natsorted, ns
with open(sys.argv[1], encoding="utf-8", errors="surrogateescape") as f:
    names = f.read().splitlines()
out = open(sys.stdout.fileno(), "w", encoding="utf-8", errors="surrogateescape")
out.write("".join(name + "\n" for name in natsorted(names, alg=ns.IGNORECASE)))'

TOOLS=("vesmarin-sort custom" "vesmarin-sort default" "sort -V" "sort -f" "natsort"
  "vesmarin-sort custom, 1 core" "sort -V, 1 core")

# Runs tool $1 on file $2, output discarded.
run_tool() {
  case $1 in
    "vesmarin-sort custom") "$TOOL" --order custom "$2" ;;
    "vesmarin-sort default") LC_ALL=en_US.UTF-8 "$TOOL" --order default "$2" ;;
    "sort -V") LC_ALL=C sort -V "$2" ;;
    "sort -f") LC_ALL=en_US.UTF-8 sort -f "$2" ;;
    "natsort") LC_ALL=C.UTF-8 "$PYTHON" -c "$NATSORT" "$2" ;;
    "vesmarin-sort custom, 1 core") taskset -c 0 "$TOOL" --order custom "$2" ;;
    "sort -V, 1 core") LC_ALL=C taskset -c 0 sort -V "$2" ;;
  esac >/dev/null
}
export -f run_tool
export TOOL PYTHON NATSORT

# Wall time of one run in seconds, from the shell's microsecond clock.
time_run() {
  local start end
  start=$EPOCHREALTIME
  run_tool "$1" "$2"
  end=$EPOCHREALTIME
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f\n", b - a }'
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

printf 'tool\tnames\tseconds\tmicroseconds_per_name\tpeak_kib\n' >"$OUT/times.tsv"
for size in $SIZES; do
  file=$DATA/names-$size.txt
  "$GENERATE" "$size" "$SEED" >"$file"
  declare -A times=()
  for tool in "${TOOLS[@]}"; do run_tool "$tool" "$file"; done  # warm the caches
  for ((round = 1; round <= RUNS; round++)); do
    for tool in "${TOOLS[@]}"; do times[$tool]+="$(time_run "$tool" "$file") "; done
  done
  for tool in "${TOOLS[@]}"; do
    seconds=$(tr ' ' '\n' <<<"${times[$tool]}" | grep . | median)
    peak=$(/usr/bin/time -f '%M' bash -c 'run_tool "$0" "$1"' "$tool" "$file" 2>&1 >/dev/null | tail -1)
    awk -v t="$tool" -v n="$size" -v s="$seconds" -v p="$peak" \
      'BEGIN { printf "%s\t%d\t%.4f\t%.3f\t%d\n", t, n, s, s * 1000000 / n, p }' >>"$OUT/times.tsv"
  done
  unset times
done

# The table, with the goals' ratios measured in this run.
{
  echo "| tool | names | median s | µs per name | peak MiB |"
  echo "|---|---:|---:|---:|---:|"
  tail -n +2 "$OUT/times.tsv" | awk -F'\t' '{ printf "| %s | %d | %.3f | %.3f | %.1f |\n", $1, $2, $3, $4, $5 / 1024 }'
  echo
  echo "| names | custom / sort -V | custom / sort -V, 1 core | default / sort -f |"
  echo "|---:|---:|---:|---:|"
  tail -n +2 "$OUT/times.tsv" | awk -F'\t' '
    { t[$1, $2] = $3; if (!($2 in seen)) { seen[$2] = 1; order[++n] = $2 } }
    END { for (k = 1; k <= n; k++) { s = order[k]
      printf "| %d | %.2f | %.2f | %.2f |\n", s, t["vesmarin-sort custom", s] / t["sort -V", s],
        t["vesmarin-sort custom, 1 core", s] / t["sort -V, 1 core", s],
        t["vesmarin-sort default", s] / t["sort -f", s] } }'
  echo
  echo "Cores: $(nproc); runs per figure: $RUNS; seed: $SEED."
} >"$OUT/results.md"

# Time per name against the list size, one line per tool.
plot_lines=()
index=0
for tool in "${TOOLS[@]}"; do
  awk -F'\t' -v t="$tool" '$1 == t { print $2, $4 }' "$OUT/times.tsv" >"$DATA/plot-$index.dat"
  plot_lines+=("'$DATA/plot-$index.dat' using 1:2 with linespoints title '$tool'")
  index=$((index + 1))
done
gnuplot <<EOF
set terminal pngcairo size 900,600 noenhanced
set output '$OUT/peers.png'
set title 'Sorting generated file names, whole processes ($(nproc) cores)'
set xlabel 'names in the list'
set ylabel 'microseconds per name (median)'
set logscale xy
set grid
set key outside right
plot $(IFS=,; echo "${plot_lines[*]}")
EOF

cat "$OUT/results.md"
echo "Wrote $OUT/times.tsv, $OUT/results.md and $OUT/peers.png" >&2
