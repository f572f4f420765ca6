#include "piece_merge.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include "chunk_names.h"
#include "chunk_sort_docstrings.h"
#include "interruptible.h"
#include "vesmarin/external/range_plan.h"
#include "vesmarin/external/ranged_merge.h"
#include "vesmarin/internal/stop_check.h"

namespace py = pybind11;

namespace vesmarin::python {
namespace {

using external::Record;

// The bytes of merged names a range may take, without a budget; a merge
// of less than two ranges' bytes runs as one range on one thread.
constexpr std::uint64_t kRangeBytes = 4 << 20;

// A record's position: its piece's place among the pieces, then the offset
// of its line in the piece, so that the merge keeps equal names in the
// pieces' order and the order they have in each, and a range's bound (a
// sampled record) is no other record.
std::uint64_t PiecePosition(std::size_t piece, std::size_t offset) {
  return (static_cast<std::uint64_t>(piece) << 40) | offset;
}

// One sorted piece read name by name from a line's start, each keyed as it
// is read.
class PieceSource : public external::RecordSource {
 public:
  PieceSource(std::string_view text, std::size_t piece, std::size_t offset, const Keys& keys)
      : text_(text), piece_(piece), at_(offset), keys_(keys) {}

  bool Next() override {
    if (at_ >= text_.size()) return false;
    const void* end = std::memchr(text_.data() + at_, '\n', text_.size() - at_);
    const std::size_t stop =
        end ? static_cast<std::size_t>(static_cast<const char*>(end) - text_.data()) : text_.size();
    const std::string_view name = text_.substr(at_, stop - at_);
    keys_.Of(name, key_);
    current_ = {key_, name, PiecePosition(piece_, at_)};
    at_ = stop + 1;
    return true;
  }

 private:
  std::string_view text_;
  std::size_t piece_;
  std::size_t at_;
  const Keys& keys_;
  std::string key_;
};

// The pieces opened from a line's start, with keys of a collation of each
// merging thread's own.
class PieceOpener : public external::RunOpener {
 public:
  PieceOpener(const std::vector<std::string_view>& texts, const OrderChoice& choice)
      : texts_(texts), choice_(choice) {}

  std::unique_ptr<external::RecordSource> Open(std::size_t run, std::uint64_t offset,
                                               std::size_t) override {
    const Keys* keys = nullptr;
    {
      const std::lock_guard lock(mutex_);
      std::unique_ptr<Keys>& own = keys_[std::this_thread::get_id()];
      if (!own) own = std::make_unique<Keys>(choice_);
      keys = own.get();
    }
    return std::make_unique<PieceSource>(texts_[run], run, offset, *keys);
  }

 private:
  const std::vector<std::string_view>& texts_;
  const OrderChoice& choice_;
  std::mutex mutex_;
  std::map<std::thread::id, std::unique_ptr<Keys>> keys_;
};

// Each range's names in its slot, handed on in order to `out`; the merge
// ends with EStopped soon after `stop` is set.
class JoinedNames : public external::MergeSink {
 public:
  JoinedNames(unsigned slots, std::function<void(std::string_view)> out,
              const std::atomic<bool>& stop)
      : slots_(slots), out_(std::move(out)), stop_(&stop) {}

  void Take(unsigned slot, const Record& record) override {
    Slot& at = slots_[slot];
    stop_.At(at.count);
    at.bytes.append(record.name);
    at.bytes.push_back('\n');
    ++at.count;
  }
  void Finish(unsigned slot) override {
    out_(slots_[slot].bytes);
    slots_[slot].bytes.clear();
  }
  std::uint64_t Count() const noexcept {
    std::uint64_t count = 0;
    for (const Slot& slot : slots_) count += slot.count;
    return count;
  }

 private:
  // A cache line each, as each is another thread's.
  struct alignas(64) Slot {
    std::string bytes;
    std::uint64_t count = 0;
  };

