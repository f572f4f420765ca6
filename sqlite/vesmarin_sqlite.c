/* SQLite extension: Vesmarin's orders as collations and key functions.
 *
 *   .load /usr/lib/x86_64-linux-gnu/sqlite3/vesmarin
 *   SELECT name FROM files ORDER BY name COLLATE vesmarin_natural, rowid;
 *
 * Collations:
 *   vesmarin_natural  the natural order (first number by its value)
 *   vesmarin_root     the root collation, letter case ignored
 *   any name given to vesmarin_load_collation(locale, name)
 * Functions (deterministic, usable in indexes):
 *   vesmarin_key(name)                  the natural order's key, BLOB, format 1
 *   vesmarin_collation_key(name[, loc]) the collation's key, BLOB (root if no loc)
 *   vesmarin_number_fits(name)          1, or 0 when the first number is above
 *                                       2147483647 (the strict rule)
 *   vesmarin_collation_version([loc])   what collation keys hold for
 *   vesmarin_version()                  library version and key format
 *
 * A locale (`loc`, vesmarin_load_collation's) is named by vesmarin-sort's
 * rule: one ICU would only replace by a fallback ("sv_SW") is an error, "no
 * collation for locale 'sv_SW'"; "", "C", "root" and "und" are the root.
 *
 * Names may hold any bytes, NULs and invalid UTF-8 included. A first number
 * above 2147483647 ranks by its value in the collation and the key, so no
 * query fails on one; vesmarin_number_fits tells such names apart (a CHECK
 * constraint can refuse them). */
#include <sqlite3ext.h>
#include <stdio.h>
#include <string.h>
#include <vesmarin/vesmarin.h>

SQLITE_EXTENSION_INIT1

/* Byte order, shorter first: a total order to fall back on should a
 * collation not compare two names (names of 2 GiB and more). */
static int compare_bytes(int a_length, const void* a, int b_length, const void* b) {
  int common = a_length < b_length ? a_length : b_length;
  int order = common > 0 ? memcmp(a, b, (size_t)common) : 0;
  if (order != 0) return order;
  return a_length < b_length ? -1 : a_length > b_length;
}

static int collate(void* order, int a_length, const void* a, int b_length, const void* b) {
  int result = 0;
  if (vesmarin_compare(order, a, (size_t)a_length, b, (size_t)b_length, &result, NULL) !=
      VESMARIN_OK) {
    return compare_bytes(a_length, a, b_length, b);
  }
  return result;
}

/* vesmarin_natural: the natural order's comparison that never fails. */
static int collate_natural(void* unused, int a_length, const void* a, int b_length, const void* b) {
  (void)unused;
  return vesmarin_compare_natural(a, (size_t)a_length, b, (size_t)b_length);
}

static void free_order(void* order) {
  vesmarin_order_free(order);
}

/* The bytes of a TEXT or BLOB argument; NULL's are NULL. */
static const char* name_of(sqlite3_value* value, size_t* length) {
  const char* name = sqlite3_value_type(value) == SQLITE_BLOB
                         ? (const char*)sqlite3_value_blob(value)
                         : (const char*)sqlite3_value_text(value);
  *length = (size_t)sqlite3_value_bytes(value);
  return name != NULL ? name : "";
}

/* Makes the key of the first argument with `order` into the result. */
static void key_result(sqlite3_context* context, const vesmarin_order* order,
                       sqlite3_value* value) {
  size_t length;
  const char* name = name_of(value, &length);
  unsigned char small[256];
  size_t key_length = 0;
  vesmarin_error error;
  if (vesmarin_key(order, name, length, small, sizeof small, &key_length, &error) != VESMARIN_OK) {
    sqlite3_result_error(context, error.message, -1);
    return;
  }
  if (key_length <= sizeof small) {
    sqlite3_result_blob(context, small, (int)key_length, SQLITE_TRANSIENT);
    return;
  }
  unsigned char* key = sqlite3_malloc64(key_length);
  if (key == NULL) {
    sqlite3_result_error_nomem(context);
    return;
  }
  if (vesmarin_key(order, name, length, key, key_length, &key_length, &error) != VESMARIN_OK) {
    sqlite3_free(key);
    sqlite3_result_error(context, error.message, -1);
    return;
  }
  sqlite3_result_blob(context, key, (int)key_length, sqlite3_free);
}

static void natural_key(sqlite3_context* context, int argc, sqlite3_value** argv) {
  (void)argc;
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return;
  key_result(context, sqlite3_user_data(context), argv[0]);
}

/* The key of argv[0], or the version, with the collation of the locale in
 * argv[at], opened once a statement while that argument stays the same. */
