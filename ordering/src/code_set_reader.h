// Names in a code set other than UTF-8, read into UTF-16 through an ICU
// converter. Each byte sequence the converter cannot map reads as one U+FFFD,
// as ill-formed UTF-8 does; ICU's own substitute in several code sets
// (EUC-JP, EUC-KR, Shift_JIS) is U+001A, a control character that collation
// ignores, so that "a\xa4" would tie with "a".
#pragma once

#include <unicode/ucnv.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vesmarin::detail {

class CodeSetReader {
 public:
  // The reader of `codeSet` (an ICU converter name or alias: "ISO-8859-1",
  // "CP1252", "KOI8-R", "EUC-JP"...), or nullptr when names in it are read as
  // UTF-8: for UTF-8 itself, for ASCII, of which UTF-8 is a superset, and for
  // "" or a code set ICU has no converter for, as names were always read.
  static std::unique_ptr<CodeSetReader> Open(const std::string& codeSet);

  // A reader of the same code set for another thread: a converter keeps
  // state and is never shared. Throws Exception when ICU cannot open one.
  std::unique_ptr<CodeSetReader> Clone() const;

  // Puts `name` in UTF-16 at the start of `text` and returns its length; -1
  // when it cannot be read (a name of a gigabyte or more).
  std::int32_t Read(std::string_view name, std::vector<UChar>& text);

 private:
  struct Closer {
    void operator()(UConverter* converter) const noexcept { ucnv_close(converter); }
  };
  using Converter = std::unique_ptr<UConverter, Closer>;

  explicit CodeSetReader(Converter converter) : converter_(std::move(converter)) {}

  // Opens `name` with unmappable bytes read as U+FFFD; null when ICU cannot.
  static Converter OpenConverter(const char* name);

  Converter converter_;
};

}  // namespace vesmarin::detail