  std::vector<Slot> slots_;
  std::function<void(std::string_view)> out_;
  internal::StopCheck stop_;
};

// The pieces of a merge, held while it runs, and its settings.
struct PieceMerge {
  std::vector<py::object> held;
  std::vector<std::string_view> texts;
  std::vector<std::vector<external::Sample>> samples;
  std::uint64_t size = 0;  // the merged bytes
  OrderChoice choice;
  bool reverse = false;
  unsigned threads = 1;
  std::uint64_t target = kRangeBytes;
};

// A sample every `step` bytes of a piece, at the start of a line.
std::vector<external::Sample> SamplesOf(std::string_view text, std::size_t piece,
                                        std::uint64_t step, const Keys& keys,
                                        const internal::StopCheck& stop) {
  std::vector<external::Sample> samples;
  std::string key;
  for (std::size_t at = 0; at < text.size();) {
    stop.At(samples.size());
    const std::size_t end = std::min(text.find('\n', at), text.size());
    keys.Of(text.substr(at, end - at), key);
    samples.push_back({key, PiecePosition(piece, at), at});
    const std::size_t next = std::min<std::size_t>(text.size(), at + step);
    const std::size_t start = text.find('\n', std::max(next, end + 1) - 1);
    at = start == std::string_view::npos ? text.size() : start + 1;
  }
  return samples;
}

PieceMerge PrepareMerge(const py::handle& pieces, const std::string& order, bool reverse,
                        const py::object& locale, const py::object& threads,
                        const py::object& budget) {
  PieceMerge merge;
  merge.choice = ChooseOrder(order, locale, true);
  merge.reverse = reverse;
  merge.threads = ThreadsToRun(ThreadsOf(threads));
  if (const std::uint64_t bytes = BudgetOf(budget); bytes > 0) {
    merge.target = std::clamp<std::uint64_t>(bytes / (3 * merge.threads), 16 << 10, 32 << 20);
  }
  for (const py::handle piece : pieces) {
    merge.texts.push_back(BytesOf(piece, "a piece"));
    merge.held.push_back(py::reinterpret_borrow<py::object>(piece));
    merge.size += merge.texts.back().size();
    if (!merge.texts.back().empty() && merge.texts.back().back() != '\n') ++merge.size;
  }
  if (merge.size < 2 * merge.target) merge.threads = 1;
  return merge;
}

// The merge of the pieces into out(), on this thread and the ranges'.
std::uint64_t MergeUnlessStopped(PieceMerge& merge,
                                 const std::function<void(std::string_view)>& out,
                                 const std::atomic<bool>& stop) {
  const internal::StopCheck check(&stop);
  const external::RecordOrder order(merge.reverse);
  std::vector<external::RunSamples> samples;
  if (merge.threads > 1) {
    const Keys keys(merge.choice);
    // A range reads each piece from the last sample before its bound: a
    // sample every quarter of a range's share of a piece keeps what it
    // reads and keys in vain to about a quarter of its own bytes.
    const std::uint64_t step = std::clamp<std::uint64_t>(
        merge.target / (4 * std::max<std::size_t>(merge.texts.size(), 1)), 256, 1 << 20);
    for (std::size_t k = 0; k < merge.texts.size(); ++k) {
      merge.samples.push_back(SamplesOf(merge.texts[k], k, step, keys, check));
    }
    for (std::size_t k = 0; k < merge.texts.size(); ++k) {
      samples.push_back({merge.samples[k], merge.texts[k].size()});
    }
  }
  const external::RangePlan plan =
      external::PlanMerge(samples, merge.threads, merge.target, false, order);
  PieceOpener opener(merge.texts, merge.choice);
  external::RunsToMerge runs;
  runs.samples.assign(merge.samples.begin(), merge.samples.end());
  runs.samples.resize(merge.texts.size());
  runs.order = order;
  runs.opener = &opener;
  JoinedNames joined(plan.threads, out, stop);
  external::MergeInRanges(runs, plan, joined);
  return joined.Count();
}

// Merges the pieces into out() on a thread of its own that ends early when
// a signal comes (RunInterruptibly), the GIL released; the number of names.
std::uint64_t RunMerge(PieceMerge& merge, const std::function<void(std::string_view)>& out) {
  std::uint64_t count = 0;
  RunInterruptibly(
      [&](const std::atomic<bool>& stop) { count = MergeUnlessStopped(merge, out, stop); });
  return count;
}
py::bytes MergeSorted(const py::handle& pieces, const std::string& order, bool reverse,
                      const py::object& locale, const py::object& threads,
                      const py::object& budget) {
  PieceMerge merge = PrepareMerge(pieces, order, reverse, locale, threads, budget);
  PyObject* merged = PyBytes_FromStringAndSize(nullptr, static_cast<Py_ssize_t>(merge.size));
  if (merged == nullptr) throw py::error_already_set();
  py::object result = py::reinterpret_steal<py::object>(merged);
  char* into = PyBytes_AS_STRING(merged);
  RunMerge(merge, [&into](std::string_view bytes) {
    std::memcpy(into, bytes.data(), bytes.size());
    into += bytes.size();
  });
  return py::reinterpret_steal<py::bytes>(result.release());
}

// The file the merged names go to; a regular file is removed again unless
// Keep is called, so that no half-written range is left.
class MergedFile {
 public:
  explicit MergedFile(std::string path) : path_(std::move(path)) {
    fd_ = open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ < 0) Raise();
    struct stat status {};
    regular_ = fstat(fd_, &status) == 0 && S_ISREG(status.st_mode);
  }
  ~MergedFile() {
    if (fd_ >= 0) close(fd_);
    if (!kept_ && regular_) unlink(path_.c_str());
  }
  MergedFile(const MergedFile&) = delete;
  MergedFile& operator=(const MergedFile&) = delete;

