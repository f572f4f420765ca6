// Writes COUNT generated file names, one a line (LF), to standard output:
// the input of the whole-process comparison with other sorting tools.
// Usage: generate_names [--shape=SHAPE] COUNT [SEED]
// SHAPE is realistic (the default), distinct, organ-pipe-case, equal,
// shared-prefix, no-digits, long-digits or few-distinct (see name_shapes.h).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "name_generator.h"
#include "name_shapes.h"

int main(int argc, char** argv) {
  constexpr std::string_view kShapeOption = "--shape=";
  auto shape = std::optional(vesmarin::bench::Shape::kRealistic);
  int first = 1;
  if (argc > 1 && std::string_view(argv[1]).starts_with(kShapeOption)) {
    shape = vesmarin::bench::ParseShape(std::string_view(argv[1]).substr(kShapeOption.size()));
    first = 2;
  }
  if (!shape || argc - first < 1 || argc - first > 2) {
    std::fprintf(stderr, "Usage: generate_names [--shape=SHAPE] COUNT [SEED]\n");
    return 2;
  }
  const auto count = std::strtoull(argv[first], nullptr, 10);
  const auto seed = argc - first == 2 ? std::strtoull(argv[first + 1], nullptr, 10) : 1;
  const std::string text =
      vesmarin::testing::JoinLines(vesmarin::bench::MakeNames(*shape, count, seed));
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t written = ::write(STDOUT_FILENO, text.data() + done, text.size() - done);
    if (written <= 0) {
      std::perror("generate_names");
      return 1;
    }
    done += static_cast<std::size_t>(written);
  }
  return 0;
}
