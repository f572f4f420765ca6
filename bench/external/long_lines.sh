#!/usr/bin/env bash
# vesmarin-sort on lines longer than its memory budget against GNU sort with
# the same -S, as whole processes in the same run: a few short lines and two
# long lines of LENGTH bytes that share all but their last byte (the input
# of the issue that found the budget broken). For each order of ORDERS and
# each -S of SIZES: time and peak memory (GNU time's %e and %M) of ours with
# the exact tie order, with --stable and with -r -u, and of GNU sort; then
# both under `ulimit -v` at three times LENGTH. The natural order is set
# against GNU sort in the C locale, the collation order (--order=collation)
# against GNU sort in en_US.UTF-8, both run in that locale. Every output of
# ours is checked against the run without -S; a mismatch prints "CHECK
# FAILED" and the script exits with 1. Pin it to a few cores (taskset -c) on
# a shared machine.
#
# Usage: bench/external/long_lines.sh BUILD_DIR
# Settings (environment): LENGTH (100000000), SIZES ("16K 1M 64M"),
# ORDERS ("natural collation"), SHAPE ("shared", or "case": the first long
# line starts with "A" in place of "a").
set -euo pipefail

build=${1:?usage: long_lines.sh BUILD_DIR}
length=${LENGTH:-100000000}
sizes=${SIZES:-16K 1M 64M}
orders=${ORDERS:-natural collation}
tool=$build/cli/vesmarin-sort
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/tmp"
input=$work/long.txt
case ${SHAPE:-shared} in
  shared) first="'a' * n" ;;
  # The long lines differ in letter case at their start and share their
  # letters up to the last: the collation order compares their keys a part
  # at a time.
  case) first="'A' + 'a' * (n - 1)" ;;
  *) echo "unknown shape: $SHAPE" >&2; exit 2 ;;
esac
python3 -c "import sys; n = $length; sys.stdout.write('b\n' + $first + '\n' + 'a' * n + 'z\n' + 'a\n')" \
  > "$input"
failed=0

measure() {  # label, expected checksum or "", command...
  local label=$1 expected=$2
  shift 2
  local sum
  sum=$( { /usr/bin/time -f '%e %M' -o "$work/time" "$@" | md5sum | cut -d' ' -f1; } 2> "$work/err" ) ||
    true
  read -r seconds kilobytes < <(tail -1 "$work/time") || true
  local status=ok
  if grep -q 'exited with non-zero status' "$work/time"; then
    status="failed: $(head -c 100 "$work/err")"
  fi
  if [ -n "$expected" ] && [ "$sum" != "$expected" ]; then
    status="CHECK FAILED ($(head -c 200 "$work/err"))"
    failed=1
  fi
  printf '%-44s %8s s %9s KiB  %s\n' "$label" "${seconds:-?}" "${kilobytes:-?}" "$status"
}

sum_of() { env LC_ALL="$locale" "$tool" "${order[@]}" "$@" "$input" | md5sum | cut -d' ' -f1; }
limit=$(( 3 * length / 1024 ))
printf 'lines of %s bytes; ulimit -v %s KiB\n' "$length" "$limit"
for name in $orders; do
  case $name in
    natural) order=(); locale=C ;;
    collation) order=(--order=collation); locale=en_US.UTF-8 ;;
    *) echo "unknown order: $name" >&2; exit 2 ;;
  esac
  ours=(env LC_ALL="$locale" "$tool" "${order[@]}")
  exact=$(sum_of)
  stable=$(sum_of -s)
  reverse_unique=$(sum_of -r -u)
  echo "$name order (LC_ALL=$locale)"
  for size in $sizes; do
    measure "vesmarin-sort -S $size" "$exact" "${ours[@]}" -S "$size" -T "$work/tmp" "$input"
    measure "vesmarin-sort -S $size -s" "$stable" "${ours[@]}" -S "$size" -s -T "$work/tmp" "$input"
    measure "vesmarin-sort -S $size -r -u" "$reverse_unique" \
      "${ours[@]}" -S "$size" -r -u -T "$work/tmp" "$input"
    measure "LC_ALL=$locale sort -S $size" "" \
      env LC_ALL="$locale" sort -S "$size" -T "$work/tmp" "$input"
    measure "ulimit -v: vesmarin-sort -S $size" "$exact" \
      bash -c "ulimit -v $limit; exec \"\$@\"" sh "${ours[@]}" -S "$size" -T "$work/tmp" "$input"
    measure "ulimit -v: LC_ALL=$locale sort -S $size" "" \
      bash -c "ulimit -v $limit; LC_ALL=$locale exec sort \"\$@\"" sh -S "$size" -T "$work/tmp" \
      "$input"
  done
done
if [ -n "$(ls -A "$work/tmp")" ]; then
  echo "CHECK FAILED: temporary files left"
  failed=1
fi
exit $failed
