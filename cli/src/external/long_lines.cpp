#include "external/long_lines.h"

#include <algorithm>
#include <cstring>

#include "name_output.h"
#include "vesmarin/external/run_format.h"
#include "vesmarin/key_range.h"

namespace vesmarin::cli {
namespace {

// The bytes read or written at a time.
constexpr std::size_t kBlock = 1 << 16;
// The key's bytes a stand-in holds.
constexpr std::size_t kHeldKey = 1 << 12;

// The bytes of one file a block at a time, or of a key held in memory.
class KeyBytes {
 public:
  KeyBytes(const Run* file, std::string_view held) : held_(held) {
    if (file != nullptr) source_.emplace(file->file, file->folder, "", 0);
  }

  // The next bytes, empty at the end.
  std::string_view Next() {
    if (!source_) {
      const std::string_view all = held_;
      held_ = {};
      return all;
    }
    block_.resize(kBlock);
    return {block_.data(), source_->Read(block_.data(), block_.size())};
  }

 private:
  std::optional<RunFileSource> source_;
  std::string_view held_;
  std::string block_;
};

// Compares two byte streams as memcmp and then their lengths do.
int CompareStreams(KeyBytes& a, KeyBytes& b) {
  std::string_view x = a.Next();
  std::string_view y = b.Next();
  for (;;) {
    if (x.empty() || y.empty()) {
      if (x.empty() && y.empty()) return 0;
      return x.empty() ? -1 : 1;
    }
    const std::size_t size = std::min(x.size(), y.size());
    if (const int order = std::memcmp(x.data(), y.data(), size); order != 0) return order;
    x.remove_prefix(size);
    y.remove_prefix(size);
    if (x.empty()) x = a.Next();
    if (y.empty()) y = b.Next();
  }
}

// A line's bytes by index from its file, a block at a time: read forwards,
// from the index asked for again where one goes back.
class FileLine {
 public:
  explicit FileLine(const Run& text) : text_(text) {}

  std::size_t size() const noexcept { return static_cast<std::size_t>(text_.size); }
  char operator[](std::size_t at) const {
    if (at < begin_ || at >= begin_ + got_) Load(at);
    return block_[at - begin_];
  }

 private:
  void Load(std::size_t at) const {
    if (!source_ || at != begin_ + got_) {
      source_.emplace(text_.file, text_.folder, "", at);
    }
    block_.resize(kBlock);
    begin_ = at;
    got_ = source_->Read(block_.data(), block_.size());
    if (got_ == 0) source_->CutShort();
  }

  const Run& text_;
  mutable std::optional<RunFileSource> source_;
  mutable std::string block_;
  mutable std::size_t begin_ = 0;
  mutable std::size_t got_ = 0;
};

// Calls take(piece) for bytes [begin, end) of the line in `text`.
template <class Take>
void ReadRange(const Run& text, std::uint64_t begin, std::uint64_t end, const Take& take) {
  if (begin >= end) return;
  RunFileSource source(text.file, text.folder, "", begin);
  std::string block(kBlock, '\0');
  for (std::uint64_t at = begin; at < end;) {
    const std::size_t got = source.Read(
        block.data(), static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), end - at)));
    if (got == 0) source.CutShort();
    take(std::string_view(block.data(), got));
    at += got;
  }
}

// The natural key of bytes [begin, end) of the line in `text`, handed to
// emit(key) a piece at a time (each piece then emptied): with a zero byte
// after it where `terminated`, every byte turned round where `reverse`, as
// KeyedOrder::LineSortKey lays out a key. Returns the scan of the bytes.
template <class Emit>
external::NaturalKeyScan EmitKey(const Run& text, std::uint64_t begin, std::uint64_t end,
                                 bool terminated, bool reverse, const Emit& emit) {
  external::NaturalKeyScan scan;
  ReadRange(text, begin, end, [&](std::string_view piece) { scan.Add(piece); });
  scan.Finish();
  external::NaturalKeyWriter writer(scan);
  std::string key;
  const auto hand = [&] {
    if (reverse) {
      for (char& byte : key) byte = static_cast<char>(~byte);
    }
    emit(key);
    key.clear();
  };
  ReadRange(text, begin, end, [&](std::string_view piece) {
    writer.Add(piece, key);
    hand();
  });
  writer.Finish(key);
  if (terminated) key.push_back('\0');
  hand();
  return scan;
}

}  // namespace

LongLines::LongLines(std::vector<std::string> folders, std::string compress)
    : folders_(std::move(folders)), runFolders_(folders_), compress_(std::move(compress)) {}