static void with_collation(sqlite3_context* context, sqlite3_value** argv, int at, int want_key) {
  vesmarin_order* order = sqlite3_get_auxdata(context, at);
  const int opened = order == NULL;
  if (opened) {
    const char* locale = (const char*)sqlite3_value_text(argv[at]);
    vesmarin_error error;
    order = vesmarin_collation_order(locale != NULL ? locale : "", 0, &error);
    if (order == NULL) {
      sqlite3_result_error(context, error.message, -1);
      return;
    }
  }
  if (want_key) {
    key_result(context, order, argv[0]);
  } else {
    sqlite3_result_text(context, vesmarin_order_version(order), -1, SQLITE_TRANSIENT);
  }
  /* SQLite owns it from here, and may free it at once. */
  if (opened) sqlite3_set_auxdata(context, at, order, free_order);
}

static void collation_key(sqlite3_context* context, int argc, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return;
  if (argc == 1) {
    key_result(context, sqlite3_user_data(context), argv[0]);
  } else {
    with_collation(context, argv, 1, 1);
  }
}

static void collation_version(sqlite3_context* context, int argc, sqlite3_value** argv) {
  if (argc == 0) {
    sqlite3_result_text(context, vesmarin_order_version(sqlite3_user_data(context)), -1,
                        SQLITE_TRANSIENT);
  } else {
    with_collation(context, argv, 0, 0);
  }
}

static void number_fits(sqlite3_context* context, int argc, sqlite3_value** argv) {
  (void)argc;
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return;
  size_t length;
  const char* name = name_of(argv[0], &length);
  size_t key_length;
  vesmarin_error error;
  const int status =
      vesmarin_key(sqlite3_user_data(context), name, length, NULL, 0, &key_length, &error);
  if (status == VESMARIN_ERROR_NUMBER) {
    sqlite3_result_int(context, 0);
  } else if (status == VESMARIN_OK) {
    sqlite3_result_int(context, 1);
  } else {
    sqlite3_result_error(context, error.message, -1);
  }
}

static void version(sqlite3_context* context, int argc, sqlite3_value** argv) {
  (void)argc;
  (void)argv;
  char text[96];
  snprintf(text, sizeof text, "vesmarin %s, key format %d", vesmarin_version(),
           vesmarin_key_format());
  sqlite3_result_text(context, text, -1, SQLITE_TRANSIENT);
}

/* The collations vesmarin_load_collation registered on one connection, by
 * name and locale. SQLite cannot replace a collation while a statement runs,
 * and the function always runs in one: loading a name again with the same
 * locale does nothing, with another it is an error saying so. */
struct loaded {
  struct loaded* next;
  char* name;
  char* locale;
};

static void free_loaded(void* list) {
  for (struct loaded* entry = list; entry != NULL;) {
    struct loaded* next = entry->next;
    sqlite3_free(entry->name);
    sqlite3_free(entry->locale);
    sqlite3_free(entry);
    entry = next;
  }
}

/* The entry named `name` (SQLite's collation names ignore ASCII case), or
 * NULL. */
static struct loaded* find_loaded(struct loaded* list, const char* name) {
  for (; list != NULL; list = list->next) {
    if (sqlite3_stricmp(list->name, name) == 0) return list;
  }
  return NULL;
}

/* Records `name` with `locale` after the head of `anchor`; 0 when memory
 * ran out. */
static int remember_loaded(struct loaded* anchor, const char* name, const char* locale) {
  struct loaded* entry = sqlite3_malloc(sizeof *entry);
  char* name_copy = sqlite3_mprintf("%s", name);
  char* locale_copy = sqlite3_mprintf("%s", locale);
  if (entry == NULL || name_copy == NULL || locale_copy == NULL) {
    sqlite3_free(entry);
    sqlite3_free(name_copy);
    sqlite3_free(locale_copy);
    return 0;
  }
  entry->name = name_copy;
  entry->locale = locale_copy;
  entry->next = anchor->next;
  anchor->next = entry;
  return 1;
}

/* vesmarin_load_collation(locale, name): registers the collation of `locale`
 * under `name` on this connection. */
