#!/usr/bin/env bash
# Times vesmarin-sort against the tools a user would otherwise pick, as whole
# processes, on generated file names of several shapes:
#   the natural order (vesmarin-sort's default) against LC_ALL=C sort -V,
#   the collation order (en_US.UTF-8) against sort -f under en_US.UTF-8,
# each with all cores and held to one core (taskset -c ONE_CORE, for both tools).
# On realistic names there are further peers: plain LC_ALL=C sort and uutils'
# sort -V for the natural order, LC_ALL=C sort -f for the collation order, and
# Python natsort on request.
#
# For each shape, order, size and cores, one warm-up run of every tool under
# GNU time gives its peak memory (/usr/bin/time -f %M) and our output, which is
# checked; then RUNS rounds run every tool once, in turn (ours, then the
# peers), and a time is the median of its rounds. Every run is bounded by
# TIMEOUT seconds: a run that takes longer is ended and shows as "> TIMEOUT s";
# a tool whose warm-up ran out of time is not run again for that row.
#
# The check: our output holds the input's lines, no more and no fewer (the
# two compared after LC_ALL=C sort), and is the same bytes with all cores and
# with one. A mismatch, or a tool's exit status other than 0, is printed
# ("CHECK FAILED: ..."), listed under the table and in mismatches.txt, and the
# script exits with status 1 after writing its files.
#
# Shapes (SHAPES): realistic (generate_names), sorted, reverse, organ-pipe (a
# listing of distinct names ascending, then the same listing descending),
# organ-pipe-case (IMG_00001.JPG ascending, then img_00001.jpg descending),
# equal, shared-prefix (200 bytes before each realistic name), no-digits,
# long-digits (many leading zeros, long runs after the first number),
# few-distinct (50 names repeated). Sorted, reverse and organ-pipe are sorted
# by vesmarin-sort itself, in the order being measured. Fields: lines of
# "size<TAB>name" (realistic names, sizes drawn from the seed) sorted by the
# name with -t TAB -k 2,2 (GNU sort with -k 2,2V, or -k 2,2f for the
# collation order); its rows add "ours names", vesmarin-sort on the names
# alone, one a line. Numeric keys: du-h, lines of "SIZE<TAB>./name" with
# du -h's sizes (4.0K, 12K, 1.5M, many of them equal) sorted with
# -k1,1h -k2, and sizes, lines of "BLOCKS<TAB>name" as du -a writes them
# sorted with -t TAB -k1,1n -k2; GNU sort takes the same keys with -k2,2V for
# the name (-k2,2f for the collation order).
#
# Usage: bench/peers/compare.sh [OUTPUT_DIR]
# Settings (environment), with their defaults:
#   SHAPES (all of the above), ORDERS ("natural collation"), CORES ("all 1"),
#   SIZES ("10000 100000 1000000 10000000"; 0 times the start-up on an empty
#   input, realistic names only), ALL_SHAPES_UP_TO (1000000: larger
#   sizes run realistic names only), RUNS (5), RUNS_LARGE (3, above 10^6),
#   TIMEOUT (60 s a run), TIMEOUT_LARGE (300 s a run, above 10^6),
#   UUTILS_SIZES ("1000000 10000000") and UUTILS_CORES ("all"): where uutils'
#   sort runs, EXTRA_CORES ("all"; "" for none): where plain sort and C sort -f
#   run, on realistic names,
#   NATSORT_SIZES (none), OURS_OPTIONS (more options for vesmarin-sort, such as
#   --stable), NATURAL_OPTION ("--order=natural") and COLLATION_OPTION
#   ("--order=collation"): how vesmarin-sort is told the order, SEED (1),
#   BUILD_DIR (build/peers), BUILD_JOBS (6), ONE_CORE (0: the core that
#   "one core" means, for both tools).
# Writes times.tsv, results.md and peers.png to OUTPUT_DIR
# (BUILD_DIR/peers-results by default) and prints results.md.
set -euo pipefail
if [[ ${1:-} == -h || ${1:-} == --help ]]; then
  sed -n '2,/^set -euo/{/^set -euo/d;s/^# \{0,1\}//;p}' "$0"
  exit 0
