// Lines ordered by keys within them (as sort -k orders them), each key's text
// in the natural order or a collation, the keys compared in turn.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vesmarin/line_keys.h"
#include "vesmarin/name_compare.h"
#include "vesmarin/name_sort.h"

namespace vesmarin {

class Collation;

class KeyedOrder {
 public:
  // Text keys compared in the natural order with `numbers`, or by
  // `collation` when it is given; numeric keys as numbers written in
  // `format`. `collation` must outlive this object.
  KeyedOrder(std::vector<LineKey> keys, FieldSplit split, const Collation* collation,
             NumberLimit numbers, NumberFormat format = {});

  // The keys of two lines compared in turn, each one reversed where it says
  // so: the first that differ decide; 0 when all are equal. In the natural
  // order a key's number above 2147483647 raises EConvertError (unless of
  // any length), for the first line's key before the second's.
  int CompareKeys(std::string_view first, std::string_view second) const;

  // CompareKeys, and where the keys are equal the whole lines in the same
  // order, never reversed, their numbers compared at any length: the last
  // resort, so that lines of equal keys but different text come out in an
  // order of their own, not in an order left by the input.
  int CompareLines(std::string_view first, std::string_view second) const;

  // Whether CompareKeys(first, second) raises its error for `first` rather
  // than `second`; false when it raises none.
  bool FirstRaises(std::string_view first, std::string_view second) const;

  // Throws EConvertError as CompareKeys does for `line`, in the natural
  // order with numbers limited: for the number above 2147483647 of its first
  // key that holds one. Nothing otherwise.
  void CheckNumbers(std::string_view line) const;

  // A byte key of `line` in this order: two lines' keys compared byte by
  // byte, unsigned, a key that is a leading part of the other first (memcmp
  // over the shorter length, then the shorter first), rank as CompareLines
  // ranks the lines, or as CompareKeys without `lastResort`, equal exactly
  // when it gives 0. Numbers count at any length, CheckNumbers being the
  // strict rule apart. The key replaces what `key` held. `collation`, an
  // equal collation for another thread (Collation::Clone), stands in for the
  // order's own when given. Throws Exception where the collation can make no
  // key. The layout is in docs/sort-key.md.
  void LineSortKey(std::string_view line, bool lastResort, std::string& key,
                   const Collation* collation = nullptr) const;

  // The order of `lines` by CompareLines (by CompareKeys with
  // settings.stable, lines whose keys are equal then keeping their input
  // order): element k is the position of the line that ends up at k. Lines
  // that compare equal without -s end up as the string list's quicksort
  // leaves them on their ranks, as equal names do in NaturalSortOrder. With
  // numbers limited and two lines or more, throws ENameConvertError for the
  // first line in `lines` with a key whose number is above 2147483647. The
  // numbers are those given to the constructor, whatever settings.numbers.
  // With settings.stop, throws EStopped soon after it is set, as the sorts of
  // names do.
  std::vector<std::uint32_t> SortOrder(std::span<const std::string_view> lines,
                                       const NameSortSettings& settings) const;

  // The keys, how lines are cut into fields, and whether a collation orders
  // the keys (else the natural order).
  const std::vector<LineKey>& Keys() const noexcept { return keys_; }
  const FieldSplit& Split() const noexcept { return split_; }
  bool Collated() const noexcept { return collation_ != nullptr; }

 private:
  int CompareTexts(std::string_view first, std::string_view second, NumberLimit numbers) const;

  std::vector<LineKey> keys_;
  FieldSplit split_;
  const Collation* collation_;
  NumberLimit numbers_;
  NumberFormat format_;
};

}  // namespace vesmarin
