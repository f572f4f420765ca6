/* The ICU version each locale's collation keys are made with, recorded in
 * the extension's table vesmarin_collation_versions, and the indexes whose
 * keys another version made. */
#ifndef VESMARIN_PG_COLLATION_VERSIONS_H
#define VESMARIN_PG_COLLATION_VERSIONS_H

#include "postgres.h"

#include "fmgr.h"

/* Called by a collation key function when it starts keying with `locale`
 * ("" for the root collation): on the connection's first key, a WARNING
 * naming the indexes whose keys another ICU version made; the locale's
 * version recorded when it is not yet. Does nothing while the extension's
 * SQL objects are at version 1.0 (no table yet), in a parallel worker, and
 * records nothing in a read-only transaction. */
void vesmarin_note_collation_use(FunctionCallInfo fcinfo, const char* locale);

#endif