fi
cd "$(dirname "$0")/../.."

# vesmarin-sort's spelling of its two orders; empty for the tool's default.
NATURAL_OPTION=${NATURAL_OPTION-"--order=natural"}
COLLATION_OPTION=${COLLATION_OPTION-"--order=collation"}

ALL_SHAPES="realistic sorted reverse organ-pipe organ-pipe-case equal shared-prefix no-digits long-digits few-distinct fields du-h sizes"
SHAPES=${SHAPES:-$ALL_SHAPES}
ORDERS=${ORDERS:-"natural collation"}
CORES=${CORES:-"all 1"}
SIZES=${SIZES:-"10000 100000 1000000 10000000"}
ALL_SHAPES_UP_TO=${ALL_SHAPES_UP_TO:-1000000}
RUNS=${RUNS:-5}
RUNS_LARGE=${RUNS_LARGE:-3}
TIMEOUT=${TIMEOUT:-60}
TIMEOUT_LARGE=${TIMEOUT_LARGE:-300}
UUTILS_SIZES=${UUTILS_SIZES-"1000000 10000000"}
UUTILS_CORES=${UUTILS_CORES-all}
EXTRA_CORES=${EXTRA_CORES-all}
NATSORT_SIZES=${NATSORT_SIZES-}
OURS_OPTIONS=${OURS_OPTIONS-}
SEED=${SEED:-1}
BUILD_DIR=${BUILD_DIR:-build/peers}
BUILD_JOBS=${BUILD_JOBS:-6}
ONE_CORE=${ONE_CORE:-0}
OUT=${1:-$BUILD_DIR/peers-results}
PYTHON=/usr/bin/python3                  # Debian's, where python3-natsort lives
UUTILS=/usr/lib/cargo/bin/coreutils/sort # rust-coreutils' sort, run by its own name
OURS_LOCALE=en_US.UTF-8

contains() { [[ " $1 " == *" $2 "* ]]; }

# Stops with a usage error unless every word of $2 is one of $3.
check_choice() {
  local word
  for word in $2; do
    contains "$3" "$word" || { echo "Unknown $1: $word (choose from: $3)" >&2; exit 2; }
  done
}
check_choice shape "$SHAPES" "$ALL_SHAPES"
check_choice order "$ORDERS" "natural collation"
check_choice cores "$CORES" "all 1"

source scripts/packages.sh
ensure_packages "${VESMARIN_BENCH_PACKAGES[@]}"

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
cmake --build "$BUILD_DIR" --parallel "$BUILD_JOBS" --target vesmarin-sort generate_names >/dev/null
TOOL=$BUILD_DIR/cli/vesmarin-sort
GENERATE=$BUILD_DIR/bench/generate_names
read -ra natural_args <<<"$NATURAL_OPTION"
read -ra collation_args <<<"$COLLATION_OPTION"
read -ra ours_options <<<"$OURS_OPTIONS"
mkdir -p "$OUT"
DATA=$(mktemp -d)
trap 'rm -rf "$DATA"' EXIT
ERRORS=$DATA/errors.txt
: >"$ERRORS"
MISMATCHES=$OUT/mismatches.txt
: >"$MISMATCHES"
script_start=$EPOCHREALTIME

NATSORT='import sys
from natsort import natsorted, ns
with open(sys.argv[1], encoding="utf-8", errors="surrogateescape") as f:
    names = f.read().splitlines()
out = open(sys.stdout.fileno(), "w", encoding="utf-8", errors="surrogateescape")
out.write("".join(name + "\n" for name in natsorted(names, alg=ns.IGNORECASE)))'

