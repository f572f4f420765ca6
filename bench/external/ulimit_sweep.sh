#!/usr/bin/env bash
# vesmarin-sort with its default budget under address-space limits
# (ulimit -v) against GNU sort under the same limits, as whole processes in
# the same run: both orders (the natural order against GNU sort in the C
# locale, the collation order against GNU sort in LOCALE), each with --stable
# (GNU's -s) and without it (the exact order of equal names). At each limit
# every command runs once, pinned to CPUS; the tool's output must be the
# bytes it writes without a limit. Prints a table; exits with status 1 where
# GNU sort finished and the tool did not, or wrote other bytes.
#
# Usage: bench/external/ulimit_sweep.sh BUILD_DIR NAMES_FILE
#   NAMES_FILE: e.g. BUILD_DIR/bench/generate_names 4600000 1 > names.txt
# Settings (environment): LIMITS_MB ("60 70 80 90 100 120 150 200 300 500
#   1000"), CPUS (0-3), LOCALE (en_US.UTF-8), MODES ("stable exact"),
#   ORDERS ("natural collation").
set -euo pipefail
if [[ ${1:-} == -h || ${1:-} == --help || $# -lt 2 ]]; then
  sed -n '2,/^set -euo/{/^set -euo/d;s/^# \{0,1\}//;p}' "$0"
  [ $# -ge 2 ] && exit 0 || exit 2
fi
build=$1
names=$2
limits=${LIMITS_MB:-"60 70 80 90 100 120 150 200 300 500 1000"}
cpus=${CPUS:-0-3}
locale=${LOCALE:-en_US.UTF-8}
modes=${MODES:-"stable exact"}
orders=${ORDERS:-"natural collation"}
tool=$build/cli/vesmarin-sort
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TMPDIR=$work
failed=0

# Runs "$@" under a limit of $1 MB; sets status, seconds, peak (KB) and the
# first line of its messages.
limited() {
  local limit=$1
  shift
  status=0
  /usr/bin/time -f '%e %M' -o "$work/time" bash -c \
    'ulimit -v "$1"; shift; exec taskset -c "$0" "$@"' "$cpus" $((limit * 1024)) "$@" \
    >"$work/out" 2>"$work/err" || status=$?
  read -r seconds peak < <(tail -n 1 "$work/time")
  message=$(grep -v '^Command exited' "$work/err" | head -n 1 || true)
}

tool_options() {  # order, mode
  local options=(--order="$1")
  [ "$1" = natural ] && options+=(--any-length)
  [ "$2" = stable ] && options+=(--stable)
  echo "${options[@]}"
}

echo "| limit | order | mode | GNU sort | vesmarin-sort | time ratio | same bytes |"
echo "|---|---|---|---|---|---|---|"
for order in $orders; do
  for mode in $modes; do
    # The tool's bytes without a limit.
    # shellcheck disable=SC2046
    LC_ALL=$locale taskset -c "$cpus" "$tool" $(tool_options "$order" "$mode") "$names" \
      | md5sum >"$work/expected.$order.$mode"
  done
done
for limit in $limits; do
  for order in $orders; do
    for mode in $modes; do
      peer_locale=C
      [ "$order" = collation ] && peer_locale=$locale
      gnu_options=()
      [ "$mode" = stable ] && gnu_options+=(-s)
      LC_ALL=$peer_locale limited "$limit" sort "${gnu_options[@]}" "$names"
      gnu_status=$status gnu_seconds=$seconds
      gnu="exit $status"
      [ "$status" -eq 0 ] && gnu="$seconds s, $((peak / 1024)) MB"
      # shellcheck disable=SC2046
      LC_ALL=$locale limited "$limit" "$tool" $(tool_options "$order" "$mode") "$names"
      same=-
      if [ "$status" -eq 0 ]; then
        ours="$seconds s, $((peak / 1024)) MB"
        same=no
        if [ "$(md5sum <"$work/out")" = "$(cat "$work/expected.$order.$mode")" ]; then same=yes; fi
      else
        ours="exit $status: $message"
      fi
      ratio=-
      if [ "$gnu_status" -eq 0 ] && [ "$status" -eq 0 ]; then
        ratio=$(awk -v a="$seconds" -v b="$gnu_seconds" 'BEGIN { printf "%.2f", a / b }')
      fi
      if [ "$gnu_status" -eq 0 ] && [ "$same" != yes ]; then failed=1; fi
      echo "| $limit MB | $order | $mode | $gnu | $ours | $ratio | $same |"
    done
  done
done
exit $failed
