#!/usr/bin/env bash
# Runs vesmarin-sort under address-space limits (ulimit -v) from 100 MB to
# 2 GB, RUNS times at each limit in both orders, on realistic names, and
# checks that every run at a limit ends the same way: the same output bytes,
# or the same one-line message and exit status. Prints a table of the
# outcomes; exits with status 1 when some limit gave two outcomes.
#
# Usage: bench/peers/memory_limits.sh BUILD_DIR [NAMES]
#   BUILD_DIR holds cli/vesmarin-sort and bench/generate_names (a build of the
#   default preset); NAMES is how many names (default 1000000).
# Settings (environment): LIMITS_MB ("100 200 300 400 500 700 1000 1500
#   2000"), RUNS (5), ORDERS ("natural collation"), SEED (1).
set -euo pipefail
if [[ ${1:-} == -h || ${1:-} == --help || $# -lt 1 ]]; then
  sed -n '2,/^set -euo/{/^set -euo/d;s/^# \{0,1\}//;p}' "$0"
  [ $# -ge 1 ] && exit 0 || exit 2
fi
BUILD_DIR=$1
NAMES=${2:-1000000}
LIMITS_MB=${LIMITS_MB:-"100 200 300 400 500 700 1000 1500 2000"}
RUNS=${RUNS:-5}
ORDERS=${ORDERS:-"natural collation"}
SEED=${SEED:-1}
TOOL=$BUILD_DIR/cli/vesmarin-sort
DATA=$(mktemp -d)
trap 'rm -rf "$DATA"' EXIT

"$BUILD_DIR/bench/generate_names" "$NAMES" "$SEED" >"$DATA/names.txt"
export LC_ALL=en_US.UTF-8

# One run's outcome: "output MD5" or "exit N: first line of the message".
outcome() {
  local status=0
  (ulimit -v $(($1 * 1024)) && exec "$TOOL" --order="$2" "$DATA/names.txt") \
    >"$DATA/out" 2>"$DATA/err" || status=$?
  if [ "$status" -eq 0 ]; then
    echo "output $(md5sum <"$DATA/out" | cut -c1-12)"
  else
    echo "exit $status: $(head -n 1 "$DATA/err")"
  fi
}

mixed=0
echo "| limit | order | outcome of $RUNS runs ($NAMES names) | same every run |"
echo "|---|---|---|---|"
for limit in $LIMITS_MB; do
  for order in $ORDERS; do
    : >"$DATA/outcomes"
    for ((run = 1; run <= RUNS; run++)); do outcome "$limit" "$order" >>"$DATA/outcomes"; done
    kinds=$(sort -u "$DATA/outcomes" | wc -l)
    same=yes
    if [ "$kinds" -ne 1 ]; then same=no; mixed=1; fi
    summary=$(sort "$DATA/outcomes" | uniq -c | awk '{ $1 = $1 " ×"; print }' | paste -sd '\t' | sed 's/\t/, and /g')
    echo "| $limit MB | $order | $summary | $same |"
  done
done
exit $mixed
