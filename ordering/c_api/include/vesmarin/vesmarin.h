/* Vesmarin's two orders of file names for C and any language that calls C:
 * comparison and sort keys. Link with -lvesmarin (pkg-config vesmarin, or
 * CMake's find_package(Vesmarin) and the target Vesmarin::ordering).
 *
 * The natural order: a name is cut at its first run of ASCII digits into
 * prefix, number and suffix; names rank by prefix, then number by value, then
 * suffix, prefix and suffix byte by byte with a-z upper-cased. The collation
 * order: a locale's collation (ICU's), letter case ignored unless asked.
 *
 * A sort key is bytes that compare as memcmp over the shorter length, then
 * the shorter key first, with the sign of the order's comparison, equal
 * exactly when the names compare equal. Names that compare equal have equal
 * keys: sort by the key, then by the input position, for a stable order. The
 * natural order's keys are of format VESMARIN_KEY_FORMAT, the same in every
 * release (docs/sort-key.md); collation keys hold for the version
 * vesmarin_order_version() names.
 *
 * No function throws or aborts: each returns VESMARIN_OK or an error code,
 * and fills `error`, when it is not NULL, with the code and a message.
 *
 * Library 1.1 (symbol version VESMARIN_1.1) added vesmarin_natural_order and
 * vesmarin_compare_natural. The 1.0 names they replace, vesmarin_custom_order
 * and vesmarin_compare_custom, are still exported and do the same, but are
 * deprecated: the compiler warns where they are used, unless
 * VESMARIN_NO_DEPRECATED_WARNINGS is defined before this header. */
#ifndef VESMARIN_VESMARIN_H
#define VESMARIN_VESMARIN_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(_WIN32)
#define VESMARIN_API
#else
#define VESMARIN_API __attribute__((visibility("default")))
#endif

/* Marks a 1.0 name that a later name replaces; `replacement` names it in
 * the compiler's warning. */
#if defined(VESMARIN_NO_DEPRECATED_WARNINGS)
#define VESMARIN_DEPRECATED(replacement)
#elif defined(__GNUC__) || defined(__clang__)
#define VESMARIN_DEPRECATED(replacement) __attribute__((deprecated("use " replacement)))
#elif defined(_MSC_VER)
#define VESMARIN_DEPRECATED(replacement) __declspec(deprecated("use " replacement))
#elif defined(__cplusplus) && __cplusplus >= 201402L
#define VESMARIN_DEPRECATED(replacement) [[deprecated("use " replacement)]]
#else
#define VESMARIN_DEPRECATED(replacement)
#endif

#define VESMARIN_KEY_FORMAT 1

/* Error codes. */
enum {
  VESMARIN_OK = 0,
  /* A first number above 2147483647 under VESMARIN_STRICT. */
  VESMARIN_ERROR_NUMBER = 1,
  /* The collation cannot compare or key a name, or cannot be opened. */
  VESMARIN_ERROR_COLLATION = 2,
  /* Out of memory. */
  VESMARIN_ERROR_NO_MEMORY = 3,
  /* A null pointer or an unknown flag where one is not allowed. */
  VESMARIN_ERROR_ARGUMENT = 4
};

/* Flags. */
enum {
  /* Natural order: a first number above 2147483647 is an error, as in the
   * window and vesmarin-sort; without it such a number ranks by its value. */
  VESMARIN_STRICT = 1,
  /* Collation order: letter case counts (tertiary strength). */
  VESMARIN_CASE_SENSITIVE = 2
};

typedef struct vesmarin_error {
  int code;
  char message[256]; /* NUL-terminated, cut short when longer */
} vesmarin_error;

/* One of the orders. A natural order may be used by any number of threads at
 * once; a collation order by one thread at a time (vesmarin_order_clone
 * gives another thread its own). */
typedef struct vesmarin_order vesmarin_order;

