// The collation of a Windows build: names read as UTF-8, turned into UTF-16
// and compared by CompareStringEx, keyed by LCMapStringEx(LCMAP_SORTKEY).
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "locale_name.h"
#include "terminated_key.h"
#include "utf8_to_utf16.h"
#include "vesmarin/collation.h"

namespace vesmarin {
namespace {

constexpr std::size_t kLongestName = std::numeric_limits<int>::max();

// The Windows name of a locale the C library's way: "sv_SE.UTF-8" and
// "sv_SE@euro" as "sv-SE". A name with a hyphen already ("de-DE_phoneb")
// keeps its underscores. Empty when nothing is left.
std::wstring WindowsLocaleName(const std::string& locale) {
  std::string base = locale.substr(0, locale.find_first_of(".@"));
  if (base.find('-') == std::string::npos) std::replace(base.begin(), base.end(), '_', '-');
  std::u16string name(base.size(), u'\0');
  name.resize(detail::Utf8ToUtf16(base, name.data()));
  return {name.begin(), name.end()};
}

bool IsKnownLocale(const std::wstring& name) {
  return !name.empty() && IsValidLocaleName(name.c_str()) != 0;
}

class WindowsCollation final : public Collation {
 public:
  // `userDefault`, or else the locale `name` ("" for the invariant locale).
  WindowsCollation(bool userDefault, std::wstring name, DWORD flags)
      : userDefault_(userDefault), name_(std::move(name)), flags_(flags) {}

  int Compare(std::string_view first, std::string_view second) const override {
    const int firstLength = ToUtf16(first, first_);
    const int secondLength = ToUtf16(second, second_);
    if (firstLength < 0 || secondLength < 0) return -2;
    const int result = CompareStringEx(Locale(), flags_, Wide(first_), firstLength, Wide(second_),
                                       secondLength, nullptr, nullptr, 0);
    // CSTR_LESS_THAN, CSTR_EQUAL, CSTR_GREATER_THAN (1, 2, 3) become -1, 0,
    // 1; a failure (0) gives -2.
    return result == 0 ? -2 : result - CSTR_EQUAL;
  }

  std::size_t SortKey(std::string_view name, std::uint8_t* key, std::size_t room) const override {
    const int length = ToUtf16(name, first_);
    if (length < 0) return 0;
    const int made = SystemKey(length);
    if (made <= 0) return 0;
    const std::span<const std::uint8_t> systemKey(key_.data(), static_cast<std::size_t>(made));
    const std::size_t size = detail::TerminatedKeyLength(systemKey);
    if (size <= room) detail::WriteTerminatedKey(systemKey, key);
    return size;
  }

  // The NLS version of the locale's sort, as GetNLSVersionEx gives it.
  std::string Version() const override {
    NLSVERSIONINFOEX info{};
    info.dwNLSVersionInfoSize = sizeof info;
    if (!GetNLSVersionEx(COMPARE_STRING, Locale(), &info)) return "Windows NLS unknown";
    char text[96];
    const GUID& g = info.guidCustomVersion;
    std::snprintf(text, sizeof text,
                  "Windows NLS 0x%lx.0x%lx {%08lx-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x}",
                  static_cast<unsigned long>(info.dwNLSVersion),
                  static_cast<unsigned long>(info.dwDefinedVersion),
                  static_cast<unsigned long>(g.Data1), g.Data2, g.Data3, g.Data4[0], g.Data4[1],
                  g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    return text;
  }

  std::unique_ptr<Collation> Clone() const override {
    return std::make_unique<WindowsCollation>(userDefault_, name_, flags_);
  }

 private:
  LPCWSTR Locale() const { return userDefault_ ? LOCALE_NAME_USER_DEFAULT : name_.c_str(); }

  // The API takes the units as WCHAR, the same 16 bits.
  static LPCWSTR Wide(const std::vector<char16_t>& text) {
    return reinterpret_cast<LPCWSTR>(text.data());
  }

  // `name` in UTF-16 at the start of `text`; its length, or -1 when it is
  // too long for the system's calls.
  static int ToUtf16(std::string_view name, std::vector<char16_t>& text) {
    if (name.size() > kLongestName) return -1;
    if (text.size() < std::max<std::size_t>(name.size(), 1))
      text.resize(std::max<std::size_t>(name.size(), 1));
    return static_cast<int>(detail::Utf8ToUtf16(name, text.data()));
  }

  // The system's key of the `length` units in first_, in key_; its length,
  // its final zero included, or 0 when it cannot be made.
  int SystemKey(int length) const {
    // LCMapStringEx takes no empty string; an empty terminated one is keyed.
    const LPCWSTR text = length == 0 ? L"" : Wide(first_);
    const int count = length == 0 ? -1 : length;
    const DWORD flags = LCMAP_SORTKEY | flags_;
    if (key_.empty()) key_.resize(256);
    auto tryMake = [&] {
      const int room = static_cast<int>(std::min(key_.size(), kLongestName));
      return LCMapStringEx(Locale(), flags, text, count, reinterpret_cast<LPWSTR>(key_.data()),
                           room, nullptr, nullptr, 0);
    };
    const int made = tryMake();
    if (made != 0 || GetLastError() != ERROR_INSUFFICIENT_BUFFER) return made;
    const int needed = LCMapStringEx(Locale(), flags, text, count, nullptr, 0, nullptr, nullptr, 0);
    if (needed <= 0) return 0;
    key_.resize(static_cast<std::size_t>(needed));
    return tryMake();
  }

  bool userDefault_;
  std::wstring name_;
  DWORD flags_;
  // The name keyed, or the two names compared, in UTF-16, and the system's
  // key: kept from call to call, as one object serves one thread.
  mutable std::vector<char16_t> first_;
  mutable std::vector<char16_t> second_;
  mutable std::vector<std::uint8_t> key_;
};

}  // namespace

bool HasCollation(const std::string& locale) {
  if (!detail::IsPlainLocaleName(locale)) return false;
  if (detail::AsksForRoot(locale)) return true;
  return IsKnownLocale(WindowsLocaleName(locale));
}

// The code set is not used: names are UTF-8.
std::unique_ptr<Collation> MakeCollation(const std::string& locale, bool caseSensitive,
                                         const std::string&) {
  const DWORD flags = caseSensitive ? 0 : NORM_IGNORECASE;
  if (locale.empty()) return std::make_unique<WindowsCollation>(true, std::wstring(), flags);
  std::wstring name;
  if (detail::IsPlainLocaleName(locale) && !detail::AsksForRoot(locale)) {
    name = WindowsLocaleName(locale);
    if (!IsKnownLocale(name)) name.clear();
  }
  return std::make_unique<WindowsCollation>(false, std::move(name), flags);
}

}  // namespace vesmarin
