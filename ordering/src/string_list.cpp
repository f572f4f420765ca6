/*
 * Keeps names and their object pointers in one vector, which follows the collation's order while
 * sorted_ is set. Changes to the items run inside an UpdateBracket, and updateCount_ lets nested
 * updates notify once, around the outermost. Sort goes through CustomSort, which does nothing
 * while sorted_ is set, so code that must reorder a sorted list clears the flag first.
 */
#include "vesmarin/string_list.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "quicksort.h"
#include "vesmarin/exceptions.h"
#include "vesmarin/line_ends.h"

namespace vesmarin {

int DefaultCompare(const TStringList& list, int index1, int index2) {
  const std::string& first = list.Get(index1);
  return list.DefaultCollation().Compare(first, list.Get(index2));
}

const std::string& TStringList::Get(int index) const {
  if (!IsValidIndex(index)) {
    throw EStringListError("List index out of bounds (" + std::to_string(index) + ")");
  }
  return items_[static_cast<std::size_t>(index)].name;
}

void* TStringList::GetObject(int index) const {
  // Called for its range check alone, which throws before the unchecked subscript.
  Get(index);
  return items_[static_cast<std::size_t>(index)].object;
}

int TStringList::Add(std::string name, void* object) {
  UpdateBracket bracket(*this);
  auto at = items_.end();
  if (sorted_) {
    // After the last name that does not order after the new one.
    const Collation& collation = DefaultCollation();
    // Duplicates thus stay in the order they were added: a second "b" put into a, b, c gets index
    // 2.
    at = std::upper_bound(items_.begin(), items_.end(), name,
                          [&collation](const std::string& value, const Item& item) {
                            return collation.Compare(value, item.name) < 0;
                          });
  }
  // The insertion may reallocate the vector and so invalidate `at`; the index is counted from the
  // iterator it returns.
  at = items_.insert(at, Item{std::move(name), object});
  return static_cast<int>(at - items_.begin());
}

void TStringList::Clear() {
  // An empty list returns before the bracket, so clearing it is not announced as a change.
  if (items_.empty()) return;
  UpdateBracket bracket(*this);
  items_.clear();
}

void TStringList::Exchange(int index1, int index2) {
  // Both positions are checked before the bracket opens, so a bad one throws with nothing swapped.
  Get(index1);
  Get(index2);
  UpdateBracket bracket(*this);
  std::swap(items_[static_cast<std::size_t>(index1)], items_[static_cast<std::size_t>(index2)]);
}

void TStringList::AssignItems(std::vector<Item> items) {
  UpdateBracket bracket(*this);
  items_ = std::move(items);
  if (sorted_) {
    // Left set, the flag would make Sort return at once and the new items keep the order they came
    // in.
    sorted_ = false;
    Sort();
    sorted_ = true;
  }
}

std::vector<TStringList::Item> TStringList::TakeItems() {
  UpdateBracket bracket(*this);
  return std::exchange(items_, {});
}

void TStringList::SetText(std::string_view text) {
  UpdateBracket bracket(*this);
  Clear();
  ForEachLine(text, NulRule::kEndsText, [&](std::size_t begin, std::size_t end, bool) {
    items_.push_back(Item{std::string(text.substr(begin, end - begin)), nullptr});
  });
}

std::string TStringList::Text() const {
  std::size_t length = 0;
  // Two more bytes for the CR LF after each name, the last included: "ab" and "c" take 4 + 3 = 7.
  for (const Item& item : items_) length += item.name.size() + 2;
  std::string text;
  text.reserve(length);
  for (const Item& item : items_) {
    text += item.name;
    text += "\r\n";
  }
  return text;
}

void TStringList::SetSorted(bool sorted) {
  if (sorted == sorted_) return;
  // The flag is set after the sort, which would do nothing under it.
  if (sorted) Sort();
  sorted_ = sorted;
}

void TStringList::SetCaseSensitive(bool caseSensitive) {
  if (caseSensitive == caseSensitive_) return;
  caseSensitive_ = caseSensitive;
  collation_.reset();
  if (sorted_) {
    sorted_ = false;
    Sort();
    sorted_ = true;
  }
}

void TStringList::SetLocale(std::string locale) {
  locale_ = std::move(locale);
  collation_.reset();
}

const Collation& TStringList::DefaultCollation() const {
  if (!collation_)
    collation_ = MakeCollation(locale_ ? *locale_ : UserCollationLocale(), caseSensitive_);
  return *collation_;
}

void TStringList::BeginUpdate() {
  // Two nested updates count 0, 1, 2, 1, 0: Changing runs at the first step, Changed at the last,
  // so the calls must pair.
  if (updateCount_++ == 0) Changing();
}

void TStringList::EndUpdate() {
  if (--updateCount_ == 0) Changed();
}

void TStringList::Changing() {
  if (onChanging_) onChanging_();
}

void TStringList::Changed() {
  if (onChange_) onChange_();
}

void TStringList::CustomSort(TStringListSortCompare compare) {
  if (sorted_ || items_.size() < 2) return;
  UpdateBracket bracket(*this);
  detail::QuickSort(
      0, Count() - 1,
      [this, compare](int i, int pivot) {
        // A comparison that never finds a name equal to itself would let the
        // scans run off the list.
        if (!IsValidIndex(i)) Get(i);
        return compare(*this, i, pivot);
      },
      [this](int i, int j) {
        std::swap(items_[static_cast<std::size_t>(i)], items_[static_cast<std::size_t>(j)]);
      });
}

void TStringList::Sort() {
  CustomSort(DefaultCompare);
}

}  // namespace vesmarin
