#!/usr/bin/env bash
# vesmarin-sort beyond its memory budget against GNU sort with the same -S and
# -T, as whole processes in the same run, on realistic generated names:
#   - time (median of RUNS rounds, every command once a round, in turn) and
#     peak memory (GNU time's %M, from a warm-up run) for the natural order
#     with the exact tie order and with --stable against LC_ALL=C sort and
#     LC_ALL=C sort -V, and the collation order against sort -f under
#     en_US.UTF-8, all with -S BUDGET;
#   - --compress-program=zstd against the same run uncompressed;
#   - the default budget under `ulimit -v 500000`: the run must finish with
#     the unbounded run's bytes;
#   - the same bytes (by checksum) for every -S of SIZES and without one.
# Every output of ours is checked against the unbounded run; a mismatch
# prints "CHECK FAILED" and the script exits with 1.
#
# Usage: bench/external/compare.sh BUILD_DIR [COUNT]
# Settings (environment): BUDGET (100M), RUNS (3), SIZES ("1M 4M 16M 64M 256M").
set -euo pipefail

build=${1:?usage: compare.sh BUILD_DIR [COUNT]}
count=${2:-10000000}
budget=${BUDGET:-100M}
runs=${RUNS:-3}
sizes=${SIZES:-1M 4M 16M 64M 256M}
tool=$build/cli/vesmarin-sort
generate=$build/bench/generate_names
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/tmp"
names=$work/names.txt
"$generate" --shape=realistic "$count" 1 > "$names"
failed=0

check() {  # label, file, expected checksum
  local sum
  sum=$(md5sum < "$2" | cut -d' ' -f1)
  if [ "$sum" != "$3" ]; then
    echo "CHECK FAILED: $1"
    failed=1
  fi
}

natural_sum=$(LC_ALL=C "$tool" "$names" | md5sum | cut -d' ' -f1)
stable_sum=$(LC_ALL=C "$tool" -s "$names" | md5sum | cut -d' ' -f1)
collation_sum=$(LC_ALL=en_US.UTF-8 "$tool" --order=collation "$names" | md5sum | cut -d' ' -f1)

# Each row: a label, the checksum ours must give (none for a peer), the
# command line run by sh.
rows=(
  "ours natural -S $budget|$natural_sum|LC_ALL=C '$tool' -S $budget -T '$work/tmp' '$names'"
  "ours natural --stable -S $budget|$stable_sum|LC_ALL=C '$tool' -s -S $budget -T '$work/tmp' '$names'"
  "GNU LC_ALL=C sort -S $budget||LC_ALL=C sort -S $budget -T '$work/tmp' '$names'"
  "GNU LC_ALL=C sort -V -S $budget||LC_ALL=C sort -V -S $budget -T '$work/tmp' '$names'"
  "ours collation -S $budget|$collation_sum|LC_ALL=en_US.UTF-8 '$tool' --order=collation -S $budget -T '$work/tmp' '$names'"
  "ours collation --stable -S $budget||LC_ALL=en_US.UTF-8 '$tool' --order=collation -s -S $budget -T '$work/tmp' '$names'"
  "GNU en_US.UTF-8 sort -f -S $budget||LC_ALL=en_US.UTF-8 sort -f -S $budget -T '$work/tmp' '$names'"
  "ours natural -S $budget --compress-program=zstd|$natural_sum|LC_ALL=C '$tool' -S $budget -T '$work/tmp' --compress-program=zstd '$names'"
)

declare -A memory
declare -A times
for row in "${rows[@]}"; do
  IFS='|' read -r label sum command <<< "$row"
  /usr/bin/time -f %M -o "$work/memory" sh -c "$command" > "$work/out"
  memory[$label]=$(cat "$work/memory")
  [ -n "$sum" ] && check "$label" "$work/out" "$sum"
done
for ((round = 0; round < runs; round++)); do
  for row in "${rows[@]}"; do
    IFS='|' read -r label sum command <<< "$row"
    start=$EPOCHREALTIME
    sh -c "$command" > /dev/null
    times[$label]+="$(echo "$EPOCHREALTIME - $start" | bc) "
  done
done
median() { tr ' ' '\n' | grep . | sort -g | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }

echo "$count names, $(nproc) cores, -S $budget, median of $runs"
echo
echo "| command | time (s) | peak RSS (MiB) |"
echo "|---|---|---|"
for row in "${rows[@]}"; do
  IFS='|' read -r label sum command <<< "$row"
  t=$(echo "${times[$label]}" | median)
  printf '| %s | %.2f | %.0f |\n' "$label" "$t" "$(echo "${memory[$label]} / 1024" | bc -l)"
done
ratio() { echo "scale=2; $(echo "${times[$1]}" | median) / $(echo "${times[$2]}" | median)" | bc; }
echo
echo "- natural, exact ties, over LC_ALL=C sort: $(ratio "ours natural -S $budget" "GNU LC_ALL=C sort -S $budget")"
echo "- natural, --stable, over LC_ALL=C sort: $(ratio "ours natural --stable -S $budget" "GNU LC_ALL=C sort -S $budget")"
echo "- natural, exact ties, over LC_ALL=C sort -V: $(ratio "ours natural -S $budget" "GNU LC_ALL=C sort -V -S $budget")"
echo "- natural, --stable, over LC_ALL=C sort -V: $(ratio "ours natural --stable -S $budget" "GNU LC_ALL=C sort -V -S $budget")"
echo "- collation over sort -f: $(ratio "ours collation -S $budget" "GNU en_US.UTF-8 sort -f -S $budget")"
echo "- zstd over uncompressed: $(ratio "ours natural -S $budget --compress-program=zstd" "ours natural -S $budget")"

# The default budget within 500000 KiB of address space.
if (ulimit -v 500000 && LC_ALL=C "$tool" -T "$work/tmp" "$names" > "$work/out"); then
  check "default budget under ulimit -v 500000" "$work/out" "$natural_sum"
  echo "- default budget under ulimit -v 500000: finished, $(md5sum < "$work/out" | cut -d' ' -f1)"
else
  echo "CHECK FAILED: default budget under ulimit -v 500000 did not finish"
  failed=1
fi

# The same bytes at every budget.
for size in $sizes; do
  LC_ALL=C "$tool" -S "$size" -T "$work/tmp" "$names" > "$work/out"
  check "-S $size" "$work/out" "$natural_sum"
  echo "- -S $size: $(md5sum < "$work/out" | cut -d' ' -f1)"
done
echo "- unbounded: $natural_sum"
leftover=$(ls -A "$work/tmp" | wc -l)
if [ "$leftover" != 0 ]; then
  echo "CHECK FAILED: $leftover temporary files left"
  failed=1
fi
exit $failed
