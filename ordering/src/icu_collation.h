// The collation on ICU: UTF-8 names compared as they stand, ill-formed UTF-8
// reading as U+FFFD; names in another code set read through a converter.
#pragma once

#include <unicode/ucol.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "code_set_reader.h"
#include "vesmarin/collation.h"

namespace vesmarin {

class IcuCollation final : public Collation {
 public:
  // Throws Exception when ICU cannot open a collator for `locale`.
  IcuCollation(const std::string& locale, bool caseSensitive, const std::string& codeSet);

  int Compare(std::string_view first, std::string_view second) const override;
  std::size_t SortKey(std::string_view name, std::uint8_t* key, std::size_t room) const override;
  std::string Version() const override;
  std::unique_ptr<Collation> Clone() const override;
  // Names in UTF-8 only (icu_long_texts.cpp).
  bool ReadsLongTexts() const override { return !reader_; }
  int CompareLong(LongText& first, LongText& second) const override;
  std::size_t LongKeyStart(LongText& text, std::uint8_t* key, std::size_t room) const override;

  struct Closer {
    void operator()(UCollator* collator) const noexcept { ucol_close(collator); }
  };
  using Collator = std::unique_ptr<UCollator, Closer>;

  // The collator of `locale`, null when `status` tells a failure. A name
  // that could lead to a file opens the root collator instead.
  static Collator OpenCollator(const std::string& locale, UErrorCode& status);

 private:
  IcuCollation(Collator collator, std::unique_ptr<detail::CodeSetReader> reader)
      : collator_(std::move(collator)), reader_(std::move(reader)) {}

  // `name` in UTF-16 in `text`; its length, or -1 when it cannot be read.
  int32_t ToUtf16(std::string_view name, std::vector<UChar>& text) const;

  Collator collator_;
  std::unique_ptr<detail::CodeSetReader> reader_;  // null for UTF-8 names
  // The name keyed, or the two names compared, in UTF-16.
  mutable std::vector<UChar> utf16_;
  mutable std::vector<UChar> other_;
};

}  // namespace vesmarin
