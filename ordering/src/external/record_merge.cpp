#include "vesmarin/external/record_merge.h"

#include <algorithm>
#include <cstring>

namespace vesmarin::external {

int RecordOrder::Compare(const Record& a, const Record& b) const {
  // Keys compare byte by byte, the shorter first where one leads the other.
  const std::size_t size = std::min(a.key.size(), b.key.size());
  int order = std::memcmp(a.key.data(), b.key.data(), size);
  if (order == 0 && longs_ != nullptr && (IsStandIn(a.name) || IsStandIn(b.name))) {
    order = longs_->CompareWhole(a, b);
  } else if (order == 0) {
    order = a.key.size() < b.key.size() ? -1 : a.key.size() > b.key.size() ? 1 : 0;
  }
  return reverse_ ? -order : order;
}

void MergeSources(const std::vector<RecordSource*>& sources, const RecordOrder& order,
                  const std::function<void(const Record&)>& sink) {
  // A tournament over the sources: the leaves k + s (source s) under the
  // nodes 1 to k - 1, node i above nodes 2i and 2i + 1, each node holding
  // the source whose record comes first below it; a source that has ended
  // loses every match. When the first source moves on, only the matches on
  // its way to the top are played again: one comparison a level.
  const std::size_t k = sources.size();
  if (k == 0) return;
  std::vector<std::uint32_t> tree(2 * k);
  std::vector<char> live(k);
  for (std::size_t s = 0; s < k; ++s) {
    live[s] = sources[s]->Next() ? 1 : 0;
    tree[k + s] = static_cast<std::uint32_t>(s);
  }
  auto first = [&](std::uint32_t a, std::uint32_t b) {
    if (live[a] == 0) return b;
    if (live[b] == 0) return a;
    return order.Before(sources[b]->Current(), sources[a]->Current()) ? b : a;
  };
  for (std::size_t node = k - 1; node >= 1; --node) {
    tree[node] = first(tree[2 * node], tree[2 * node + 1]);
  }
  for (std::uint32_t winner = tree[1]; live[winner] != 0; winner = tree[1]) {
    RecordSource* source = sources[winner];
    sink(source->Current());
    live[winner] = source->Next() ? 1 : 0;
    for (std::size_t node = (k + winner) / 2; node >= 1; node /= 2) {
      tree[node] = first(tree[2 * node], tree[2 * node + 1]);
    }
  }
}

bool BoundedSource::Next() {
  while (records_.Next()) {
    const Record& record = records_.Current();
    if (from_ != nullptr) {
      if (order_.Before(record, from_->View())) continue;
      from_ = nullptr;
    }
    if (to_ != nullptr && !order_.Before(record, to_->View())) return false;
    current_ = record;
    return true;
  }
  return false;
}

}  // namespace vesmarin::external
