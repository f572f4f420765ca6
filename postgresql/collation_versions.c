#include "collation_versions.h"

#include "access/parallel.h"
#include "access/xact.h"
#include "access/xlog.h"
#include "catalog/pg_index.h"
#include "catalog/pg_type.h"
#include "executor/spi.h"
#include "funcapi.h"
#include "lib/stringinfo.h"
#include "miscadmin.h"
#include "nodes/nodeFuncs.h"
#include "nodes/pg_list.h"
#include "utils/acl.h"
#include "utils/array.h"
#include "utils/builtins.h"
#include "utils/lsyscache.h"
#include "utils/memutils.h"
#include "utils/syscache.h"

#include <string.h>
#include <vesmarin/vesmarin.h>

PG_FUNCTION_INFO_V1(vesmarin_pg_index_locales);
PG_FUNCTION_INFO_V1(vesmarin_pg_record_collation_version);
PG_FUNCTION_INFO_V1(vesmarin_pg_stale_indexes);

static const char* const versions_table = "vesmarin_collation_versions";

/* An index whose keys of `locale` were made with `recorded`, not `current`
 * (NULL when the locale has no collation now). */
typedef struct stale_index {
  Oid index;
  char* name;
  char* locale;
  char* recorded;
  char* current;
} stale_index;

/* The schema of the extension: that of the function called. */
static Oid extension_schema(FunctionCallInfo fcinfo) {
  return get_func_namespace(fcinfo->flinfo->fn_oid);
}

static const char* quoted_schema(Oid schema) {
  return quote_identifier(get_namespace_name(schema));
}

/* The running version of `locale`'s collation, allocated in `context`; NULL
 * when the locale has none, with the reason in `error`. */
static char* running_version(const char* locale, MemoryContext context, vesmarin_error* error) {
  vesmarin_order* order = vesmarin_collation_order(locale, 0, error);
  char* version;
  if (order == NULL) return NULL;
  version = MemoryContextStrdup(context, vesmarin_order_version(order));
  vesmarin_order_free(order);
  return version;
}

/* The indexes, in the order of their oids, whose recorded version differs
 * from the running one, in `context`; their number in *count. */
static stale_index* find_stale(Oid schema, MemoryContext context, int* count) {
  const char* nsp = quoted_schema(schema);
  stale_index* found = NULL;
  uint64 row;
  *count = 0;
  SPI_connect();
  if (SPI_execute(psprintf("SELECT DISTINCT i.indexrelid, i.indexrelid::pg_catalog.regclass::text,"
                           " v.locale, v.version FROM pg_catalog.pg_index i"
                           " CROSS JOIN LATERAL pg_catalog.unnest(%s.vesmarin_index_locales("
                           "i.indexrelid)) AS l(locale) JOIN %s.%s v ON v.locale = l.locale"
                           " OR l.locale IS NULL"
                           " WHERE i.indexprs IS NOT NULL OR i.indpred IS NOT NULL"
                           " ORDER BY 1, 3, 4",
                           nsp, nsp, versions_table),
                  true, 0) != SPI_OK_SELECT) {
    elog(ERROR, "vesmarin: cannot read %s", versions_table);
  }
  if (SPI_processed > 0) {
    found = MemoryContextAllocZero(context, sizeof(stale_index) * SPI_processed);
  }
  for (row = 0; row < SPI_processed; ++row) {
    HeapTuple tuple = SPI_tuptable->vals[row];
    TupleDesc desc = SPI_tuptable->tupdesc;
    bool isnull;
    const Oid index = DatumGetObjectId(SPI_getbinval(tuple, desc, 1, &isnull));
    const char* locale = SPI_getvalue(tuple, desc, 3);
    const char* recorded = SPI_getvalue(tuple, desc, 4);
    vesmarin_error error;
    char* current = running_version(locale, context, &error);
    stale_index* stale = &found[*count];
    if (current != NULL && strcmp(current, recorded) == 0) continue;
    stale->index = index;
    stale->name = MemoryContextStrdup(context, SPI_getvalue(tuple, desc, 2));
    stale->locale = MemoryContextStrdup(context, locale);
    stale->recorded = MemoryContextStrdup(context, recorded);
    stale->current = current;
    ++*count;
  }
  SPI_finish();
  return found;
}