/* The natural order; `flags` 0 or VESMARIN_STRICT. NULL on failure. */
VESMARIN_API vesmarin_order* vesmarin_natural_order(unsigned flags, vesmarin_error* error);

/* The collation of `locale` ("sv_SE", "de_DE.UTF-8", "de-u-co-phonebk";
 * "", "C", "POSIX", "root" or "und" for the root collation; NULL for the
 * user's from LC_ALL, LC_COLLATE or LANG, the root collation when that
 * locale has none). A locale named that ICU has no collation and no locale
 * data for, and would only replace by a fallback ("sv_SW", "xx_garbage", a
 * name with "/" or ".."), fails with VESMARIN_ERROR_COLLATION and the
 * message "no collation for locale 'NAME'" (since 1.1; 1.0 gave the root
 * collation). `flags` 0 or VESMARIN_CASE_SENSITIVE. NULL on failure. */
VESMARIN_API vesmarin_order* vesmarin_collation_order(const char* locale, unsigned flags,
                                                      vesmarin_error* error);

/* An equal order, for another thread. NULL on failure. */
VESMARIN_API vesmarin_order* vesmarin_order_clone(const vesmarin_order* order,
                                                  vesmarin_error* error);

/* Frees an order; NULL is allowed. */
VESMARIN_API void vesmarin_order_free(vesmarin_order* order);

/* What the order's keys hold for, to store beside a key column: for the
 * natural order "vesmarin custom key format 1" (the words of release 1.0,
 * kept as stored values compare with them), or the collation's versions
 * ("ICU 72.1, collator 153.120.43.8"). Valid as long as the order. */
VESMARIN_API const char* vesmarin_order_version(const vesmarin_order* order);

/* Sets *result to -1, 0 or 1 as the name `a` (a_length bytes, any bytes)
 * ranks before, equal to or after `b`. Under VESMARIN_STRICT, `a` is checked
 * before `b`. */
VESMARIN_API int vesmarin_compare(const vesmarin_order* order, const char* a, size_t a_length,
                                  const char* b, size_t b_length, int* result,
                                  vesmarin_error* error);

/* The natural order without VESMARIN_STRICT, which never fails, for hot
 * loops such as a database's collation callback: -1, 0 or 1 as `a` ranks
 * before, equal to or after `b`. Null pointers are taken only with a length
 * of 0. */
VESMARIN_API int vesmarin_compare_natural(const char* a, size_t a_length, const char* b,
                                          size_t b_length);

/* Sets *key_length to the length of the key of `name` and writes the key to
 * `key` when it fits in `room` bytes (key may be NULL when room is 0). With a
 * key_length above room nothing usable was written: call again with that
 * much room. vesmarin_key_bound(length) is always enough for a natural key. */
VESMARIN_API int vesmarin_key(const vesmarin_order* order, const char* name, size_t length,
                              unsigned char* key, size_t room, size_t* key_length,
                              vesmarin_error* error);

/* The longest natural key of a name of `length` bytes; SIZE_MAX when that
 * does not fit a size_t (no such name fits memory). */
VESMARIN_API size_t vesmarin_key_bound(size_t length);

/* VESMARIN_KEY_FORMAT as the library was built with it. */
VESMARIN_API int vesmarin_key_format(void);

/* The library's version, "1.2.0". */
VESMARIN_API const char* vesmarin_version(void);

/* The 1.0 names: the same functions as vesmarin_natural_order and
 * vesmarin_compare_natural, kept for programs built against library 1.0. */
VESMARIN_DEPRECATED("vesmarin_natural_order")
VESMARIN_API vesmarin_order* vesmarin_custom_order(unsigned flags, vesmarin_error* error);
VESMARIN_DEPRECATED("vesmarin_compare_natural")
VESMARIN_API int vesmarin_compare_custom(const char* a, size_t a_length, const char* b,
                                         size_t b_length);

#ifdef __cplusplus
}
#endif

#endif /* VESMARIN_VESMARIN_H */
