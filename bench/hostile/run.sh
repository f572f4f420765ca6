#!/usr/bin/env bash
# Runs every hostile-input case of hostile_input in its own process under
# /usr/bin/time and prints each case's steps, wall time and peak memory; then
# runs vesmarin-sort, when built, on the same inputs in both orders.
# Usage: bench/hostile/run.sh [BUILD_DIR]   (default build/default)
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/packages.sh
ensure_packages time

build=${1:-build/default}
program="$build/bench/hostile_input"
if [ ! -x "$program" ]; then
  echo "$program is missing: build the default preset first (cmake --build --preset default)" >&2
  exit 1
fi

run_case() {
  echo "== $*"
  local report
  report=$(mktemp)
  LC_ALL=en_US.UTF-8 /usr/bin/time -f '%e s wall, %M KB peak resident' -o "$report" "$program" "$@"
  sed 's/^/   /' "$report"
  rm -f "$report"
}

run_case names 1000000
run_case long-name 10485760
run_case digits 1000000
run_case blank-lines 100000
run_case every-byte 100000
run_case nul 10485760
for size in 2000 4000 8000 16000 32000; do
  run_case adversary "$size"
done

tool="$build/cli/vesmarin-sort"
[ -x "$tool" ] || exit 0
input=$(mktemp)
trap 'rm -f "$input"' EXIT
for hostile in "names 1000000" "long-name 10485760" "digits 1000000" "blank-lines 100000" \
    "every-byte 100000" "adversary 32000"; do
  # shellcheck disable=SC2086 # the case and its size are two words
  "$program" --print $hostile >"$input"
  for order in natural collation; do
    report=$(mktemp)
    status=0
    LC_ALL=en_US.UTF-8 /usr/bin/time -f '%e s wall, %M KB peak resident' -o "$report" \
      "$tool" --order="$order" "$input" >/dev/null 2>&1 || status=$?
    echo "== vesmarin-sort --order=$order on $hostile: $(tail -n 1 "$report"), exit $status"
    rm -f "$report"
  done
done