# The tools of one row: ours first, then the peers.
tools_for() {
  local shape=$1 order=$2 size=$3 cores=$4
  if [ "$shape" = fields ] || [ "$shape" = du-h ] || [ "$shape" = sizes ]; then
    echo "ours"
    if [ "$order" = natural ]; then echo "sort -V"; else echo "sort -f"; fi
    [ "$shape" = fields ] && echo "ours names"
    return 0
  fi
  if [ "$order" = natural ]; then
    echo "ours"
    echo "sort -V"
    if [ "$shape" = realistic ]; then
      contains "$EXTRA_CORES" "$cores" && echo "sort"
      contains "$UUTILS_SIZES" "$size" && contains "$UUTILS_CORES" "$cores" && echo "uutils sort -V"
      contains "$NATSORT_SIZES" "$size" && echo "natsort"
    fi
  else
    echo "ours"
    echo "sort -f"
    [ "$shape" = realistic ] && contains "$EXTRA_CORES" "$cores" && echo "C sort -f"
  fi
  return 0
}

# Sets `locale` and `cmd` (the words before the input file) for tool $1 in
# order $2 on $3 cores.
set_command() {
  if [ "$1" = "ours names" ]; then
    local shape=names  # ours as on any list of names
    set_command ours "$2" "$3"
    return
  fi
  case $1 in
    ours)
      locale=$OURS_LOCALE
      if [ "$2" = natural ]; then
        cmd=("$TOOL" "${natural_args[@]}" "${ours_options[@]}")
      else
        cmd=("$TOOL" "${collation_args[@]}" "${ours_options[@]}")
      fi ;;
    "sort -V") locale=C cmd=(sort -V) ;;
    "sort") locale=C cmd=(sort) ;;
    "uutils sort -V") locale=C cmd=("$UUTILS" -V) ;;
    "natsort") locale=C.UTF-8 cmd=("$PYTHON" -c "$NATSORT") ;;
    "sort -f") locale=en_US.UTF-8 cmd=(sort -f) ;;
    "C sort -f") locale=C cmd=(sort -f) ;;
  esac
  if [ "$shape" = fields ]; then
    case $1 in
      ours) cmd+=(-t "$TAB" -k 2,2) ;;
      "sort -V") cmd=(sort -t "$TAB" -k 2,2V) ;;
      "sort -f") cmd=(sort -t "$TAB" -k 2,2f) ;;
    esac
  fi
  if [ "$shape" = du-h ]; then
    case $1 in
      ours) cmd+=(-k1,1h -k2) ;;
      "sort -V") cmd=(sort -k1,1h -k2,2V) ;;
      "sort -f") cmd=(sort -k1,1h -k2,2f) ;;
    esac
  fi
  if [ "$shape" = sizes ]; then
    case $1 in
      ours) cmd+=(-t "$TAB" -k1,1n -k2) ;;
      "sort -V") cmd=(sort -t "$TAB" -k1,1n -k2,2V) ;;
      "sort -f") cmd=(sort -t "$TAB" -k1,1n -k2,2f) ;;
    esac
  fi
  if [ "$3" = 1 ]; then cmd=(taskset -c "$ONE_CORE" "${cmd[@]}"); fi
}

TAB=$(printf '\t')

# The file tool $1 reads of the row's input $2: "ours names" the names alone.
input_of() {
  if [ "$1" = "ours names" ]; then echo "$2.names"; else echo "$2"; fi
}

# Sorts standard input with vesmarin-sort in order $1: how the sorted,
# reverse and organ-pipe inputs are made.
sort_ours() {
  if [ "$1" = natural ]; then
    LC_ALL=$OURS_LOCALE "$TOOL" "${natural_args[@]}"
  else
    LC_ALL=$OURS_LOCALE "$TOOL" "${collation_args[@]}"
  fi
}