void LongLines::Begin() {
  lines_.emplace_back();
  Line& line = lines_.back();
  line.text = runFolders_.NewRun();
  writing_.emplace(line.text.file, line.text.folder, "");
}

void LongLines::Add(std::string_view bytes) {
  writing_->Write(bytes);
  lines_.back().text.size += bytes.size();
}

void LongLines::End(std::uint64_t position) {
  writing_->Close();
  writing_.reset();
  Finish(lines_.back(), position);
}

void LongLines::Finish(Line& line, std::uint64_t position) {
  // The key from the line's file, written to its own a piece at a time; its
  // first bytes go in the record.
  line.key = runFolders_.NewRun();
  std::string held;
  {
    RunFileSink sink(line.key.file, line.key.folder, "");
    const auto emit = [&](const std::string& key) {
      if (held.size() < kHeldKey) held.append(key, 0, std::min(key.size(), kHeldKey - held.size()));
      sink.Write(key);
      line.key.size += key.size();
    };
    WriteKey(line, emit);
    sink.Close();
  }
  // The run of the one record that stands in for the line.
  Run run = runFolders_.NewRun();
  RunFileWriter writer(run, compress_);
  std::string record;
  external::AppendRecord(record, held, external::StandInName(lines_.size() - 1), position);
  writer.Records().AddRecords(record, {});
  run.size = writer.Records().Size();
  writer.Finish();
  runs_.push_back(std::move(run));
}

template <class Emit>
void LongLines::WriteKey(Line& line, const Emit& emit) {
  if (keyed_ == nullptr) {
    const external::NaturalKeyScan scan = EmitKey(line.text, 0, line.text.size, false, false, emit);
    line.fits = scan.NumberFits();
    line.digitsBegin = scan.Begin();
    line.digitsEnd = scan.End();
    numbersFit_ = numbersFit_ && line.fits;
    return;
  }
  // As KeyedOrder::LineSortKey: each key's text, then the whole line.
  const FileLine text(line.text);
  for (const LineKey& key : keyed_->Keys()) {
    const auto [begin, end] = KeyRange(text, key, keyed_->Split());
    EmitKey(line.text, begin, end, true, key.reverse, emit);
  }
  if (lastResort_) EmitKey(line.text, 0, line.text.size, false, false, emit);
}

bool LongLines::NumberFits(std::string_view standIn) const {
  return lines_[external::StandInId(standIn)].fits;
}

EConvertError LongLines::NumberError(std::string_view standIn) const {
  const Line& line = lines_[external::StandInId(standIn)];
  RunFileSource source(line.text.file, line.text.folder, "", 0);
  std::string run;
  std::string block(kBlock, '\0');
  for (std::uint64_t at = 0; at < line.digitsEnd;) {
    const std::size_t got = source.Read(block.data(), block.size());
    if (got == 0) break;
    const std::uint64_t from = std::max(at, line.digitsBegin);
    const std::uint64_t to = std::min(at + got, line.digitsEnd);
    if (from < to) run.append(block, from - at, to - from);
    at += got;
  }
  return EConvertError::OfRun(run);
}

void LongLines::Write(std::string_view standIn, int fd) const {
  const Line& line = lines_[external::StandInId(standIn)];
  RunFileSource source(line.text.file, line.text.folder, "", 0);
  std::string block(kBlock, '\0');
  for (;;) {
    const std::size_t got = source.Read(block.data(), block.size());
    if (got == 0) break;
    WriteAll(fd, {block.data(), got});
  }
}

int LongLines::CompareWhole(const external::Record& a, const external::Record& b) const {
  // Two long lines are compared once: the merge may meet them again and again.
  if (!external::IsStandIn(a.name) || !external::IsStandIn(b.name)) return CompareKeys(a, b);
  const std::pair<std::uint64_t, std::uint64_t> pair{external::StandInId(a.name),
                                                     external::StandInId(b.name)};
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (const auto known = compared_.find(pair); known != compared_.end()) return known->second;
  }
  const int order = CompareKeys(a, b);
  const std::lock_guard<std::mutex> lock(mutex_);
  compared_[pair] = order;
  return order;
}

int LongLines::CompareKeys(const external::Record& a, const external::Record& b) const {
  const auto bytesOf = [this](const external::Record& record) {
    return external::IsStandIn(record.name)
               ? KeyBytes(&lines_[external::StandInId(record.name)].key, {})
               : KeyBytes(nullptr, record.key);
  };
  KeyBytes x = bytesOf(a);
  KeyBytes y = bytesOf(b);
  const int order = CompareStreams(x, y);
  return order < 0 ? -1 : order > 0 ? 1 : 0;
}

}  // namespace vesmarin::cli
