/* A program outside the project that uses the installed library: sorts its
 * arguments in the natural order by their keys (qsort over memcmp), with the
 * input position as the last key, and prints them one a line. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <vesmarin/vesmarin.h>

struct entry {
  unsigned char* key;
  size_t length;
  int position;
  const char* name;
};

static int by_key(const void* a, const void* b) {
  const struct entry* x = a;
  const struct entry* y = b;
  size_t common = x->length < y->length ? x->length : y->length;
  int order = memcmp(x->key, y->key, common);
  if (order != 0) return order;
  if (x->length != y->length) return x->length < y->length ? -1 : 1;
  return x->position - y->position;
}

int main(int argc, char** argv) {
  vesmarin_error error;
  vesmarin_order* order = vesmarin_natural_order(0, &error);
  if (order == NULL) {
    fprintf(stderr, "consumer: %s\n", error.message);
    return 1;
  }
  struct entry* entries = calloc((size_t)argc, sizeof *entries);
  for (int k = 1; k < argc; ++k) {
    struct entry* e = &entries[k - 1];
    size_t length = strlen(argv[k]);
    e->key = malloc(vesmarin_key_bound(length));
    if (vesmarin_key(order, argv[k], length, e->key, vesmarin_key_bound(length), &e->length,
                     &error) != VESMARIN_OK) {
      fprintf(stderr, "consumer: %s\n", error.message);
      return 1;
    }
    e->position = k;
    e->name = argv[k];
  }
  qsort(entries, (size_t)(argc - 1), sizeof *entries, by_key);
  printf("%s, library %s\n", vesmarin_order_version(order), vesmarin_version());
  for (int k = 0; k < argc - 1; ++k) {
    printf("%s\n", entries[k].name);
    free(entries[k].key);
  }
  free(entries);
  vesmarin_order_free(order);
  return 0;
}
