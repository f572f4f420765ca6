#!/usr/bin/env bash
# The SQLite extension in the real sqlite3 shell: both collations and the key
# functions give vesmarin-sort --stable's order with rowid as the last key,
# through an index too; names with NUL bytes, invalid UTF-8 and numbers above
# 2147483647 neither crash nor fail a query.
# Usage: sqlite_shell_test.sh SQLITE3 EXTENSION VESMARIN-SORT
set -euo pipefail
sqlite3=$1 extension=${2%.so} tool=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() {
  echo "FAIL: $*" >&2
  failed=1
}
# Runs SQL on the test database with the extension loaded.
sql() { "$sqlite3" -batch "$work/names.db" ".load $extension" "$@"; }
hex_lines() { while IFS= read -r line; do printf '%s' "$line" | od -An -v -tx1 | tr -d ' \n' | tr a-f A-F; echo; done; }

printf '%s\n' b10 A1.gif a2 a1.gif A01.gif B10 'IMG 0001.JPG' img_2.jpg IMG10.JPG _a a Ärger \
  Arger Zeta zeta A1.10 A1.9 x0 x 'x 00' 0 00 abc0 ABC ABC000 abc0x Å å1 Résumé resume \
  a1b2c3 A1B2C3 a9 a10 A010 a0010.gif x99999999999 x2147483648 X2147483647 \
  y123456789012345678901234567890 "it's" >"$work/names"
{
  echo "CREATE TABLE files(name TEXT);"
  hex_lines <"$work/names" | sed "s/.*/INSERT INTO files VALUES (CAST(X'&' AS TEXT));/"
} >"$work/fill.sql"
"$sqlite3" -batch "$work/names.db" <"$work/fill.sql"

# expect_tool_order LABEL SQL TOOL-OPTIONS...: the names SQL selects, as
# hex, against vesmarin-sort --stable with the options. $prelude runs first,
# its output left out.
prelude="SELECT 1"
expect_tool_order() {
  local label=$1 query=$2
  shift 2
  sql ".output /dev/null" "$prelude" ".output stdout" "$query" >"$work/got"
  LC_ALL=C.UTF-8 "$tool" --stable "$@" "$work/names" | hex_lines >"$work/want"
  if cmp -s "$work/got" "$work/want"; then
    echo "ok: $label"
  else
    diff "$work/want" "$work/got" >&2 || true
    fail "$label: not the order of vesmarin-sort --stable $*"
  fi
}

expect_tool_order "COLLATE vesmarin_natural" \
  "SELECT hex(name) FROM files ORDER BY name COLLATE vesmarin_natural, rowid" --any-length
expect_tool_order "ORDER BY vesmarin_key" \
  "SELECT hex(name) FROM files ORDER BY vesmarin_key(name), rowid" --any-length
expect_tool_order "COLLATE vesmarin_root" \
  "SELECT hex(name) FROM files ORDER BY name COLLATE vesmarin_root, rowid" --order=collation \
  --locale=root
expect_tool_order "ORDER BY vesmarin_collation_key with a locale" \
  "SELECT hex(name) FROM files ORDER BY vesmarin_collation_key(name, 'sv_SE'), rowid" \
  --order=collation --locale=sv
prelude="SELECT vesmarin_load_collation('de_DE', 'german')"
expect_tool_order "vesmarin_load_collation" \
  "SELECT hex(name) FROM files ORDER BY name COLLATE german, rowid" --order=collation --locale=de
prelude="SELECT 1"

# Indexes: on the collation and on the key expression, used by the query
# planner, giving the same order; the database stays sound.
sql "CREATE INDEX by_natural ON files(name COLLATE vesmarin_natural);
     CREATE INDEX by_key ON files(vesmarin_key(name));"
plan=$(sql "EXPLAIN QUERY PLAN SELECT name FROM files ORDER BY name COLLATE vesmarin_natural LIMIT 5;
            EXPLAIN QUERY PLAN SELECT name FROM files ORDER BY vesmarin_key(name) LIMIT 5;")
grep -q 'USING COVERING INDEX by_natural' <<<"$plan" || fail "ORDER BY COLLATE uses no index: $plan"
grep -q 'USING INDEX by_key' <<<"$plan" || fail "ORDER BY vesmarin_key uses no index: $plan"
expect_tool_order "through the index on the collation" \
  "SELECT hex(name) FROM files INDEXED BY by_natural ORDER BY name COLLATE vesmarin_natural, rowid" \
  --any-length
[ "$(sql 'PRAGMA integrity_check')" = ok ] || fail "integrity_check after the indexes"

# NUL bytes and invalid UTF-8 inside TEXT, pinned by hand from format 1:
# a < a NUL b < a 01 < a FF, the bytes escaped in the keys.
got=$(sql "SELECT hex(vesmarin_key(v)) FROM (SELECT CAST(X'61FF' AS TEXT) v UNION ALL
             SELECT CAST(X'610062' AS TEXT) UNION ALL SELECT CAST(X'6101' AS TEXT) UNION ALL
             SELECT 'a') ORDER BY v COLLATE vesmarin_natural" | tr '\n' ' ')
[ "$got" = "410000 410101420000 4101020000 41FEFF0000 " ] || fail "keys of NUL, 01 and FF: $got"
got=$(sql "SELECT CAST(X'61FF' AS TEXT) = CAST(X'61EFBFBD' AS TEXT) COLLATE vesmarin_root,
                  vesmarin_collation_key(CAST(X'61FF' AS TEXT)) = vesmarin_collation_key('a' || char(65533)),
                  vesmarin_key(NULL) IS NULL")
[ "$got" = "1|1|1" ] || fail "invalid UTF-8 in the collation, or NULL: $got"

# Numbers above 2147483647 rank by value and fail no query; the strict rule is
# vesmarin_number_fits, which a CHECK constraint can hold to.
got=$(sql "SELECT vesmarin_number_fits('x2147483647'), vesmarin_number_fits('x2147483648'),
                  'x2147483648' > 'x10' COLLATE vesmarin_natural")
[ "$got" = "1|0|1" ] || fail "vesmarin_number_fits and large numbers: $got"
sql "CREATE TABLE strict(name TEXT CHECK (vesmarin_number_fits(name)));
     INSERT INTO strict VALUES ('x2147483647');"
if sql "INSERT INTO strict VALUES ('x2147483648');" 2>"$work/err"; then
  fail "the CHECK constraint let x2147483648 in"
fi
grep -q 'CHECK constraint failed' "$work/err" || fail "no CHECK message: $(cat "$work/err")"

got=$(sql "SELECT vesmarin_version(), vesmarin_collation_version() LIKE 'ICU %, collator %'")
[ "$got" = "vesmarin 1.2.0, key format 1|1" ] || fail "versions: $got"
[ "$failed" -eq 0 ] && echo "sqlite3 shell: all checks passed"
exit "$failed"
