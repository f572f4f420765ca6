#include "code_set_reader.h"

#include <unicode/ucnv_cb.h>

#include <algorithm>
#include <limits>
#include <string>

#include "vesmarin/exceptions.h"

namespace vesmarin::detail {
namespace {

// Each sequence the converter cannot map becomes one U+FFFD; the callback's
// other calls (reset, close, clone) write nothing.
void WriteReplacement(const void*, UConverterToUnicodeArgs* args, const char*, int32_t,
                      UConverterCallbackReason reason, UErrorCode* status) {
  if (reason != UCNV_UNASSIGNED && reason != UCNV_ILLEGAL && reason != UCNV_IRREGULAR) return;
  static constexpr UChar kReplacement = 0xFFFD;
  *status = U_ZERO_ERROR;
  ucnv_cbToUWriteUChars(args, &kReplacement, 1, 0, status);
}

// Longer names are not read: twice their length must fit an int32_t.
constexpr std::size_t kLongestName = std::numeric_limits<int32_t>::max() / 4;

}  // namespace

CodeSetReader::Converter CodeSetReader::OpenConverter(const char* name) {
  UErrorCode status = U_ZERO_ERROR;
  Converter converter(ucnv_open(name, &status));
  if (U_FAILURE(status) || !converter) return nullptr;
  ucnv_setToUCallBack(converter.get(), WriteReplacement, nullptr, nullptr, nullptr, &status);
  if (U_FAILURE(status)) return nullptr;
  return converter;
}

std::unique_ptr<CodeSetReader> CodeSetReader::Open(const std::string& codeSet) {
  // ICU would take "" for its default converter, which depends on the process.
  if (codeSet.empty()) return nullptr;
  Converter converter = OpenConverter(codeSet.c_str());
  if (!converter) return nullptr;
  const UConverterType type = ucnv_getType(converter.get());
  if (type == UCNV_UTF8 || type == UCNV_US_ASCII) return nullptr;
  return std::unique_ptr<CodeSetReader>(new CodeSetReader(std::move(converter)));
}

std::unique_ptr<CodeSetReader> CodeSetReader::Clone() const {
  UErrorCode status = U_ZERO_ERROR;
  const char* name = ucnv_getName(converter_.get(), &status);
  if (U_FAILURE(status) || name == nullptr) {
    throw Exception(std::string("Cannot copy a converter: ") + u_errorName(status));
  }
  Converter converter = OpenConverter(name);
  if (!converter) throw Exception(std::string("Cannot copy the converter of code set ") + name);
  return std::unique_ptr<CodeSetReader>(new CodeSetReader(std::move(converter)));
}

std::int32_t CodeSetReader::Read(std::string_view name, std::vector<UChar>& text) {
  if (name.size() > kLongestName) return -1;
  // A byte gives at most two UTF-16 units, a replacement fewer; ICU also
  // says how much room a longer result needs.
  text.resize(std::max(text.size(), 2 * name.size() + 1));
  for (int attempt = 0; attempt < 2; ++attempt) {
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length =
        ucnv_toUChars(converter_.get(), text.data(), static_cast<int32_t>(text.size()), name.data(),
                      static_cast<int32_t>(name.size()), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      text.resize(static_cast<std::size_t>(length) + 1);
      continue;
    }
    if (U_FAILURE(status)) return -1;
    return length;
  }
  return -1;
}

}  // namespace vesmarin::detail
