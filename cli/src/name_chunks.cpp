/*
 * Cuts the input files, read one after another, into chunks of whole names that keep near a memory
 * budget. Next puts the bytes left over from the last cut first, then reads blocks until
 * CutAtBudget finds the chunk full or the files run out, and only then splits the bytes into
 * names. The open file, the carried bytes, the line number and the name count live on between
 * calls, so each chunk depends on the one before it. The starts noted on the way let
 * PlaceOfPosition turn a position among all names back into a file and line.
 */
#include "name_chunks.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "cli_errors.h"
#include "input_failure.h"
#include "memory_budget.h"

namespace vesmarin::cli {
namespace {

constexpr std::size_t kReadSize = 1 << 20;

}  // namespace

// An LF wins even over a later CR: "a\nb\rc" gives 2. Without an LF, "a\rb\r" gives 2 as well,
// since the CR at its end could be the first half of a CR LF still being read.
std::size_t CutPoint(std::string_view text, Separator separator) {
  const std::size_t end = text.find_last_of(separator == Separator::kNul ? '\0' : '\n');
  if (end != std::string_view::npos) return end + 1;
  if (separator == Separator::kNul || text.size() < 2) return 0;
  const std::size_t cr = text.substr(0, text.size() - 1).find_last_of('\r');
  return cr != std::string_view::npos ? cr + 1 : 0;
}

// shown_ is measured against paths_, which must therefore stay declared before it. A list of
// another length is ignored and the paths name themselves.
ChunkReader::ChunkReader(std::vector<std::string> paths, Separator separator,
                         std::optional<SortCost> cost, std::vector<std::string> shown)
    : paths_(paths.empty() ? std::vector<std::string>{"-"} : std::move(paths)),
      shown_(shown.size() == paths_.size() ? std::move(shown) : paths_),
      separator_(separator),
      cost_(cost) {}

bool ChunkReader::Next(NameChunk& chunk, std::uint64_t budget, bool collation, unsigned threads,
                       internal::WorkerPool* pool) {
  Filling filling{chunk, budget, cost_.value_or(NameSortCost(collation))};
  chunk.names.reset();
  chunk.input.bytes.Clear();
  chunk.input.files.clear();
  chunk.firstPosition = count_;
  filling.continued = TakeCarry(filling);
  // The carried bytes alone may reach the budget, so they are tried before anything more is read;
  // the zeros have all of them scanned.
  for (bool done = filling.continued && CutAtBudget(filling, 0, 0); !done;) {
    if (!file_ && !OpenNext(chunk)) break;
    done = ReadBlock(filling);
  }
  if (chunk.input.bytes.Size() == 0 && Done()) return false;
  chunk.names.emplace(SplitNames(chunk.input, separator_, threads, pool));
  // Must run before count_ grows, as it adds the names of this chunk to the old count.
  NoteStarts(chunk, filling.continued);
  count_ += chunk.names->View().size();
  // The sent line follows the chunk's names, whose number is known only after the split. With 300
  // names from position 0 it gets 300, and the next chunk starts at 301.
  if (ended_) {
    longs_->End(count_++);
    ++line_;
    ended_ = false;
  }
  return true;
}

bool ChunkReader::TakeCarry(Filling& filling) {
  if (!file_) return false;
  NameChunk& chunk = filling.chunk;
  TextBuffer& bytes = chunk.input.bytes;
  chunk.input.files.push_back({shown_[next_ - 1], 0, carry_.size(), line_});
  std::memcpy(bytes.Room(carry_.size() + 1), carry_.data(), carry_.size());
  bytes.Commit(carry_.size());
  filling.ends = static_cast<std::uint64_t>(std::count(carry_.begin(), carry_.end(), Cut()));
  // The swap gives the memory back, which clear() need not do.
  std::string().swap(carry_);
  return true;
}

bool ChunkReader::OpenNext(NameChunk& chunk) {
  if (next_ >= paths_.size()) return false;
  const std::string& shown = shown_[next_];
  file_ = std::make_unique<system::ReadableFile>(paths_[next_++]);
  if (!file_->IsOpen()) FailInput(InputStep::kOpen, shown, errno);
  const std::size_t size = chunk.input.bytes.Size();
  chunk.input.files.push_back({shown, size, size, 1});
  return true;
}

bool ChunkReader::ReadBlock(Filling& filling) {
  NameChunk& chunk = filling.chunk;
  TextBuffer& bytes = chunk.input.bytes;
  InputFile& piece = chunk.input.files.back();
  char* room = bytes.Room(kReadSize);
  const std::int64_t got = system::ReadSome(file_->Fd(), room, kReadSize);
  if (got < 0) {
    if (errno == EINTR) return false;
    FailInput(InputStep::kRead, piece.name, errno);
  }
  // Only the file is closed: the chunk isn't full and may go on with the next one.
  if (got == 0) {
    file_.reset();
    return false;
  }
  const auto size = static_cast<std::size_t>(got);
  if (separator_ == Separator::kLineEnd) {
    if (const void* nul = std::memchr(room, '\0', size)) {
      bytes.Commit(static_cast<std::size_t>(static_cast<const char*>(nul) - room));
      const std::string_view text = chunk.input.Text().substr(piece.begin);
      FailNul(piece.name, piece.firstLine - 1 + LineOf(text, text.size(), separator_));
    }
  }
  const std::size_t before = bytes.Size();
  const std::uint64_t endsBefore = filling.ends;
  filling.ends += static_cast<std::uint64_t>(std::count(room, room + size, Cut()));
  bytes.Commit(size);
  piece.end = bytes.Size();
  return CutAtBudget(filling, before, endsBefore);
}

bool ChunkReader::CutAtBudget(Filling& filling, std::size_t before, std::uint64_t endsBefore) {
  NameChunk& chunk = filling.chunk;
  TextBuffer& bytes = chunk.input.bytes;
  const SortCost& cost = filling.cost;
  if (InMemoryNeed(bytes.Size(), filling.ends, cost) < filling.budget) return false;
  InputFile& piece = chunk.input.files.back();
  const std::string_view text = chunk.input.Text();
  // Earlier blocks were measured when they were read, so the scan begins at the new bytes.
  std::size_t reached = before;
  for (std::uint64_t seen = endsBefore;
       reached < text.size() && InMemoryNeed(reached, seen, cost) < filling.budget; ++reached) {
    if (text[reached] == Cut()) ++seen;
  }
  std::size_t at =
      piece.begin + CutPoint(text.substr(piece.begin, reached - piece.begin), separator_);
  if (at == piece.begin) at = piece.begin + CutPoint(text.substr(piece.begin), separator_);
  // No name ends in this piece. If it is the chunk's only one, the line goes to the sink or
  // reading goes on; if names of earlier files precede it, the cut falls at its start and the
  // whole piece is carried over.
  if (at == piece.begin && (chunk.input.files.size() == 1 || at == 0)) {
    return longs_ != nullptr && chunk.input.files.size() == 1 && SendLongLine(filling);
  }
  if (longs_ != nullptr && SendLastLine(filling, at)) return true;
  // Copied before the truncation, since the text is a view of that buffer.
  carry_.assign(text.substr(at));
  bytes.Truncate(at);
  piece.end = at;
  return true;
}

void ChunkReader::NoteStarts(const NameChunk& chunk, bool continued) {
  // Where the files start among all names, and the line the next piece of
  // the open file starts with.
  const std::span<const std::string_view> names = chunk.names->View();
  const char* const base = chunk.input.Text().data();
  std::size_t k = 0;
  for (std::size_t f = 0; f < chunk.input.files.size(); ++f) {
    const InputFile& piece = chunk.input.files[f];
    const std::size_t first = k;
    while (k < names.size() && static_cast<std::size_t>(names[k].data() - base) < piece.end) ++k;
    // A continued file was noted with an earlier chunk, even if all its bytes were carried over
    // then.
    if (f > 0 || !continued) starts_.push_back({piece.name, count_ + first});
    line_ = piece.firstLine + (k - first);
  }
}

std::string PlaceOfPosition(const std::vector<FileStart>& starts, std::uint64_t position) {
  const auto after = std::upper_bound(
      starts.begin(), starts.end(), position,
      [](std::uint64_t at, const FileStart& start) { return at < start.position; });
  if (after == starts.begin()) return "-";
  const FileStart& start = *(after - 1);
  return start.name + ":" + std::to_string(position - start.position + 1);
}

}  // namespace vesmarin::cli
