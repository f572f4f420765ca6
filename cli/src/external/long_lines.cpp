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

// A long line's key made again from its file, a piece at a time.
class LineKeyPieces {
 public:
  explicit LineKeyPieces(const LongLines::Line& line) : line_(line) {}

  // The next bytes, empty at the end.
  std::string_view Next() {
    const std::vector<LongLines::KeySection>& sections = line_.sections;
    for (key_.clear(); key_.empty() && section_ < sections.size();) {
      const LongLines::KeySection& section = sections[section_];
      if (!writer_) {
        writer_.emplace(section.scan);
        at_ = section.begin;
        if (section.begin < section.end) {
          source_.emplace(line_.text.file, line_.text.folder, "", section.begin);
        }
      }
      if (at_ < section.end) {
        block_.resize(kBlock);
        const std::size_t got = source_->Read(
            block_.data(),
            static_cast<std::size_t>(std::min<std::uint64_t>(block_.size(), section.end - at_)));
        if (got == 0) source_->CutShort();
        writer_->Add({block_.data(), got}, key_);
        at_ += got;
      } else {
        writer_->Finish(key_);
        if (section.terminated) key_.push_back('\0');
        writer_.reset();
        source_.reset();
        ++section_;
      }
      if (section.reverse) {
        for (char& byte : key_) byte = static_cast<char>(~byte);
      }
    }
    return key_;
  }

 private:
  const LongLines::Line& line_;
  std::size_t section_ = 0;
  std::optional<external::NaturalKeyWriter> writer_;
  std::optional<RunFileSource> source_;
  std::uint64_t at_ = 0;
  std::string block_;
  std::string key_;
};

// The bytes of a long line's key, or of a key held whole.
class KeyBytes {
 public:
  explicit KeyBytes(const LongLines::Line& line) : pieces_(std::in_place, line) {}
  explicit KeyBytes(std::string_view held) : held_(held) {}

  // The next bytes, empty at the end.
  std::string_view Next() {
    if (pieces_) return pieces_->Next();
    const std::string_view all = held_;
    held_ = {};
    return all;
  }

 private:
  std::optional<LineKeyPieces> pieces_;
  std::string_view held_;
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

// A long line read from its file, a block at a time from where the
// collation asks.
class FileText final : public LongText {
 public:
  explicit FileText(const Run& text) noexcept : text_(text) {}

  std::uint64_t Size() const override { return text_.size; }
  std::size_t Read(std::uint64_t at, char* bytes, std::size_t room) override {
    if (at >= text_.size) return 0;
    room = static_cast<std::size_t>(std::min<std::uint64_t>(room, text_.size - at));
    if (!source_ || at != next_) source_.emplace(text_.file, text_.folder, "", at);
    std::size_t done = 0;
    while (done < room) {
      const std::size_t got = source_->Read(bytes + done, room - done);
      if (got == 0) source_->CutShort();
      done += got;
    }
    next_ = at + done;
    return done;
  }

 private:
  const Run& text_;
  std::optional<RunFileSource> source_;
  std::uint64_t next_ = 0;  // where source_ reads next
};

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
  std::string held;
  if (collation_) {
    FileText text(line.text);
    held.resize(kHeldKey);
    const std::lock_guard<std::mutex> lock(collating_);
    held.resize(
        collation_->LongKeyStart(text, reinterpret_cast<std::uint8_t*>(held.data()), held.size()));
  } else if (keyed_ == nullptr) {
    line.sections.push_back(Section(line, 0, line.text.size, false, false));
    line.fits = line.sections.back().scan.NumberFits();
    numbersFit_ = numbersFit_ && line.fits;
  } else {
    // As KeyedOrder::LineSortKey: each key's text, then the whole line.
    const FileLine text(line.text);
    for (const LineKey& key : keyed_->Keys()) {
      const auto [begin, end] = KeyRange(text, key, keyed_->Split());
      line.sections.push_back(Section(line, begin, end, true, key.reverse));
    }
    if (lastResort_) line.sections.push_back(Section(line, 0, line.text.size, false, false));
  }
  // The key's first bytes go in the record that stands in for the line, the
  // one record of its run.
  LineKeyPieces pieces(line);
  for (std::string_view piece = pieces.Next(); !piece.empty() && held.size() < kHeldKey;
       piece = pieces.Next()) {
    held.append(piece.substr(0, kHeldKey - held.size()));
  }
  Run run = runFolders_.NewRun();
  RunFileWriter writer(run, compress_);
  std::string record;
  external::AppendRecord(record, held, external::StandInName(lines_.size() - 1), position);
  writer.Records().AddRecords(record, {});
  run.size = writer.Records().Size();
  writer.Finish();
  runs_.push_back(std::move(run));
}

LongLines::KeySection LongLines::Section(const Line& line, std::uint64_t begin, std::uint64_t end,
                                         bool terminated, bool reverse) const {
  KeySection section{begin, end, {}, terminated, reverse};
  ReadRange(line.text, begin, end, [&](std::string_view piece) { section.scan.Add(piece); });
  section.scan.Finish();
  return section;
}

bool LongLines::NumberFits(std::string_view standIn) const {
  return lines_[external::StandInId(standIn)].fits;
}

EConvertError LongLines::NumberError(std::string_view standIn) const {
  const Line& line = lines_[external::StandInId(standIn)];
  const external::NaturalKeyScan& scan = line.sections.front().scan;
  RunFileSource source(line.text.file, line.text.folder, "", 0);
  std::string run;
  std::string block(kBlock, '\0');
  for (std::uint64_t at = 0; at < scan.End();) {
    const std::size_t got = source.Read(block.data(), block.size());
    if (got == 0) break;
    const std::uint64_t from = std::max(at, scan.Begin());
    const std::uint64_t to = std::min(at + got, scan.End());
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

int LongLines::CompareCollated(const external::Record& a, const external::Record& b) const {
  const bool aLong = external::IsStandIn(a.name);
  const bool bLong = external::IsStandIn(b.name);
  const auto fileOf = [this](const external::Record& record) {
    return FileText(lines_[external::StandInId(record.name)].text);
  };
  if (aLong && bLong) {
    // Two long lines: the lines themselves, read from their files.
    FileText x = fileOf(a);
    FileText y = fileOf(b);
    const std::lock_guard<std::mutex> lock(collating_);
    return collation_->CompareLong(x, y);
  }
  // A long line and a record whose key is whole (a line held, or a bound
  // of the merge's ranges, which has no line): the long line's key as far
  // as one byte past the other's.
  const external::Record& other = aLong ? b : a;
  FileText text = fileOf(aLong ? a : b);
  std::string start(other.key.size() + 1, '\0');
  {
    const std::lock_guard<std::mutex> lock(collating_);
    start.resize(collation_->LongKeyStart(text, reinterpret_cast<std::uint8_t*>(start.data()),
                                          start.size()));
  }
  const std::string_view whole = other.key;
  const int order = std::string_view(start).compare(whole);
  return aLong ? order : -order;
}

int LongLines::CompareKeys(const external::Record& a, const external::Record& b) const {
  if (collation_) return CompareCollated(a, b);
  const auto bytesOf = [this](const external::Record& record) {
    return external::IsStandIn(record.name) ? KeyBytes(lines_[external::StandInId(record.name)])
                                            : KeyBytes(record.key);
  };
  KeyBytes x = bytesOf(a);
  KeyBytes y = bytesOf(b);
  const int order = CompareStreams(x, y);
  return order < 0 ? -1 : order > 0 ? 1 : 0;
}

}  // namespace vesmarin::cli
