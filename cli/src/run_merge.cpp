#include "run_merge.h"

#include <algorithm>
#include <cstring>

namespace vesmarin::cli {

int RecordOrder::Compare(const Record& a, const Record& b) const {
  // Keys compare byte by byte, the shorter first where one leads the other.
  const std::size_t size = std::min(a.key.size(), b.key.size());
  int order = std::memcmp(a.key.data(), b.key.data(), size);
  if (order == 0) order = a.key.size() < b.key.size() ? -1 : a.key.size() > b.key.size() ? 1 : 0;
  return reverse_ ? -order : order;
}

void MergeSources(const std::vector<RecordSource*>& sources, const RecordOrder& order,
                  const std::function<void(const Record&)>& sink) {
  // A heap of the sources whose record comes first at its top.
  std::vector<RecordSource*> heap;
  for (RecordSource* source : sources) {
    if (source->Next()) heap.push_back(source);
  }
  auto after = [&order](const RecordSource* a, const RecordSource* b) {
    return order.Before(b->Current(), a->Current());
  };
  std::make_heap(heap.begin(), heap.end(), after);
  while (!heap.empty()) {
    std::pop_heap(heap.begin(), heap.end(), after);
    RecordSource* source = heap.back();
    sink(source->Current());
    if (source->Next()) {
      std::push_heap(heap.begin(), heap.end(), after);
    } else {
      heap.pop_back();
    }
  }
}

}  // namespace vesmarin::cli
