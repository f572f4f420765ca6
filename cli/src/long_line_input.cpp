// ChunkReader's lines too long for the budget: sent to the sink a read block
// at a time, so that no more than a block of them is held.
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "cli_errors.h"
#include "input_failure.h"
#include "memory_budget.h"
#include "name_chunks.h"

namespace vesmarin::cli {
namespace {

constexpr std::size_t kBlock = 1 << 20;

}  // namespace

bool ChunkReader::SendLongLine(Filling& filling) {
  NameChunk& chunk = filling.chunk;
  TextBuffer& bytes = chunk.input.bytes;
  InputFile& piece = chunk.input.files.back();
  if (!filling.continued) starts_.push_back({piece.name, count_});
  filling.continued = true;
  std::string after;
  SendLine(chunk.input.Text(), piece.name, piece.firstLine, after);
  longs_->End(count_++);
  chunk.firstPosition = count_;
  ++piece.firstLine;
  bytes.Release();  // the room the line took goes back
  if (!file_ && after.empty()) {
    // The file ended with the line: the next file starts the chunk.
    chunk.input.files.pop_back();
    filling.continued = false;
    return false;
  }
  std::memcpy(bytes.Room(after.size() + 1), after.data(), after.size());
  bytes.Commit(after.size());
  piece.begin = 0;
  piece.end = after.size();
  filling.ends = static_cast<std::uint64_t>(std::count(after.begin(), after.end(), Cut()));
  return CutAtBudget(filling, 0, 0);
}

bool ChunkReader::SendLastLine(Filling& filling, std::size_t at) {
  NameChunk& chunk = filling.chunk;
  InputFile& piece = chunk.input.files.back();
  const std::string_view text = chunk.input.Text();
  const std::string_view rest = text.substr(at);
  if (CutPoint(rest, separator_) != 0 ||
      InMemoryNeed(rest.size(), 1, filling.cost) < filling.budget) {
    return false;
  }
  const std::string_view own = text.substr(piece.begin, piece.end - piece.begin);
  const std::size_t line = piece.firstLine - 1 + LineOf(own, at - piece.begin, separator_);
  SendLine(rest, piece.name, line, carry_);
  // The room the line took goes back: the names before it are copied into
  // room of their own size.
  const std::string kept(text.substr(0, at));
  TextBuffer& bytes = chunk.input.bytes;
  bytes.Release();
  std::memcpy(bytes.Room(kept.size() + 1), kept.data(), kept.size());
  bytes.Commit(kept.size());
  piece.end = at;
  ended_ = true;  // its position once the chunk's names are counted
  return true;
}

void ChunkReader::SendLine(std::string_view start, const std::string& name, std::size_t line,
                           std::string& after) {
  // `start` holds no line end but perhaps a CR as its last byte, which ends
  // the line (a LF after it belongs to the same line end).
  const bool carriageReturn = separator_ == Separator::kLineEnd && start.back() == '\r';
  if (carriageReturn) start.remove_suffix(1);
  longs_->Begin();
  longs_->Add(start);
  ReadRestOfLine(name, line, carriageReturn, after);
  sent_ = true;
  if (separator_ == Separator::kLineEnd) {
    if (const void* nul = std::memchr(after.data(), '\0', after.size())) {
      const auto at = static_cast<std::size_t>(static_cast<const char*>(nul) - after.data());
      FailNul(name, line + LineOf(after, at, separator_));
    }
  }
}

void ChunkReader::ReadRestOfLine(const std::string& name, std::size_t line, bool carriageReturn,
                                 std::string& after) {
  std::string block(kBlock, '\0');
  bool ended = carriageReturn;
  bool skipLf = carriageReturn;
  while (file_) {
    const std::int64_t got = system::ReadSome(file_->Fd(), block.data(), block.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      FailInput(InputStep::kRead, name, errno);
    }
    if (got == 0) {
      file_.reset();
      break;
    }
    std::string_view read(block.data(), static_cast<std::size_t>(got));
    if (!ended) {
      const std::size_t end = separator_ == Separator::kNul
                                  ? read.find('\0')
                                  : std::min(read.find('\n'), read.find('\r'));
      const std::string_view part = read.substr(0, end);
      if (separator_ == Separator::kLineEnd && part.find('\0') != std::string_view::npos) {
        FailNul(name, line);
      }
      longs_->Add(part);
      if (end == std::string_view::npos) continue;
      ended = true;
      skipLf = read[end] == '\r';
      read.remove_prefix(end + 1);
      if (read.empty()) continue;
    }
    if (skipLf && read.front() == '\n') read.remove_prefix(1);
    after.assign(read);
    return;
  }
}

}  // namespace vesmarin::cli