/* The WARNING of the connection's first key, when some index is stale. */
static void warn_stale(Oid schema) {
  int count, k;
  stale_index* stale = find_stale(schema, CurrentMemoryContext, &count);
  StringInfoData names, detail;
  if (count == 0) return;
  initStringInfo(&names);
  initStringInfo(&detail);
  for (k = 0; k < count; ++k) {
    if (k == 0 || stale[k].index != stale[k - 1].index) {
      appendStringInfo(&names, "%s%s", names.len > 0 ? ", " : "", stale[k].name);
    }
    appendStringInfo(&detail,
                     "%sIndex %s: the keys of locale '%s' were made with \"%s\", the "
                     "running version is \"%s\".",
                     detail.len > 0 ? "\n" : "", stale[k].name, stale[k].locale, stale[k].recorded,
                     stale[k].current != NULL ? stale[k].current : "none");
  }
  ereport(WARNING,
          (errmsg("vesmarin: collation keys made with another ICU version: rebuild %s", names.data),
           errdetail("%s", detail.data),
           errhint("REINDEX each index, then record the running version with "
                   "vesmarin_refresh_collation_version(locale); vesmarin_stale_indexes() "
                   "lists them.")));
}

/* The locales this backend has seen recorded, in TopMemoryContext. */
static List* recorded_locales;

static bool seen_recorded(const char* locale) {
  ListCell* cell;
  foreach (cell, recorded_locales) {
    if (strcmp((const char*)lfirst(cell), locale) == 0) return true;
  }
  return false;
}

void vesmarin_note_collation_use(FunctionCallInfo fcinfo, const char* locale) {
  static bool checked = false;
  Oid schema;
  MemoryContext old;
  if (IsParallelWorker() || seen_recorded(locale)) return;
  schema = extension_schema(fcinfo);
  /* An index's key is made for a user who may not reach the schema (an
   * INSERT with the table's rights alone): nothing to check or record then. */
  if (!OidIsValid(get_relname_relid(versions_table, schema)) ||
      pg_namespace_aclcheck(schema, GetUserId(), ACL_USAGE) != ACLCHECK_OK) {
    return;
  }
  if (!checked) {
    checked = true;
    warn_stale(schema);
  }
  if (XactReadOnly || IsInParallelMode() || RecoveryInProgress()) return;
  SPI_connect();
  {
    Oid types[1] = {TEXTOID};
    Datum values[1] = {CStringGetTextDatum(locale)};
    SPI_execute_with_args(
        psprintf("SELECT %s.vesmarin_record_collation_version($1)", quoted_schema(schema)), 1,
        types, values, NULL, false, 0);
  }
  SPI_finish();
  old = MemoryContextSwitchTo(TopMemoryContext);
  recorded_locales = lappend(recorded_locales, pstrdup(locale));
  MemoryContextSwitchTo(old);
}

/* The locales the vesmarin_collation_key calls of an index key with. */
typedef struct locale_walk {
  Oid schema;
  List* locales; /* char*, NULL for a locale that is not a constant */
} locale_walk;

static bool find_locales(Node* node, locale_walk* walk) {
  if (node == NULL) return false;
  if (IsA(node, FuncExpr)) {
    const FuncExpr* call = (const FuncExpr*)node;
    const char* name = get_func_name(call->funcid);
    if (name != NULL && strcmp(name, "vesmarin_collation_key") == 0 &&
        get_func_namespace(call->funcid) == walk->schema) {
      char* locale = "";
      if (list_length(call->args) > 1) {
        Node* argument = strip_implicit_coercions(lsecond(call->args));
        const Const* constant = IsA(argument, Const) ? (const Const*)argument : NULL;
        locale = constant != NULL && !constant->constisnull
                     ? TextDatumGetCString(constant->constvalue)
                     : NULL;
      }
      walk->locales = lappend(walk->locales, locale);
    }
  }
  return expression_tree_walker(node, find_locales, walk);
}

