// A sorted chunk of names laid out as a run's records: each record sharing
// what it can with the one before, a sample every so often, which shares
// nothing, so that a merge may start reading there.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vesmarin/collation.h"
#include "vesmarin/external/run_format.h"
#include "vesmarin/external/stand_in.h"

namespace vesmarin::external {

// Records laid out in order, one sampled whenever `sampleBytes` bytes have
// been laid out since the last sample, and the first.
class RunLayout {
 public:
  explicit RunLayout(std::uint64_t sampleBytes = 0) : sampleBytes_(sampleBytes) {}

  // Starts anew: nothing laid out, the next record sampled.
  void Restart() noexcept {
    bytes_.clear();
    samples_.clear();
    written_ = 0;
    sampledAt_ = 0;
    started_ = false;
  }
  // The next record is sampled, as where the record before it is another
  // thread's; the bytes go on counting.
  void Break() noexcept { started_ = false; }

  // Appends `record`, sharing with `before`, the record laid out just before
  // it (not read for the first record or a sampled one).
  void Add(const Record& record, const Record& before) {
    const std::uint64_t offset = written_ + bytes_.size();
    // A stand-in holds only part of its key: never a sample.
    const bool sampled =
        (!started_ || offset - sampledAt_ >= sampleBytes_) && !IsStandIn(record.name);
    if (sampled) {
      samples_.push_back({std::string(record.key), record.position, bytes_.size()});
      sampledAt_ = offset;
    }
    AppendRecord(bytes_, record.key, record.name, record.position,
                 sampled || !started_ ? nullptr : &before);
    started_ = true;
  }

  // The records laid out and their samples, offsets from the start of the
  // bytes.
  const std::string& Bytes() const noexcept { return bytes_; }
  const std::vector<Sample>& Samples() const noexcept { return samples_; }

  // Hands what is laid out to `writer` and empties it; offsets go on
  // counting from the bytes handed.
  void MoveTo(RunWriter& writer) {
    writer.AddRecords(bytes_, samples_);
    written_ += bytes_.size();
    bytes_.clear();
    samples_.clear();
  }

 private:
  std::uint64_t sampleBytes_;
  std::string bytes_;
  std::vector<Sample> samples_;
  std::uint64_t written_ = 0;    // the bytes handed on before bytes_
  std::uint64_t sampledAt_ = 0;  // the offset of the last sample
  bool started_ = false;
};

// The natural order's key of `name` (vesmarin/sort_key.h), in `key`.
void NaturalRecordKey(std::string_view name, std::string& key);

// The collation's key of `name`, in `key`, which keeps its room for the next.
// Throws Exception where the collation makes no key.
void CollationRecordKey(const Collation& collation, std::string_view name, std::string& key);

// Lays out the names `order` picks from `names`, in that order, the k-th
// with the position firstPosition + order[k] and the key keyOf(index, name,
// key) puts in `key`.
template <class KeyOf>
void LayOutSorted(std::span<const std::string_view> names, std::span<const std::uint32_t> order,
                  std::uint64_t firstPosition, const KeyOf& keyOf, RunLayout& layout) {
  std::string key;
  std::string lastKey;
  const std::size_t size = order.size();
  for (std::size_t k = 0; k < size; ++k) {
    // The names are read in their sorted order, all over the chunk: their
    // views and bytes are fetched a few names ahead.
    if (k + 16 < size) __builtin_prefetch(&names[order[k + 16]]);
    if (k + 8 < size) __builtin_prefetch(names[order[k + 8]].data());
    const std::string_view name = names[order[k]];
    keyOf(order[k], name, key);
    const Record before{lastKey, k > 0 ? names[order[k - 1]] : std::string_view(), 0};
    layout.Add({key, name, firstPosition + order[k]}, before);
    key.swap(lastKey);
  }
}

}  // namespace vesmarin::external
