// The collation of a Windows build: the user's default locale through
// CompareStringA, as the system's own lists sort.
#include <windows.h>

#include <limits>

#include "vesmarin/collation.h"

namespace vesmarin {
namespace {

class WindowsCollation final : public Collation {
 public:
  explicit WindowsCollation(bool caseSensitive) : flags_(caseSensitive ? 0 : NORM_IGNORECASE) {}

  int Compare(std::string_view first, std::string_view second) const override {
    constexpr std::size_t kMaxLength = std::numeric_limits<int>::max();
    if (first.size() > kMaxLength || second.size() > kMaxLength) return -2;
    // 1, 2, 3 (less, equal, greater) become -1, 0, 1; a failure (0) gives -2.
    return CompareStringA(LOCALE_USER_DEFAULT, flags_, first.data(), static_cast<int>(first.size()),
                          second.data(), static_cast<int>(second.size())) -
           2;
  }

  std::size_t SortKey(std::string_view name, std::uint8_t* key, std::size_t room) const override {
    constexpr std::size_t kMaxLength = std::numeric_limits<int>::max();
    if (name.size() > kMaxLength) return 0;
    const DWORD flags = LCMAP_SORTKEY | flags_;
    const int length = static_cast<int>(name.size());
    const int needed = LCMapStringA(LOCALE_USER_DEFAULT, flags, name.data(), length, nullptr, 0);
    if (needed <= 0) return 0;
    if (static_cast<std::size_t>(needed) > room) return static_cast<std::size_t>(needed);
    const int made = LCMapStringA(LOCALE_USER_DEFAULT, flags, name.data(), length,
                                  reinterpret_cast<LPSTR>(key), needed);
    return made > 0 ? static_cast<std::size_t>(made) : 0;
  }

  std::unique_ptr<Collation> Clone() const override {
    return std::make_unique<WindowsCollation>(*this);
  }

 private:
  DWORD flags_;
};

}  // namespace

std::string UserCollationLocale() {
  return {};
}

// CompareStringA reads names in the user's code page itself.
std::string UserCodeSet() {
  return "UTF-8";
}

// The user's default locale serves every name.
bool HasCollation(const std::string&) {
  return true;
}

// The locale is the user's default; a locale name and code set are not used
// here.
std::unique_ptr<Collation> MakeCollation(const std::string&, bool caseSensitive,
                                         const std::string&) {
  return std::make_unique<WindowsCollation>(caseSensitive);
}

}  // namespace vesmarin