static void load_collation(sqlite3_context* context, int argc, sqlite3_value** argv) {
  (void)argc;
  const char* locale = (const char*)sqlite3_value_text(argv[0]);
  const char* name = (const char*)sqlite3_value_text(argv[1]);
  if (locale == NULL || name == NULL || name[0] == '\0') {
    sqlite3_result_error(context, "vesmarin_load_collation needs a locale and a name", -1);
    return;
  }
  struct loaded* anchor = sqlite3_user_data(context);
  const struct loaded* before = find_loaded(anchor->next, name);
  if (before != NULL && strcmp(before->locale, locale) == 0) return;
  if (before != NULL) {
    char* message = sqlite3_mprintf(
        "vesmarin_load_collation: collation '%q' is already loaded with locale '%q' on this "
        "connection; load the other locale under another name or on a new connection",
        before->name, before->locale);
    sqlite3_result_error(context, message != NULL ? message : "out of memory", -1);
    sqlite3_free(message);
    return;
  }
  vesmarin_error error;
  vesmarin_order* order = vesmarin_collation_order(locale, 0, &error);
  if (order == NULL) {
    sqlite3_result_error(context, error.message, -1);
    return;
  }
  sqlite3* db = sqlite3_context_db_handle(context);
  const int status = sqlite3_create_collation_v2(db, name, SQLITE_UTF8, order, collate, free_order);
  if (status == SQLITE_BUSY) {
    /* A collation of that name not loaded here: built in, or another's. */
    vesmarin_order_free(order);
    char* message = sqlite3_mprintf(
        "vesmarin_load_collation: collation '%q' already exists on this connection", name);
    sqlite3_result_error(context, message != NULL ? message : "out of memory", -1);
    sqlite3_free(message);
  } else if (status != SQLITE_OK) {
    vesmarin_order_free(order);
    sqlite3_result_error_code(context, status);
  } else if (!remember_loaded(anchor, name, locale)) {
    sqlite3_result_error_nomem(context);
  }
}

__attribute__((visibility("default"))) int sqlite3_vesmarin_init(sqlite3* db, char** message,
                                                                 const sqlite3_api_routines* api) {
  SQLITE_EXTENSION_INIT2(api);
  /* Each collation and function owns an order of its own, freed with it. */
  static const struct {
    const char* name;
    int arguments; /* -1: a collation */
    int order;     /* 0 natural, 1 natural and strict, 2 root collation, 3 none
                      (a collation without one: vesmarin_compare_natural) */
    void (*function)(sqlite3_context*, int, sqlite3_value**);
    int flags;
  } entries[] = {
      {"vesmarin_natural", -1, 3, NULL, 0},
      {"vesmarin_root", -1, 2, NULL, 0},
      {"vesmarin_key", 1, 0, natural_key, SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS},
      {"vesmarin_number_fits", 1, 1, number_fits, SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS},
      {"vesmarin_collation_key", 1, 2, collation_key, SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS},
      {"vesmarin_collation_key", 2, 3, collation_key, SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS},
      {"vesmarin_collation_version", 0, 2, collation_version,
       SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS},
      {"vesmarin_collation_version", 1, 3, collation_version,
       SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS},
      {"vesmarin_version", 0, 3, version, SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS},
      {"vesmarin_load_collation", 2, 3, load_collation, SQLITE_DIRECTONLY},
  };
  for (size_t k = 0; k < sizeof entries / sizeof entries[0]; ++k) {
    vesmarin_error error;
    vesmarin_order* order = NULL;
    switch (entries[k].order) {
      case 0:
        order = vesmarin_natural_order(0, &error);
        break;
      case 1:
        order = vesmarin_natural_order(VESMARIN_STRICT, &error);
        break;
      case 2:
        order = vesmarin_collation_order("", 0, &error);
        break;
      default:
        break;
    }
    if (entries[k].order != 3 && order == NULL) {
      *message = sqlite3_mprintf("vesmarin: %s", error.message);
      return SQLITE_ERROR;
    }
    int status;
    if (entries[k].arguments < 0 && order == NULL) {
      status = sqlite3_create_collation_v2(db, entries[k].name, SQLITE_UTF8, NULL, collate_natural,
                                           NULL);
    } else if (entries[k].arguments < 0) {
      status =
          sqlite3_create_collation_v2(db, entries[k].name, SQLITE_UTF8, order, collate, free_order);
      if (status != SQLITE_OK) vesmarin_order_free(order);
    } else if (entries[k].function == load_collation) {
      /* The list's head is an anchor that holds no collation. */
      struct loaded* anchor = sqlite3_malloc(sizeof *anchor);
      if (anchor == NULL) return SQLITE_NOMEM;
      memset(anchor, 0, sizeof *anchor);
      status = sqlite3_create_function_v2(db, entries[k].name, entries[k].arguments,
                                          SQLITE_UTF8 | entries[k].flags, anchor,
                                          entries[k].function, NULL, NULL, free_loaded);
    } else {
      status = sqlite3_create_function_v2(
          db, entries[k].name, entries[k].arguments, SQLITE_UTF8 | entries[k].flags, order,
          entries[k].function, NULL, NULL, order != NULL ? free_order : NULL);
    }
    if (status != SQLITE_OK) {
      *message = sqlite3_mprintf("vesmarin: cannot register %s", entries[k].name);
      return status;
    }
  }
  return SQLITE_OK;
}
