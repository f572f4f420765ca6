/* PostgreSQL extension: Vesmarin's orders as sort-key functions returning
 * bytea, for ORDER BY and expression indexes:
 *
 *   CREATE INDEX files_natural ON files (vesmarin_key(name));
 *   SELECT name FROM files ORDER BY vesmarin_key(name), id LIMIT 50;
 *
 * bytea compares byte by byte, a shorter value first on a common start, so
 * that the keys rank as the names. The natural order's keys (format 1) are the
 * same in every release; a collation key holds for the ICU version that
 * vesmarin_collation_version() names; the extension records that version for
 * each locale it keys with and warns of the indexes another version keyed
 * (collation_versions.c). Every call works on its own arguments and the
 * backend's own orders: the functions are IMMUTABLE, STRICT and PARALLEL
 * SAFE. The one-argument vesmarin_collation_key is the root collation
 * whatever the database's locale. */
#include "postgres.h"

#include "fmgr.h"
#include "mb/pg_wchar.h"
#include "utils/builtins.h"
#include "utils/memutils.h"

#include <string.h>
#include <vesmarin/vesmarin.h>

#include "collation_versions.h"

PG_MODULE_MAGIC;

PG_FUNCTION_INFO_V1(vesmarin_pg_key);
PG_FUNCTION_INFO_V1(vesmarin_pg_collation_key);
PG_FUNCTION_INFO_V1(vesmarin_pg_number_fits);
PG_FUNCTION_INFO_V1(vesmarin_pg_compare);
PG_FUNCTION_INFO_V1(vesmarin_pg_collation_version);
PG_FUNCTION_INFO_V1(vesmarin_pg_version);

/* The backend's orders, opened on first use and kept: a backend runs one
 * query step at a time, so one object each serves it. The collation order is
 * that of the locale last asked for; collation_noted tells whether a key of
 * it has told the version records (collation_versions.c) of its use. */
static vesmarin_order* natural_order;
static vesmarin_order* strict_order;
static vesmarin_order* collation_order;
static char* collation_locale; /* in TopMemoryContext */
static bool collation_noted;

static void fail(const vesmarin_error* error) {
  ereport(ERROR,
          (errcode(error->code == VESMARIN_ERROR_NO_MEMORY ? ERRCODE_OUT_OF_MEMORY
                   : error->code == VESMARIN_ERROR_NUMBER  ? ERRCODE_NUMERIC_VALUE_OUT_OF_RANGE
                                                           : ERRCODE_INTERNAL_ERROR),
           errmsg("vesmarin: %s", error->message)));
}

static vesmarin_order* natural(unsigned flags) {
  vesmarin_order** kept = flags != 0 ? &strict_order : &natural_order;
  if (*kept == NULL) {
    vesmarin_error error;
    *kept = vesmarin_natural_order(flags, &error);
    if (*kept == NULL) fail(&error);
  }
  return *kept;
}

/* The collation of `locale` (NULL: the root collation). A locale without a
 * collation is an error, the one vesmarin-sort gives for it. */
static vesmarin_order* collation(const text* locale) {
  const char* name = locale != NULL ? VARDATA_ANY(locale) : "";
  const size_t length = locale != NULL ? VARSIZE_ANY_EXHDR(locale) : 0;
  char* wanted;
  vesmarin_error error;
  vesmarin_order* order;
  if (collation_order != NULL && strlen(collation_locale) == length &&
      memcmp(collation_locale, name, length) == 0) {
    return collation_order;
  }
  wanted = MemoryContextAlloc(TopMemoryContext, length + 1);
  memcpy(wanted, name, length);
  wanted[length] = '\0';
  order = vesmarin_collation_order(wanted, 0, &error);
  if (order == NULL) {
    pfree(wanted);
    if (error.code != VESMARIN_ERROR_COLLATION) fail(&error);
    ereport(ERROR,
            (errcode(ERRCODE_INVALID_PARAMETER_VALUE), errmsg("vesmarin: %s", error.message)));
  }
  vesmarin_order_free(collation_order);
  if (collation_locale != NULL) pfree(collation_locale);
  collation_order = order;
  collation_locale = wanted;
  collation_noted = false;
  return order;
}