/* vesmarin_index_locales(index oid) text[]: the locales the index's
 * expressions and predicate make collation keys with ("" for the root
 * collation, NULL for a locale that is not a constant); NULL for none. */
Datum vesmarin_pg_index_locales(PG_FUNCTION_ARGS) {
  const AttrNumber columns[2] = {Anum_pg_index_indexprs, Anum_pg_index_indpred};
  locale_walk walk = {extension_schema(fcinfo), NIL};
  HeapTuple tuple = SearchSysCache1(INDEXRELID, PG_GETARG_DATUM(0));
  Datum* elements;
  bool* nulls;
  int count = 0, dims[1], lbs[1] = {1};
  ListCell* cell;
  if (!HeapTupleIsValid(tuple)) PG_RETURN_NULL();
  for (int k = 0; k < 2; ++k) {
    bool isnull;
    const Datum tree = SysCacheGetAttr(INDEXRELID, tuple, columns[k], &isnull);
    if (!isnull) find_locales(stringToNode(TextDatumGetCString(tree)), &walk);
  }
  ReleaseSysCache(tuple);
  if (walk.locales == NIL) PG_RETURN_NULL();
  elements = palloc(sizeof(Datum) * list_length(walk.locales));
  nulls = palloc(sizeof(bool) * list_length(walk.locales));
  foreach (cell, walk.locales) {
    const char* locale = lfirst(cell);
    nulls[count] = locale == NULL;
    elements[count++] = locale != NULL ? CStringGetTextDatum(locale) : (Datum)0;
  }
  dims[0] = count;
  PG_RETURN_ARRAYTYPE_P(
      construct_md_array(elements, nulls, 1, dims, lbs, TEXTOID, -1, false, TYPALIGN_INT));
}

/* vesmarin_record_collation_version(locale text) void, SECURITY DEFINER:
 * records the running version of `locale` unless one is recorded. It
 * computes the version itself, so that no caller records another. */
Datum vesmarin_pg_record_collation_version(PG_FUNCTION_ARGS) {
  const char* locale = text_to_cstring(PG_GETARG_TEXT_PP(0));
  const char* nsp = quoted_schema(extension_schema(fcinfo));
  vesmarin_error error;
  const char* version = running_version(locale, CurrentMemoryContext, &error);
  Oid types[2] = {TEXTOID, TEXTOID};
  Datum values[2];
  if (version == NULL) {
    ereport(ERROR,
            (errcode(ERRCODE_INVALID_PARAMETER_VALUE), errmsg("vesmarin: %s", error.message)));
  }
  values[0] = CStringGetTextDatum(locale);
  values[1] = CStringGetTextDatum(version);
  SPI_connect();
  if (SPI_execute_with_args(psprintf("INSERT INTO %s.%s (locale, version) SELECT $1, $2"
                                     " WHERE NOT EXISTS (SELECT FROM %s.%s WHERE locale = $1)",
                                     nsp, versions_table, nsp, versions_table),
                            2, types, values, NULL, false, 0) != SPI_OK_INSERT) {
    elog(ERROR, "vesmarin: cannot record the version in %s", versions_table);
  }
  SPI_finish();
  PG_RETURN_VOID();
}

/* vesmarin_stale_indexes() TABLE (index regclass, locale text,
 * recorded_version text, running_version text). */
Datum vesmarin_pg_stale_indexes(PG_FUNCTION_ARGS) {
  ReturnSetInfo* result = (ReturnSetInfo*)fcinfo->resultinfo;
  int count, k;
  stale_index* stale;
  InitMaterializedSRF(fcinfo, 0);
  stale = find_stale(extension_schema(fcinfo), CurrentMemoryContext, &count);
  for (k = 0; k < count; ++k) {
    Datum values[4] = {ObjectIdGetDatum(stale[k].index), CStringGetTextDatum(stale[k].locale),
                       CStringGetTextDatum(stale[k].recorded),
                       stale[k].current != NULL ? CStringGetTextDatum(stale[k].current) : 0};
    bool nulls[4] = {false, false, false, stale[k].current == NULL};
    tuplestore_putvalues(result->setResult, result->setDesc, values, nulls);
  }
  return (Datum)0;
}
