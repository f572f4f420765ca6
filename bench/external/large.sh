#!/usr/bin/env bash
# vesmarin-sort at sizes far beyond its budget (10^8 names and up) against
# GNU sort with the same -S and -T, natural order only, as whole processes in
# the same run: every command once, under GNU time (time and peak memory).
# Our outputs are checked with -c and against GNU sort's output as sorted
# multisets (both outputs sorted by LC_ALL=C sort and compared by checksum),
# and the temporary folder must be empty afterwards.
#
# Usage: bench/external/large.sh BUILD_DIR NAMES_FILE
# Settings (environment): BUDGET (1G, exact ties and the GNU rows),
# STABLE_BUDGET (100M, --stable and a second LC_ALL=C sort), TMP (a folder
# for the temporary files; the names file's folder by default), PEERS
# ("C V": which GNU sorts to run with BUDGET).
set -euo pipefail

build=${1:?usage: large.sh BUILD_DIR NAMES_FILE}
names=${2:?usage: large.sh BUILD_DIR NAMES_FILE}
budget=${BUDGET:-1G}
stable_budget=${STABLE_BUDGET:-100M}
peers=${PEERS:-C V}
tool=$build/cli/vesmarin-sort
work=$(mktemp -d "${TMP:-$(dirname "$names")}/large.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/tmp"
failed=0

run() {  # label, output file, command...
  local label=$1 out=$2
  shift 2
  /usr/bin/time -f '%e %M' -o "$work/time" "$@" > "$out"
  read -r seconds kib < "$work/time"
  printf '| %s | %.1f | %.0f |\n' "$label" "$seconds" "$((kib / 1024))"
  echo "$seconds" > "$work/seconds.$label"
}
multiset() { LC_ALL=C sort -S 2G -T "$work/tmp" "$1" | md5sum | cut -d' ' -f1; }

echo "$(wc -l < "$names") names ($(du -h "$names" | cut -f1)), $(nproc) cores"
echo
echo "| command | time (s) | peak RSS (MiB) |"
echo "|---|---|---|"
run "ours exact -S $budget" "$work/exact" env LC_ALL=C "$tool" -S "$budget" -T "$work/tmp" "$names"
LC_ALL=C "$tool" -c "$work/exact" || { echo "CHECK FAILED: exact output not sorted"; failed=1; }
run "ours --stable -S $stable_budget" "$work/stable" env LC_ALL=C "$tool" -s -S "$stable_budget" -T "$work/tmp" "$names"
LC_ALL=C "$tool" -c "$work/stable" || { echo "CHECK FAILED: stable output not sorted"; failed=1; }
rm -f "$work/stable"
for peer in $peers; do
  option=; [ "$peer" = V ] && option=-V
  run "GNU LC_ALL=C sort${option:+ $option} -S $budget" "$work/gnu" env LC_ALL=C sort $option -S "$budget" -T "$work/tmp" "$names"
done
run "GNU LC_ALL=C sort -S $stable_budget" "$work/gnu" env LC_ALL=C sort -S "$stable_budget" -T "$work/tmp" "$names"
[ "$(multiset "$work/exact")" = "$(multiset "$work/gnu")" ] ||
  { echo "CHECK FAILED: the output's lines differ from GNU sort's"; failed=1; }
leftover=$(ls -A "$work/tmp" | wc -l)
[ "$leftover" = 0 ] || { echo "CHECK FAILED: $leftover temporary files left"; failed=1; }
ratio() { echo "scale=2; $(cat "$work/seconds.$1") / $(cat "$work/seconds.$2")" | bc; }
echo
echo "- exact over LC_ALL=C sort -S $budget: $(ratio "ours exact -S $budget" "GNU LC_ALL=C sort -S $budget")"
[[ " $peers " == *" V "* ]] &&
  echo "- exact over LC_ALL=C sort -V -S $budget: $(ratio "ours exact -S $budget" "GNU LC_ALL=C sort -V -S $budget")"
echo "- --stable over LC_ALL=C sort -S $stable_budget: $(ratio "ours --stable -S $stable_budget" "GNU LC_ALL=C sort -S $stable_budget")"
exit $failed
