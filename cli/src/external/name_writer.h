// The names the external sort writes, one a line, to standard output or the
// -o file, which is opened only once nothing can fail before the first byte.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "name_output.h"
#include "system/output_file.h"

namespace vesmarin::cli {

class LongLines;

// Where the sorted names go.
struct NameTarget {
  const std::optional<std::string>* output = nullptr;  // -o FILE, or none: standard output
  LineEnd lineEnd = LineEnd::kLf;
  bool unique = false;               // -u: one name of each group of equal names
  const LongLines* longs = nullptr;  // the lines stand-ins are for
};

class NameWriter {
 public:
  explicit NameWriter(const NameTarget& target);

  void Add(std::string_view name);
  // Lines already ended.
  void AddLines(std::string_view lines);
  // The same, the names at `standIns` (offsets into `lines`, in order)
  // stand-ins whose lines are copied from their files.
  void AddLines(std::string_view lines, const std::vector<std::size_t>& standIns);
  // The line-end bytes.
  std::string_view End() const noexcept { return end_; }
  // Writes what is buffered and puts the -o file in place.
  void Finish();

 private:
  void Flush();

  const LongLines* longs_;
  std::optional<OutputFile> file_;
  int fd_;
  std::string_view end_;
  std::string buffer_;
};

}  // namespace vesmarin::cli
