#!/usr/bin/env bash
# vesmarin-sort -o FILE FILE (the file sorted in place) against the same sort
# written to standard output redirected into a new file, as whole processes in
# the same run, on realistic generated names. Both commands first copy the
# unsorted names into their file, so both sort the same input; a time is the
# median of RUNS rounds, the two commands taking turns. Both outputs are
# checked to be the same bytes, and the in-place file is checked to be the
# same inode as before (a rewrite, not a new file) when it has a second link.
#
# Usage: bench/output/in_place.sh BUILD_DIR [COUNT]
# Settings (environment): RUNS (5), LINKED (0; 1 gives the file a second hard
# link, so that -o rewrites it in place instead of replacing it).
set -euo pipefail

build=${1:?usage: in_place.sh BUILD_DIR [COUNT]}
count=${2:-10000000}
runs=${RUNS:-5}
linked=${LINKED:-0}
tool=$build/cli/vesmarin-sort
work=$(mktemp -d "${TMPDIR:-/tmp}/in-place.XXXXXX")
trap 'rm -rf "$work"' EXIT
"$build/bench/generate_names" --shape=realistic "$count" 1 > "$work/names.txt"
touch "$work/f.txt"
[ "$linked" = 1 ] && ln "$work/f.txt" "$work/link.txt"

in_place="cp '$work/names.txt' '$work/f.txt' && LC_ALL=C '$tool' -o '$work/f.txt' '$work/f.txt'"
to_stdout="cp '$work/names.txt' '$work/g.txt' && LC_ALL=C '$tool' '$work/g.txt' > '$work/out.txt'"

inode=$(stat -c %i "$work/f.txt")
a=() b=()
for ((round = 0; round < runs; round++)); do
  start=$EPOCHREALTIME; sh -c "$in_place"; a+=("$(echo "$EPOCHREALTIME - $start" | bc)")
  start=$EPOCHREALTIME; sh -c "$to_stdout"; b+=("$(echo "$EPOCHREALTIME - $start" | bc)")
done
failed=0
if ! cmp -s "$work/f.txt" "$work/out.txt"; then
  echo "CHECK FAILED: -o f f and standard output differ"
  failed=1
fi
if [ "$linked" = 1 ] && [ "$(stat -c %i "$work/f.txt")" != "$inode" ]; then
  echo "CHECK FAILED: the linked file was replaced, not rewritten"
  failed=1
fi
median() { printf '%s\n' "$@" | sort -g | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
ma=$(median "${a[@]}") mb=$(median "${b[@]}")
echo "$count names, $(nproc) cores, linked=$linked, median of $runs (each with its copy of the input)"
printf -- '- -o f f: %.3f s\n- standard output into a new file: %.3f s\n- ratio: %.2f\n' \
  "$ma" "$mb" "$(echo "$ma / $mb" | bc -l)"
exit $failed