# Writes the input of shape $1 in order $2 with $3 names to file $4.
make_input() {
  local shape=$1 order=$2 size=$3 file=$4 half
  case $shape in
    sorted) "$GENERATE" "$size" "$SEED" | sort_ours "$order" >"$file" ;;
    reverse) "$GENERATE" "$size" "$SEED" | sort_ours "$order" | tac >"$file" ;;
    organ-pipe)
      half=$((size - size / 2))
      "$GENERATE" --shape=distinct "$half" "$SEED" | sort_ours "$order" >"$file.half"
      { cat "$file.half"; tac "$file.half" | head -n $((size / 2)); } >"$file"
      rm -f "$file.half" ;;
    fields)
      "$GENERATE" "$size" "$SEED" >"$file.names"
      awk -v seed="$SEED" 'BEGIN { srand(seed) } { printf "%d\t%s\n", int(rand() * 100000000), $0 }' \
        "$file.names" >"$file" ;;
    du-h)
      # Sizes from 4.0K over eight orders of magnitude, written as du -h writes
      # them: one decimal below 10, a unit from K up.
      "$GENERATE" "$size" "$SEED" | awk -v seed="$SEED" 'BEGIN { srand(seed); split("K M G T", unit) }
        { v = 4 * exp(rand() * 19); u = 1; while (v >= 1024 && u < 4) { v /= 1024; u++ }
          if (v < 10) s = sprintf("%.1f", int(v * 10 + 0.999) / 10); else s = sprintf("%d", int(v + 0.999))
          printf "%s%s\t./%s\n", s, unit[u], $0 }' >"$file" ;;
    sizes)
      "$GENERATE" "$size" "$SEED" | awk -v seed="$SEED" 'BEGIN { srand(seed) }
        { printf "%d\t./%s\n", int(exp(rand() * 14)), $0 }' >"$file" ;;
    *) "$GENERATE" --shape="$shape" "$size" "$SEED" >"$file" ;;
  esac
}

# Runs `cmd` once on file $1 with output to $2, bounded by `timeout` seconds,
# and sets `seconds` to its wall time or to "timeout", `status` to its exit
# status. No wrapper process: the bound is a sleep beside it.
run_timed() {
  local start end pid watchdog finished tick
  start=$EPOCHREALTIME
  LC_ALL=$locale "${cmd[@]}" "$1" >"$2" 2>>"$ERRORS" &
  pid=$!
  sleep "$timeout" &
  watchdog=$!
  status=0
  wait -n -p finished "$pid" "$watchdog" || status=$?
  end=$EPOCHREALTIME
  if [ "$finished" = "$watchdog" ]; then
    kill -TERM "$pid" 2>/dev/null || true
    for ((tick = 0; tick < 50; tick++)); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    seconds=timeout status=0
  else
    kill "$watchdog" 2>/dev/null || true
    wait "$watchdog" 2>/dev/null || true
    seconds=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f", b - a }')
  fi
}

