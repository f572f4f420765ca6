// The input read in chunks of whole names that each fit a memory budget, for
// input too large to sort at once: the files one after another, a pipe the
// same as a file.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "memory_budget.h"
#include "name_input.h"
#include "system/system_io.h"

namespace vesmarin::cli {

// Where one input file's names start among all names, from 0.
struct FileStart {
  std::string name;
  std::uint64_t position;
};

// One chunk: its bytes, a view of each of its names, and the position of its
// first name among all names.
struct NameChunk {
  InputText input;
  std::optional<NameViews> names;
  std::uint64_t firstPosition = 0;
};

// Where a line too long for the budget goes, a piece at a time as it is
// read, in place of a chunk: Begin, Add for each piece, End with the line's
// position among all names.
class LongLineSink {
 public:
  virtual ~LongLineSink() = default;
  virtual void Begin() = 0;
  virtual void Add(std::string_view bytes) = 0;
  virtual void End(std::uint64_t position) = 0;
};

class ChunkReader {
 public:
  // With `cost`, a chunk's need is counted at that cost whatever order Next
  // is given (lines sorted by keys cost more than names). With `shown`, one
  // name for each path, the files are named so in messages and positions
  // (a copy of an input read under the input's own name).
  ChunkReader(std::vector<std::string> paths, Separator separator,
              std::optional<SortCost> cost = std::nullopt, std::vector<std::string> shown = {});

  // Fills `chunk` with the next whole names: as many as InMemoryNeed counts
  // within `budget`, and at least one. A name cut by the budget goes to the
  // next chunk. Returns false, `chunk` left empty, once every name has been
  // read. Throws InputError as ReadInputs does, the line counted in the whole
  // file.
  bool Next(NameChunk& chunk, std::uint64_t budget, bool collation, unsigned threads,
            internal::WorkerPool* pool = nullptr);

  // Lines that alone reach the budget go to `sink` from now on, none of
  // their bytes held beyond a read block; without it they are held whole.
  void SendLongLines(LongLineSink* sink) noexcept { longs_ = sink; }
  // Whether a line went to the sink.
  bool SentLongLines() const noexcept { return sent_; }

  // Whether every input has been read to its end.
  bool Done() const noexcept { return next_ >= paths_.size() && !file_ && carry_.empty(); }

  // The names handed out so far.
  std::uint64_t Count() const noexcept { return count_; }

  // Where each file read so far starts.
  const std::vector<FileStart>& Starts() const noexcept { return starts_; }

 private:
  // One chunk being filled: the memory it may take at `cost`, and the
  // separators read, which count about its names.
  struct Filling {
    NameChunk& chunk;
    std::uint64_t budget;
    SortCost cost;
    std::uint64_t ends = 0;
    bool continued = false;  // the chunk's first piece goes on with a file begun before
  };

  char Cut() const noexcept { return separator_ == Separator::kNul ? '\0' : '\n'; }
  // The piece of the file being read that the last chunk left, put first;
  // false where no file was left open.
  bool TakeCarry(Filling& filling);
  // Opens the next input file; false once all have been read.
  bool OpenNext(NameChunk& chunk);
  // Reads one block of the open file, closing it at its end: whether the
  // chunk is full.
  bool ReadBlock(Filling& filling);
  // Whether the chunk is full, bytes from `before` on being new (with
  // `endsBefore` separators before them): then it ends where the budget is
  // reached, after the last whole name before that place, or after the first
  // name that reaches past it, and the rest is carried over.
  bool CutAtBudget(Filling& filling, std::size_t before, std::uint64_t endsBefore);
  // Lines that alone reach the budget, sent to the sink (long_line_input.cpp).
  // The chunk, which holds only the start of one line, reaches the budget:
  // the line goes to the sink as the file is read on to its end, and the
  // chunk goes on after it. Whether the chunk is then full.
  bool SendLongLine(Filling& filling);
  // Where the chunk is cut at `at` and what follows is the start of one line
  // that alone reaches the budget: that line goes to the sink, what follows
  // it is carried over, and true.
  bool SendLastLine(Filling& filling, std::size_t at);
  // Sends the line that `start` begins, line `line` of file `name`, reading
  // the open file on to its end; what follows it, read with it, in `after`.
  void SendLine(std::string_view start, const std::string& name, std::size_t line,
                std::string& after);
  void ReadRestOfLine(const std::string& name, std::size_t line, bool carriageReturn,
                      std::string& after);
  // Where the chunk's files start among all names, and the line the open
  // file goes on at.
  void NoteStarts(const NameChunk& chunk, bool continued);

  std::vector<std::string> paths_;
  std::vector<std::string> shown_;  // each path's name in messages
  Separator separator_;
  std::optional<SortCost> cost_;
  std::size_t next_ = 0;                        // the next file to open
  std::unique_ptr<system::ReadableFile> file_;  // the file being read
  std::string carry_;                           // the start of a name cut by the last chunk
  std::size_t line_ = 1;                        // the line the carried bytes start
  std::uint64_t count_ = 0;
  std::vector<FileStart> starts_;
  LongLineSink* longs_ = nullptr;
  bool sent_ = false;
  bool ended_ = false;  // a line sent after the chunk's last name, its position not yet given
};

// Where a chunk may end within `text`: after its last LF (NUL with -z), or
// after its last CR that is not its last byte (a CR LF may be cut in two
// otherwise). 0 when there is no such place.
std::size_t CutPoint(std::string_view text, Separator separator);

// "FILE:LINE" of the name at `position` among all names.
std::string PlaceOfPosition(const std::vector<FileStart>& starts, std::uint64_t position);

}  // namespace vesmarin::cli
