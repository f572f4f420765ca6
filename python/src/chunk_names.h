// A chunk's names for the sample sort's steps: its lines, their input
// positions, the check of their numbers with the error naming chunk and
// line, and the record keys of the order asked for.
#pragma once

#include <pybind11/pybind11.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "order_choice.h"
#include "vesmarin/collation.h"
#include "vesmarin/external/run_making.h"

namespace vesmarin::python {

// vesmarin.ConvertError, set once by AddChunkSort.
void SetConvertErrorType(PyObject* type);

// A name's input position: its chunk's part, then its line in the chunk, so
// that positions rank as the names stand in the input.
inline std::uint64_t PositionOf(std::uint32_t part, std::size_t line) {
  return (static_cast<std::uint64_t>(part) << 32) | static_cast<std::uint32_t>(line);
}

// The bytes of a bytes object; TypeError for anything else.
std::string_view BytesOf(const pybind11::handle& text, const char* what);

// A buffer of lines seen as names, by vesmarin-sort's line ends; ValueError
// for a buffer above 2147483647 bytes.
std::vector<std::string_view> LinesOf(std::string_view text);

// Where a chunk's names come from, for their positions and errors.
struct ChunkPlace {
  std::uint32_t part = 0;
  pybind11::object name;  // a str (a path with escaped bytes too) or bytes
  std::uint64_t firstLine = 1;
};

// The strict rule of the natural order: raises ConvertError for the first of
// `names` that breaks it, its message "NAME:LINE: ...", the names being the
// chunk's lines from `lineBase` on; nothing with any length or in the
// collation order. Called with the GIL held.
void CheckNumbers(const std::vector<std::string_view>& names, const OrderChoice& choice,
                  const ChunkPlace& place, std::size_t lineBase = 0);

// Record keys in the order asked for: the natural order's, or a collation's
// of its own (the key functions may use the cached one meanwhile).
class Keys {
 public:
  explicit Keys(const OrderChoice& choice);

  void Of(std::string_view name, std::string& key) const;
  const Collation* collation() const noexcept { return collation_.get(); }

 private:
  std::unique_ptr<Collation> collation_;
};

// The keys of Keys for the library's layout on `threads` threads, a copy of
// the collation for each; with `stop`, the layout ends with EStopped soon
// after it is set.
class ThreadKeys : public external::RecordKeys {
 public:
  ThreadKeys(const Keys& keys, unsigned threads, const std::atomic<bool>* stop = nullptr);

  void Of(unsigned slice, std::uint32_t line, std::string_view name,
          std::string& key) const override;

 private:
  std::vector<std::unique_ptr<Collation>> collations_;
  const std::atomic<bool>* stop_;
};

// The chunk's order: the library's stable sort on `threads` threads (0: its
// default), with -r's groups reversed; with `stop`, it ends with EStopped
// soon after that is set.
std::vector<std::uint32_t> OrderOf(const std::vector<std::string_view>& names, const Keys& keys,
                                   bool reverse, unsigned threads,
                                   const std::atomic<bool>* stop = nullptr);

// The threads= argument: None for the library's default (0), else 0 or
// more; ValueError below 0.
unsigned ThreadsOf(const pybind11::object& threads);

// The threads a call runs on: `threads`, or by the one core-count rule
// (vesmarin::AvailableCores) for 0.
unsigned ThreadsToRun(unsigned threads);

// The budget= argument: None for no bound (0), else 1 or more bytes;
// ValueError otherwise.
std::uint64_t BudgetOf(const pybind11::object& budget);

// The temp_dir= argument: the folder given, else $TMPDIR, else /tmp.
std::string TempFolderOf(const pybind11::object& folder);

}  // namespace vesmarin::python
