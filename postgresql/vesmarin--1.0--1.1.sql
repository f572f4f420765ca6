-- Vesmarin 1.1: the ICU version each locale's collation keys are made with,
-- recorded, and the indexes whose keys another version made.
\echo Use "ALTER EXTENSION vesmarin UPDATE TO '1.1'" to load this file. \quit

-- One row for each locale keyed with ('' for the root collation, the
-- one-argument vesmarin_collation_key): the collation version its keys were
-- made with. Rows are added on CREATE EXTENSION (the root collation), on this
-- update (the locales existing indexes key with) and when a connection first
-- keys with a locale; vesmarin_refresh_collation_version replaces them. A
-- configuration table: pg_dump dumps its rows with the database.
CREATE TABLE vesmarin_collation_versions (
  locale text NOT NULL,
  version text NOT NULL,
  recorded timestamptz NOT NULL DEFAULT now()
);
SELECT pg_catalog.pg_extension_config_dump('vesmarin_collation_versions', '');
GRANT SELECT ON vesmarin_collation_versions TO PUBLIC;

-- The locales an index's expressions and predicate make collation keys with
-- ('' for the root collation, NULL for a locale that is not a constant); NULL
-- for an index that makes none.
CREATE FUNCTION vesmarin_index_locales(index oid) RETURNS text[]
  AS 'MODULE_PATHNAME', 'vesmarin_pg_index_locales'
  LANGUAGE C STABLE STRICT PARALLEL SAFE;

-- Records the running version of a locale unless one is recorded. It works
-- the version out itself, so any user may call it (each connection's first
-- key with a locale does) without being able to record another.
CREATE FUNCTION vesmarin_record_collation_version(locale text) RETURNS void
  AS 'MODULE_PATHNAME', 'vesmarin_pg_record_collation_version'
  LANGUAGE C VOLATILE STRICT SECURITY DEFINER;

-- The indexes whose collation keys of a locale were made with a version
-- other than the running one (running_version NULL: the locale has no
-- collation now): REINDEX them, then call vesmarin_refresh_collation_version.
CREATE FUNCTION vesmarin_stale_indexes()
  RETURNS TABLE (index regclass, locale text, recorded_version text, running_version text)
  AS 'MODULE_PATHNAME', 'vesmarin_pg_stale_indexes'
  LANGUAGE C STABLE STRICT;

-- Records the running version of a locale in place of what was recorded,
-- once its indexes are rebuilt; returns it.
CREATE FUNCTION vesmarin_refresh_collation_version(locale text) RETURNS text
  LANGUAGE sql VOLATILE STRICT AS $$
    DELETE FROM vesmarin_collation_versions AS v WHERE v.locale = $1;
    INSERT INTO vesmarin_collation_versions (locale, version)
      VALUES ($1, vesmarin_collation_version($1)) RETURNING version;
  $$;

-- The root collation, and every locale an existing index keys with; a locale
-- without a collation now is left out (its index is an error to rebuild).
SELECT vesmarin_record_collation_version('');
DO $$
DECLARE
  wanted text;
BEGIN
  FOR wanted IN SELECT DISTINCT l.locale FROM pg_catalog.pg_index i,
      pg_catalog.unnest(vesmarin_index_locales(i.indexrelid)) AS l(locale)
      WHERE l.locale IS NOT NULL AND (i.indexprs IS NOT NULL OR i.indpred IS NOT NULL) LOOP
    BEGIN
      PERFORM vesmarin_record_collation_version(wanted);
    EXCEPTION WHEN invalid_parameter_value THEN
      RAISE WARNING 'vesmarin: index keys of locale % cannot be checked: %', wanted, SQLERRM;
    END;
  END LOOP;
END
$$;