/* The key of `length` bytes at `name` with `order`, as bytea. */
static bytea* key_of(const vesmarin_order* order, const char* name, size_t length) {
  size_t room = 2 * length + 16;
  bytea* key = palloc(VARHDRSZ + room);
  size_t key_length = 0;
  vesmarin_error error;
  if (vesmarin_key(order, name, length, (unsigned char*)VARDATA(key), room, &key_length, &error) !=
      VESMARIN_OK) {
    fail(&error);
  }
  if (key_length > room) {
    room = key_length;
    key = repalloc(key, VARHDRSZ + room);
    if (vesmarin_key(order, name, length, (unsigned char*)VARDATA(key), room, &key_length,
                     &error) != VESMARIN_OK) {
      fail(&error);
    }
  }
  SET_VARSIZE(key, VARHDRSZ + key_length);
  return key;
}

/* vesmarin_key(name text) bytea: the natural order's key, format 1. */
Datum vesmarin_pg_key(PG_FUNCTION_ARGS) {
  const text* name = PG_GETARG_TEXT_PP(0);
  PG_RETURN_BYTEA_P(key_of(natural(0), VARDATA_ANY(name), VARSIZE_ANY_EXHDR(name)));
}

/* vesmarin_collation_key(name text[, locale text]) bytea: the collation's key,
 * letter case ignored; the name is read in UTF-8 whatever the database's
 * encoding. */
Datum vesmarin_pg_collation_key(PG_FUNCTION_ARGS) {
  const text* name = PG_GETARG_TEXT_PP(0);
  const vesmarin_order* order = collation(PG_NARGS() > 1 ? PG_GETARG_TEXT_PP(1) : NULL);
  const int length = (int)VARSIZE_ANY_EXHDR(name);
  const char* utf8 = pg_server_to_any(VARDATA_ANY(name), length, PG_UTF8);
  const size_t utf8_length = utf8 == VARDATA_ANY(name) ? (size_t)length : strlen(utf8);
  if (!collation_noted) {
    vesmarin_note_collation_use(fcinfo, collation_locale);
    collation_noted = true;
  }
  PG_RETURN_BYTEA_P(key_of(order, utf8, utf8_length));
}

/* vesmarin_number_fits(name text) boolean: false when the first number is
 * above 2147483647, which the window and vesmarin-sort refuse. */
Datum vesmarin_pg_number_fits(PG_FUNCTION_ARGS) {
  const text* name = PG_GETARG_TEXT_PP(0);
  size_t key_length;
  vesmarin_error error;
  const int status = vesmarin_key(natural(VESMARIN_STRICT), VARDATA_ANY(name),
                                  VARSIZE_ANY_EXHDR(name), NULL, 0, &key_length, &error);
  if (status != VESMARIN_OK && status != VESMARIN_ERROR_NUMBER) fail(&error);
  PG_RETURN_BOOL(status == VESMARIN_OK);
}

/* vesmarin_compare(a text, b text) integer: -1, 0 or 1 in the natural order. */
Datum vesmarin_pg_compare(PG_FUNCTION_ARGS) {
  const text* a = PG_GETARG_TEXT_PP(0);
  const text* b = PG_GETARG_TEXT_PP(1);
  int result = 0;
  vesmarin_error error;
  if (vesmarin_compare(natural(0), VARDATA_ANY(a), VARSIZE_ANY_EXHDR(a), VARDATA_ANY(b),
                       VARSIZE_ANY_EXHDR(b), &result, &error) != VESMARIN_OK) {
    fail(&error);
  }
  PG_RETURN_INT32(result);
}

/* vesmarin_collation_version([locale text]) text. */
Datum vesmarin_pg_collation_version(PG_FUNCTION_ARGS) {
  const vesmarin_order* order = collation(PG_NARGS() > 0 ? PG_GETARG_TEXT_PP(0) : NULL);
  PG_RETURN_TEXT_P(cstring_to_text(vesmarin_order_version(order)));
}

/* vesmarin_version() text: the library's version and key format. */
Datum vesmarin_pg_version(PG_FUNCTION_ARGS) {
  (void)fcinfo;
  PG_RETURN_TEXT_P(cstring_to_text(
      psprintf("vesmarin %s, key format %d", vesmarin_version(), vesmarin_key_format())));
}
