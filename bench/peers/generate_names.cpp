// Writes COUNT generated file names, one a line (LF), to standard output:
// the input of the whole-process comparison with other sorting tools.
// Usage: generate_names COUNT [SEED]
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "name_generator.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "Usage: generate_names COUNT [SEED]\n");
    return 2;
  }
  const auto count = std::strtoull(argv[1], nullptr, 10);
  const auto seed = argc == 3 ? std::strtoull(argv[2], nullptr, 10) : 1;
  const std::string text =
      vesmarin::testing::JoinLines(vesmarin::testing::GenerateNames(count, seed));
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
