-- The collation versions of the keys: recorded by the update from 1.0 (the
-- locales existing indexes key with), by CREATE EXTENSION (the root) and on
-- a locale's first key, by a user without rights on the table too; a
-- WARNING on a connection's first key naming the indexes whose recorded
-- version is not the running one, faked here (the machine has one ICU);
-- vesmarin_stale_indexes(); the refresh after REINDEX.
\pset format unaligned
\pset tuples_only on
\set VERBOSITY terse
CREATE DATABASE vesmarin_versions;
\c vesmarin_versions
\set VERBOSITY terse
CREATE EXTENSION vesmarin VERSION '1.0';
CREATE TABLE files (id serial PRIMARY KEY, name text NOT NULL);
INSERT INTO files (name) VALUES ('z'), ('å'), ('a');
CREATE INDEX files_swedish ON files (vesmarin_collation_key(name, 'sv_SE'));
CREATE INDEX files_root ON files (id) WHERE vesmarin_collation_key(name) > '\x00';
CREATE INDEX files_natural ON files (vesmarin_key(name));
ALTER EXTENSION vesmarin UPDATE;
SELECT extversion FROM pg_extension WHERE extname = 'vesmarin';
SELECT locale, version = vesmarin_collation_version(locale) FROM vesmarin_collation_versions
  ORDER BY locale;
-- A configuration table, dumped with the database.
SELECT extconfig::regclass[] FROM pg_extension WHERE extname = 'vesmarin';
SELECT vesmarin_index_locales('files_swedish'::regclass), vesmarin_index_locales('files_root'::regclass),
       vesmarin_index_locales('files_natural'::regclass) IS NULL;
SELECT count(*) FROM vesmarin_stale_indexes();
-- A locale first keyed with is recorded, also when a user without rights on
-- the table keys with it.
SELECT vesmarin_collation_key('a', 'de_DE') IS NOT NULL;
CREATE ROLE regress_vesmarin_reader;
SET ROLE regress_vesmarin_reader;
SELECT vesmarin_collation_key('a', 'fr_FR') IS NOT NULL;
INSERT INTO vesmarin_collation_versions (locale, version) VALUES ('fr', 'ICU 0');
RESET ROLE;
SELECT locale FROM vesmarin_collation_versions ORDER BY locale;
-- A locale without a collation is an error, as in vesmarin-sort.
SELECT vesmarin_collation_key('a', 'sv_SW');
SELECT vesmarin_collation_version('../../etc');
SELECT vesmarin_collation_key('a', 'root') = vesmarin_collation_key('a'),
       vesmarin_collation_key('a', 'und') = vesmarin_collation_key('a');
-- Keys made with another version: the next connection's first key warns,
-- once, naming the index.
UPDATE vesmarin_collation_versions SET version = 'ICU 1.0, collator 1.0' WHERE locale = 'sv_SE';
\c vesmarin_versions
\set VERBOSITY terse
SELECT vesmarin_collation_key('a', 'de_DE') IS NOT NULL;
SELECT vesmarin_collation_key('b', 'sv_SE') IS NOT NULL;
SELECT index, locale, recorded_version, running_version = vesmarin_collation_version(locale)
  FROM vesmarin_stale_indexes();
REINDEX INDEX files_swedish;
SELECT vesmarin_refresh_collation_version('sv_SE') = vesmarin_collation_version('sv_SE');
\c vesmarin_versions
\set VERBOSITY terse
SELECT vesmarin_collation_key('a') IS NOT NULL;
SELECT count(*) FROM vesmarin_stale_indexes();
-- A locale not a constant in the index: every recorded locale counts.
CREATE INDEX files_any ON files (vesmarin_collation_key(name, CASE WHEN id > 0 THEN 'sv' END));
UPDATE vesmarin_collation_versions SET version = 'ICU 1.0' WHERE locale = 'de_DE';
SELECT index, locale FROM vesmarin_stale_indexes();
-- A new install records the root collation.
DROP EXTENSION vesmarin CASCADE;
CREATE EXTENSION vesmarin;
SELECT extversion FROM pg_extension WHERE extname = 'vesmarin';
SELECT locale, version = vesmarin_collation_version(locale) FROM vesmarin_collation_versions;
\c contrib_regression
DROP DATABASE vesmarin_versions;
DROP ROLE regress_vesmarin_reader;
