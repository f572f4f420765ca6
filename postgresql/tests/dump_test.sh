#!/usr/bin/env bash
# The extension's version records go with a dump: pg_dump writes the rows of
# vesmarin_collation_versions (a configuration table), and a restore into a
# new database brings back the recorded versions, a faked old one included,
# so that the restored database warns of the index as the first one did.
# Run by with_server.sh, which sets PGHOST and the rest.
# Usage: dump_test.sh PG-BINDIR
set -euo pipefail
bindir=$1
sql() { "$bindir/psql" -X -q -v ON_ERROR_STOP=1 -At "$@"; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

sql -d postgres -c "CREATE DATABASE dump_source" -c "CREATE DATABASE dump_target"
sql -d dump_source <<'SQL'
CREATE EXTENSION vesmarin;
CREATE TABLE files (name text);
CREATE INDEX files_swedish ON files (vesmarin_collation_key(name, 'sv_SE'));
SELECT vesmarin_collation_key('a', 'sv_SE') IS NOT NULL;
UPDATE vesmarin_collation_versions SET version = 'ICU 1.0' WHERE locale = 'sv_SE';
SQL
"$bindir/pg_dump" -d dump_source -f "$work/dump.sql"
grep -q '^COPY public.vesmarin_collation_versions ' "$work/dump.sql" ||
  { echo "the dump has no rows of vesmarin_collation_versions" >&2; exit 1; }
sql -d dump_target -f "$work/dump.sql" >/dev/null
stale=$(sql -d dump_target -c "SELECT index || ' ' || recorded_version FROM vesmarin_stale_indexes()")
[ "$stale" = "files_swedish ICU 1.0" ] || { echo "stale after restore: '$stale'" >&2; exit 1; }
warning=$(sql -d dump_target -v VERBOSITY=terse -c "SELECT vesmarin_collation_key('a') IS NOT NULL" 2>&1 >/dev/null)
[ "$warning" = "WARNING:  vesmarin: collation keys made with another ICU version: rebuild files_swedish" ] ||
  { echo "the restored database's first key warned: '$warning'" >&2; exit 1; }
echo "the version records survive pg_dump and a restore"
