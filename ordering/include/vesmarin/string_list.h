// TStringList: the list of names that both sorts work on.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vesmarin/collation.h"

namespace vesmarin {

class TStringList;

// A comparison over a list: the item at index1 against the item at index2.
// Only the sign of the result counts.
using TStringListSortCompare = int (*)(const TStringList& list, int index1, int index2);

// The default sort's comparison: the list's collation, letter case ignored
// unless the list is case-sensitive. -2 when the collation fails.
int DefaultCompare(const TStringList& list, int index1, int index2);

class TStringList {
 public:
  // One item: a name and the object reference that travels with it.
  struct Item {
    std::string name;
    void* object = nullptr;
  };

  TStringList() = default;
  TStringList(const TStringList&) = delete;
  TStringList& operator=(const TStringList&) = delete;

  int Count() const noexcept { return static_cast<int>(items_.size()); }
  bool IsValidIndex(int index) const noexcept { return index >= 0 && index < Count(); }

  // The name at `index`; throws EStringListError "List index out of bounds (%d)".
  const std::string& Get(int index) const;
  void* GetObject(int index) const;

  // Appends a name (kept-sorted lists insert it at its place). Returns its index.
  int Add(std::string name, void* object = nullptr);
  void Clear();
  void Exchange(int index1, int index2);

  // Replaces the items by the lines of `text`: CR LF, a lone CR and a lone LF
  // each end a line, NUL ends the text, and a line end at the very end adds
  // no empty name.
  void SetText(std::string_view text);
  // Every name followed by CR LF; the empty list gives the empty text.
  std::string Text() const;

  // Kept sorted: Add inserts in the default order and the sorts do nothing.
  // Turning it on sorts the list.
  bool Sorted() const noexcept { return sorted_; }
  void SetSorted(bool sorted);

  // Case-sensitive: the default comparison ranks letter case apart.
  bool CaseSensitive() const noexcept { return caseSensitive_; }
  void SetCaseSensitive(bool caseSensitive);

  // The locale of the default comparison; the user's own until set ("" is the
  // root collation).
  void SetLocale(std::string locale);
  // The collation the default comparison uses, opened on first use.
  const Collation& DefaultCollation() const;

  // The update bracket: change-begin fires when the first bracket opens,
  // change-end when the last one closes. Outside a bracket each change of the
  // list is bracketed by itself.
  void BeginUpdate();
  void EndUpdate();
  void SetOnChanging(std::function<void()> listener) { onChanging_ = std::move(listener); }
  void SetOnChange(std::function<void()> listener) { onChange_ = std::move(listener); }
  int UpdateCount() const noexcept { return updateCount_; }

  // The quicksort by `compare`, which is called as (list, scanning index,
  // pivot index). Does nothing for fewer than two names or a kept-sorted list.
  void CustomSort(TStringListSortCompare compare);
  // CustomSort(DefaultCompare).
  void Sort();

  // All items at once, read-only.
  std::span<const Item> Items() const noexcept { return items_; }
  // Replaces all items by `items` in one change, as filling from text does; a
  // kept-sorted list then sorts them.
  void AssignItems(std::vector<Item> items);
  // Moves all items out in one change, leaving the list empty.
  std::vector<Item> TakeItems();

 private:
  void Changing();
  void Changed();

  std::vector<Item> items_;
  bool sorted_ = false;
  bool caseSensitive_ = false;
  int updateCount_ = 0;
  std::function<void()> onChanging_;
  std::function<void()> onChange_;
  std::optional<std::string> locale_;
  mutable std::unique_ptr<Collation> collation_;
};

// Opens a list's update bracket for the lifetime of the scope, so that the
// bracket also closes when an error leaves the scope.
class UpdateBracket {
 public:
  explicit UpdateBracket(TStringList& list) : list_(list) { list_.BeginUpdate(); }
  ~UpdateBracket() { list_.EndUpdate(); }
  UpdateBracket(const UpdateBracket&) = delete;
  UpdateBracket& operator=(const UpdateBracket&) = delete;

 private:
  TStringList& list_;
};

}  // namespace vesmarin