# The warm-up run of `cmd` on file $1 with output to $2, under GNU time and
# timeout: sets `peak` (KiB), `status`, and `warm_timed_out` (0 or 1).
run_measured() {
  local report=$DATA/time-report
  status=0
  LC_ALL=$locale /usr/bin/time -f '%M' -o "$report" \
    timeout -k 5 "$timeout" "${cmd[@]}" "$1" >"$2" 2>>"$ERRORS" || status=$?
  peak=$(tail -n 1 "$report")
  warm_timed_out=0
  if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then warm_timed_out=1 status=0; fi
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

check_failed() {
  echo "CHECK FAILED: $*" | tee -a "$MISMATCHES" >&2
}

# Checks our output $2 of the input $1 (row $3): the same lines, and the same
# bytes as the other cores' output of the same input.
check_output() {
  local input=$1 output=$2 row=$3 key=$4 sum
  sum=$(LC_ALL=C sort "$output" | md5sum | cut -d' ' -f1)
  [ "$sum" = "$input_sum" ] ||
    check_failed "$row: the output's lines differ from the input's ($(wc -l <"$output") lines in the output, $(wc -l <"$input") in the input)"
  sum=$(md5sum <"$output" | cut -d' ' -f1)
  if [ -n "${output_sums[$key]:-}" ]; then
    [ "$sum" = "${output_sums[$key]}" ] || check_failed "$row: the output differs from the one with other cores"
  else
    output_sums[$key]=$sum
  fi
}

declare -A output_sums=()
printf 'shape\torder\tnames\tcores\ttool\tmedian_s\tmin_s\tmax_s\truns\tpeak_kib\ttimed_out\n' >"$OUT/times.tsv"

# Measures one row: every tool on file $5, as described at the top.
measure_row() {
  local shape=$1 order=$2 size=$3 cores=$4 file=$5 tool runs round row=$1/$2/$3/${4}-core
  local -a tools
  local -A times=() peaks=() out_of_time=()
  mapfile -t tools < <(tools_for "$shape" "$order" "$size" "$cores")
  if [ "$size" -gt 1000000 ]; then runs=$RUNS_LARGE timeout=$TIMEOUT_LARGE; else runs=$RUNS timeout=$TIMEOUT; fi
  for tool in "${tools[@]}"; do
    set_command "$tool" "$order" "$cores"
    if [ "$tool" = ours ]; then
      run_measured "$file" "$DATA/ours.out"
    else
      run_measured "$(input_of "$tool" "$file")" /dev/null
    fi
    peaks[$tool]=$peak
    out_of_time[$tool]=$warm_timed_out
    if [ "$status" -ne 0 ]; then
      check_failed "$row: $tool exited with status $status: $(tail -n 1 "$ERRORS")"
      out_of_time[$tool]=2  # failed: not timed
    fi
    if [ "$tool" = ours ] && [ "$warm_timed_out" = 0 ] && [ "$status" -eq 0 ]; then
      check_output "$file" "$DATA/ours.out" "$row" "$shape/$order/$size"
    fi
  done
  rm -f "$DATA/ours.out"
  for ((round = 1; round <= runs; round++)); do
    for tool in "${tools[@]}"; do
      [ "${out_of_time[$tool]}" = 0 ] || continue
      set_command "$tool" "$order" "$cores"
      run_timed "$(input_of "$tool" "$file")" /dev/null
      [ "$status" -eq 0 ] || check_failed "$row: $tool exited with status $status in round $round"
      if [ "$seconds" = timeout ]; then out_of_time[$tool]=1; else times[$tool]+="$seconds "; fi
    done
  done
  local line="  $row:"
  for tool in "${tools[@]}"; do
    local values median_s=- min_s=- max_s=- count=0
    values=$(tr ' ' '\n' <<<"${times[$tool]:-}" | grep . || true)
    if [ -n "$values" ]; then
      count=$(wc -l <<<"$values")
      median_s=$(median <<<"$values")
      min_s=$(sort -g <<<"$values" | head -n 1)
      max_s=$(sort -g <<<"$values" | tail -n 1)
    fi
    [ "${out_of_time[$tool]}" = 1 ] && median_s=timeout
    [ "${out_of_time[$tool]}" = 2 ] && median_s=failed
    printf '%s\t%s\t%d\t%s\t%s\t%s\t%s\t%s\t%d\t%d\t%d\n' "$shape" "$order" "$size" "$cores" "$tool" \
      "$median_s" "$min_s" "$max_s" "$count" "${peaks[$tool]}" "${out_of_time[$tool]}" >>"$OUT/times.tsv"
    case $median_s in
      timeout | failed | -) line+=" $tool $median_s," ;;
      *) line+=" $tool $(printf '%.3f' "$median_s") s," ;;
    esac
  done
  echo "${line%,}" >&2
}

