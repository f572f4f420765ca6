-- The extension's functions: both orders against orders worked out by hand,
-- the function properties, an index-backed first page, the strict rule.
\pset format unaligned
\pset tuples_only on
CREATE EXTENSION vesmarin;
CREATE TABLE files (id serial PRIMARY KEY, name text NOT NULL);
INSERT INTO files (name) VALUES ('b10'), ('A1.gif'), ('a2'), ('a1.gif'), ('A01.gif'), ('B10'),
  ('A10.gif'), ('A100A.gif'), ('A11.gif'), ('_a'), ('Zeta'), ('Ärger'), ('Arger'), ('A1.10'),
  ('A1.9'), ('x2147483648'), ('x10'), ('');
-- The natural order: prefix, then number by value, then suffix; ties by id.
SELECT string_agg('[' || name || ']', '' ORDER BY vesmarin_key(name), id) FROM files;
-- The root collation, letter case ignored; ties by id.
SELECT string_agg('[' || name || ']', '' ORDER BY vesmarin_collation_key(name), id) FROM files;
-- A locale's collation: Swedish puts å after z, German beside a.
SELECT string_agg(n, ' ' ORDER BY vesmarin_collation_key(n, 'sv_SE')),
       string_agg(n, ' ' ORDER BY vesmarin_collation_key(n, 'de_DE'))
  FROM (VALUES ('z'), ('å'), ('a')) AS v(n);
-- Format 1 bytes: A 00, the digit count, the digits two a byte, the suffix
-- upper-cased.
SELECT vesmarin_key('A10.gif'), vesmarin_key('abc0') = vesmarin_key('ABC000'),
       vesmarin_key(NULL) IS NULL, vesmarin_compare('A2', 'a10');
-- The key functions are immutable, parallel safe and strict; the versions
-- and the version records are not immutable, and what writes or lists them
-- runs in the leader only.
SELECT proname, provolatile, proparallel, proisstrict FROM pg_proc
  WHERE proname LIKE 'vesmarin%' ORDER BY proname, pronargs;
-- An expression index serves ORDER BY key, id LIMIT: the first page.
CREATE INDEX files_natural ON files (vesmarin_key(name), id);
SET enable_seqscan = off;
EXPLAIN (COSTS OFF) SELECT name FROM files ORDER BY vesmarin_key(name), id LIMIT 3;
SELECT '[' || name || ']' FROM files ORDER BY vesmarin_key(name), id LIMIT 3;
RESET enable_seqscan;
-- Numbers above 2147483647 rank by value; vesmarin_number_fits is the
-- strict rule, for a CHECK constraint.
SELECT vesmarin_number_fits('x2147483647'), vesmarin_number_fits('x2147483648'),
       vesmarin_key('x2147483648') > vesmarin_key('x999');
CREATE TABLE strict_files (name text CHECK (vesmarin_number_fits(name)));
INSERT INTO strict_files VALUES ('x2147483647');
INSERT INTO strict_files VALUES ('x2147483648');
SELECT vesmarin_version(), vesmarin_collation_version() LIKE 'ICU %, collator %';