  // Called with the GIL released: an error is raised once it is back. The
  // merge hands on a few records at a time: written a block at a time.
  void Write(std::string_view bytes) {
    buffer_.append(bytes);
    if (buffer_.size() >= kBlock) Flush();
  }
  void Keep() {
    Flush();
    const int closed = close(fd_);
    fd_ = -1;
    if (error_ == 0 && closed != 0) error_ = errno;
    if (error_ != 0) Raise();
    kept_ = true;
  }

 private:
  static constexpr std::size_t kBlock = 1 << 20;

  void Flush() {
    std::string_view bytes = buffer_;
    while (!bytes.empty() && error_ == 0) {
      const ssize_t written = write(fd_, bytes.data(), bytes.size());
      if (written < 0 && errno == EINTR) continue;
      if (written < 0) error_ = errno;
      if (written > 0) bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    buffer_.clear();
  }

  [[noreturn]] void Raise() {
    errno = error_ != 0 ? error_ : errno;
    PyErr_SetFromErrnoWithFilename(PyExc_OSError, path_.c_str());
    throw py::error_already_set();
  }

  std::string path_;
  std::string buffer_;
  int fd_ = -1;
  int error_ = 0;
  bool regular_ = false;
  bool kept_ = false;
};

std::uint64_t MergeSortedToFile(const py::handle& pieces, const py::object& path,
                                const std::string& order, bool reverse, const py::object& locale,
                                const py::object& threads, const py::object& budget) {
  PieceMerge merge = PrepareMerge(pieces, order, reverse, locale, threads, budget);
  const std::string name =
      py::bytes(py::module_::import("os").attr("fsencode")(path)).cast<std::string>();
  MergedFile file(name);
  const std::uint64_t count =
      RunMerge(merge, [&file](std::string_view bytes) { file.Write(bytes); });
  file.Keep();
  return count;
}

}  // namespace

void AddPieceMerge(py::module_& m) {
  using namespace pybind11::literals;
  m.def("merge_sorted", &MergeSorted, "pieces"_a, "order"_a = "natural", py::kw_only(),
        "reverse"_a = false, "locale"_a = py::none(), "threads"_a = py::none(),
        "budget"_a = py::none(), doc::kMergeSorted);
  m.def("merge_sorted_to_file", &MergeSortedToFile, "pieces"_a, "path"_a, "order"_a = "natural",
        py::kw_only(), "reverse"_a = false, "locale"_a = py::none(), "threads"_a = py::none(),
        "budget"_a = py::none(), doc::kMergeSortedToFile);
}

}  // namespace vesmarin::python