for size in $SIZES; do
  for shape in $SHAPES; do
    [ "$size" -le "$ALL_SHAPES_UP_TO" ] || [ "$shape" = realistic ] || continue
    [ "$size" -gt 0 ] || [ "$shape" = realistic ] || continue
    for order in $ORDERS; do
      file=$DATA/$shape-$order-$size.txt
      case $shape in
        sorted | reverse | organ-pipe) make_input "$shape" "$order" "$size" "$file" ;;
        *) [ -e "$DATA/$shape-$size.txt" ] || make_input "$shape" "$order" "$size" "$DATA/$shape-$size.txt"
           ln -sf "$DATA/$shape-$size.txt" "$file"
           [ "$shape" != fields ] || ln -sf "$DATA/$shape-$size.txt.names" "$file.names" ;;
      esac
      input_sum=$(LC_ALL=C sort "$file" | md5sum | cut -d' ' -f1)
      for cores in $CORES; do measure_row "$shape" "$order" "$size" "$cores" "$file"; done
      rm -f "$file" "$file.names"
    done
    rm -f "$DATA/$shape-$size.txt" "$DATA/$shape-$size.txt.names"
  done
done

# The table: one line per row and peer, ours against that peer.
format_table() {
  awk -F'\t' -v limit="$TIMEOUT" -v large_limit="$TIMEOUT_LARGE" '
    function bound(n) { return n > 1000000 ? large_limit : limit }
    function secs(v, n) { return v == "timeout" ? "> " bound(n) " s" : v == "failed" ? "failed" : sprintf("%.3f", v) }
    function mib(k, t) { return (t == 1 ? "≥ " : "") sprintf("%.1f", k / 1024) }
    NR == 1 { next }
    $5 == "ours" { ours = $6; ours_peak = $10; ours_out = $11; next }
    {
      if (ours == "failed" || $6 == "failed" || (ours == "timeout" && $6 == "timeout")) ratio = "-"
      else if (ours == "timeout") ratio = sprintf("> %.2f", bound($3) / $6)
      else if ($6 == "timeout") ratio = sprintf("< %.2f", ours / bound($3))
      else ratio = sprintf("%.2f", ours / $6)
      printf "| %s | %s | %d | %s | %s | %s | %s | %s | %s | %s |\n", $1, $2, $3, $4, $5,
        secs(ours, $3), secs($6, $3), ratio, mib(ours_peak, ours_out), mib($10, $11)
    }' "$OUT/times.tsv"
}

# Time per name of realistic names from the smallest size to the largest,
# against the growth of log n over the same sizes.
format_growth() {
  awk -F'\t' '
    NR == 1 || $1 != "realistic" || $3 == 0 { next }
    {
      key = $5 " | " $2 " | " $4
      if (!(key in seen)) { seen[key] = 1; keys[++n] = key }
      per[key, $3] = ($6 == "timeout" || $6 == "failed") ? $6 : $6 * 1000000 / $3
      sizes[$3] = 1
    }
    END {
      if (n == 0) exit
      m = 0; for (s in sizes) list[++m] = s + 0
      for (i = 1; i <= m; i++) for (j = i + 1; j <= m; j++) if (list[j] < list[i]) { t = list[i]; list[i] = list[j]; list[j] = t }
      header = "| tool | order | cores |"; rule = "|---|---|---|"
      for (i = 1; i <= m; i++) { header = header " µs/name at " list[i] " |"; rule = rule "---:|" }
      print header " growth | log n growth |"; print rule "---:|---:|"
      bound = (m > 1) ? sprintf("%.2f", log(list[m]) / log(list[1])) : "-"
      for (k = 1; k <= n; k++) {
        key = keys[k]; line = "| " key " |"
        for (i = 1; i <= m; i++) {
          v = per[key, list[i]]
          line = line " " (v == "" ? "-" : (v == "timeout" || v == "failed") ? v : sprintf("%.3f", v)) " |"
        }
        a = per[key, list[1]]; b = per[key, list[m]]
        growth = (m > 1 && a + 0 > 0 && b + 0 > 0) ? sprintf("%.2f", b / a) : "-"
        print line " " growth " | " bound " |"
      }
    }' "$OUT/times.tsv"
}

