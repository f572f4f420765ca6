#!/usr/bin/env bash
# PostgreSQL 15: 10^6 realistic names sorted by the extension's key against
# COLLATE "C" (work_mem 1GB, the queries taking turns, the median of each),
# and the first page of 50 names through an expression index. Runs on a
# server of its own (postgresql/tests/with_server.sh). Each sort query skips
# all rows but the last (OFFSET), so that it sorts the whole table and sends
# one row; EXPLAIN (ANALYZE, TIMING OFF) gives the server's execution time.
# Usage: bench/embedding/postgresql_order.sh BUILD-DIR [COUNT] [ROUNDS]
set -euo pipefail
build=$(cd "$1" && pwd) count=${2:-1000000} rounds=${3:-5}
here=$(cd "$(dirname "$0")" && pwd)
names=$(mktemp)
trap 'rm -f "$names"' EXIT
"$build/bench/generate_names" "$count" | sed 's/\\/\\\\/g' >"$names"
chmod 644 "$names"

measure() {
  psql -X -q -v ON_ERROR_STOP=1 -c "CREATE EXTENSION vesmarin" \
    -c "CREATE TABLE files (id serial PRIMARY KEY, name text NOT NULL)" \
    -c "\\copy files (name) FROM '$names'" -c "VACUUM ANALYZE files"
  local offset=$((count - 1)) round label
  declare -A times
  for round in $(seq "$rounds"); do
    for label in C key; do
      local order='name COLLATE "C", id'
      [ "$label" = key ] && order='vesmarin_key(name), id'
      times[$label]+="$(psql -X -q -A -t -c "SET work_mem = '1GB'; SET max_parallel_workers_per_gather = 0" \
        -c "EXPLAIN (ANALYZE, TIMING OFF) SELECT name FROM files ORDER BY $order OFFSET $offset" |
        sed -n 's/^Execution Time: \([0-9.]*\) ms$/\1/p') "
    done
  done
  psql -X -q -c "CREATE INDEX files_natural ON files (vesmarin_key(name), id)" -c "VACUUM ANALYZE files"
  local page
  # 21 pages in one session, as an application's connection asks for them;
  # the first, which fills the session's caches, is left out.
  local explain=(-c "EXPLAIN (ANALYZE, TIMING OFF) SELECT name FROM files ORDER BY vesmarin_key(name), id LIMIT 50")
  page=$(psql -X -q -A -t "${explain[@]}" "${explain[@]}" "${explain[@]}" "${explain[@]}" "${explain[@]}" \
    "${explain[@]}" "${explain[@]}" "${explain[@]}" "${explain[@]}" "${explain[@]}" "${explain[@]}" \
    "${explain[@]}" "${explain[@]}" "${explain[@]}" "${explain[@]}" "${explain[@]}" "${explain[@]}" \
    "${explain[@]}" "${explain[@]}" "${explain[@]}" "${explain[@]}" |
    sed -n 's/^Execution Time: \([0-9.]*\) ms$/\1/p' | tail -n +2 |
    sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }')
  psql -X -q -A -t -c "EXPLAIN SELECT name FROM files ORDER BY vesmarin_key(name), id LIMIT 50" |
    grep -q 'Index Scan using files_natural' || { echo "the first page uses no index" >&2; exit 1; }
  median() { tr ' ' '\n' | grep . | sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
  local c key
  c=$(median <<<"${times[C]}") key=$(median <<<"${times[key]}")
  echo "PostgreSQL $(psql -X -A -t -c 'SHOW server_version'), $count names, median of $rounds rounds:"
  echo "  ORDER BY name COLLATE \"C\", id     $c ms"
  echo "  ORDER BY vesmarin_key(name), id   $key ms  ($(awk -v a="$key" -v b="$c" 'BEGIN { printf "%.2f", a / b }')x COLLATE \"C\")"
  echo "  first page of 50 by the index     $page ms (median of 20 in one session)"
}
export -f measure
export names count rounds
bash "$here/../../postgresql/tests/with_server.sh" "$build/postgresql/extension" \
  "$build/ordering/c_api" bash -c measure
