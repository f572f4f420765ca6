-- Vesmarin's orders of file names as bytea sort keys.
\echo Use "CREATE EXTENSION vesmarin" to load this file. \quit

-- The natural order's key, format 1: ORDER BY vesmarin_key(name), id gives
-- vesmarin-sort --stable --any-length's order.
CREATE FUNCTION vesmarin_key(name text) RETURNS bytea
  AS 'MODULE_PATHNAME', 'vesmarin_pg_key'
  LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;

-- The collation order's key (ICU, letter case ignored), for the root
-- collation or a locale; it holds for vesmarin_collation_version() only.
CREATE FUNCTION vesmarin_collation_key(name text) RETURNS bytea
  AS 'MODULE_PATHNAME', 'vesmarin_pg_collation_key'
  LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;
CREATE FUNCTION vesmarin_collation_key(name text, locale text) RETURNS bytea
  AS 'MODULE_PATHNAME', 'vesmarin_pg_collation_key'
  LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;

-- False when the first number is above 2147483647 (the strict rule), for a
-- CHECK constraint; the keys rank such numbers by value.
CREATE FUNCTION vesmarin_number_fits(name text) RETURNS boolean
  AS 'MODULE_PATHNAME', 'vesmarin_pg_number_fits'
  LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;

-- -1, 0 or 1 in the natural order.
CREATE FUNCTION vesmarin_compare(a text, b text) RETURNS integer
  AS 'MODULE_PATHNAME', 'vesmarin_pg_compare'
  LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;

-- What collation keys hold for: record it beside a stored key column or
-- index, and rebuild them when it changes.
CREATE FUNCTION vesmarin_collation_version() RETURNS text
  AS 'MODULE_PATHNAME', 'vesmarin_pg_collation_version'
  LANGUAGE C STABLE STRICT PARALLEL SAFE;
CREATE FUNCTION vesmarin_collation_version(locale text) RETURNS text
  AS 'MODULE_PATHNAME', 'vesmarin_pg_collation_version'
  LANGUAGE C STABLE STRICT PARALLEL SAFE;

CREATE FUNCTION vesmarin_version() RETURNS text
  AS 'MODULE_PATHNAME', 'vesmarin_pg_version'
  LANGUAGE C IMMUTABLE PARALLEL SAFE;