{
  echo "| shape | order | names | cores | peer | ours s | peer s | ratio | ours MiB | peer MiB |"
  echo "|---|---|---:|---|---|---:|---:|---:|---:|---:|"
  format_table
  echo
  growth=$(format_growth)
  if [ -n "$growth" ]; then
    echo "Time per name on realistic names (median µs per name; growth = last size / first size):"
    echo
    echo "$growth"
    echo
  fi
  echo "Cores: $(nproc); runs per figure: $RUNS ($RUNS_LARGE above 10^6); timeout per run:" \
    "$TIMEOUT s ($TIMEOUT_LARGE s above 10^6); seed: $SEED."
  echo "Peers: sort -V is LC_ALL=C sort -V, sort is LC_ALL=C sort, sort -f is LC_ALL=en_US.UTF-8" \
    "sort -f, C sort -f is LC_ALL=C sort -f (GNU coreutils $(sort --version | head -n 1 | awk '{ print $NF }'))," \
    "uutils sort -V is LC_ALL=C $UUTILS -V ($("$UUTILS" --version | awk '{ print $NF }'))," \
    "natsort is natsorted(lines, alg=ns.IGNORECASE) in $($PYTHON --version). One core: taskset -c $ONE_CORE" \
    "for both. Peak memory from the warm-up run (≥: the run was ended at the timeout)."
  echo "Ours: LC_ALL=$OURS_LOCALE vesmarin-sort, natural order '$NATURAL_OPTION', collation order" \
    "'$COLLATION_OPTION'${OURS_OPTIONS:+, with $OURS_OPTIONS}. Sorted, reverse and organ-pipe inputs" \
    "sorted by vesmarin-sort in the order measured."
  if [ -s "$MISMATCHES" ]; then
    echo
    echo "**Output check failed:**"
    echo
    sed 's/^/- /' "$MISMATCHES"
  fi
} >"$OUT/results.md"

# Time per name of realistic names against the list size, one line per tool,
# order and cores.
plot_lines=()
index=0
while IFS=$'\t' read -r tool order cores; do
  awk -F'\t' -v t="$tool" -v o="$order" -v c="$cores" \
    '$1 == "realistic" && $5 == t && $2 == o && $4 == c && $3 > 0 && $6 + 0 > 0 { print $3, $6 * 1000000 / $3 }' \
    "$OUT/times.tsv" >"$DATA/plot-$index.dat"
  if [ -s "$DATA/plot-$index.dat" ]; then
    label="$tool ($order)" dashes=1
    if [ "$cores" = 1 ]; then label="$tool ($order, 1 core)" dashes=2; fi
    plot_lines+=("'$DATA/plot-$index.dat' using 1:2 with linespoints dashtype $dashes title '$label'")
  fi
  index=$((index + 1))
done < <(awk -F'\t' 'NR > 1 && $1 == "realistic" && !seen[$5, $2, $4]++ { print $5 "\t" $2 "\t" $4 }' "$OUT/times.tsv")
if [ ${#plot_lines[@]} -gt 0 ]; then
  gnuplot <<EOF
set terminal pngcairo size 1000,600 noenhanced
set output '$OUT/peers.png'
set title 'Sorting generated file names, whole processes ($(nproc) cores)'
set xlabel 'names in the list'
set ylabel 'microseconds per name (median)'
set logscale xy
set grid
set key outside right
plot $(IFS=,; echo "${plot_lines[*]}")
EOF
fi

cat "$OUT/results.md"
echo "Wrote $OUT/times.tsv, $OUT/results.md$([ ${#plot_lines[@]} -gt 0 ] && echo " and $OUT/peers.png")" \
  "in $(awk -v a="$script_start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.0f", b - a }') s" >&2
if [ -s "$MISMATCHES" ]; then
  echo "The output check failed: see $MISMATCHES" >&2
  exit 1
fi
