/* A program written against library 1.0, with the names that 1.1 replaced:
 * prints the natural order's version, then -1, 0 or 1 for each pair of
 * neighbouring arguments. Built as it is, the header's deprecation warnings
 * stop it under -Werror; with VESMARIN_NO_DEPRECATED_WARNINGS it builds and
 * runs as it did against 1.0. */
#include <stdio.h>
#include <string.h>
#include <vesmarin/vesmarin.h>

int main(int argc, char** argv) {
  vesmarin_error error;
  vesmarin_order* order = vesmarin_custom_order(VESMARIN_STRICT, &error);
  if (order == NULL) {
    fprintf(stderr, "one_zero_names: %s\n", error.message);
    return 1;
  }
  printf("%s\n", vesmarin_order_version(order));
  vesmarin_order_free(order);
  for (int k = 2; k < argc; ++k) {
    printf("%d\n",
           vesmarin_compare_custom(argv[k - 1], strlen(argv[k - 1]), argv[k], strlen(argv[k])));
  }
  return 0;
}
