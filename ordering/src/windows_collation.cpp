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

 private:
  DWORD flags_;
};

}  // namespace

std::string UserCollationLocale() {
  return {};
}

// The locale is the user's default; a locale name is not used here.
std::unique_ptr<Collation> MakeCollation(const std::string&, bool caseSensitive) {
  return std::make_unique<WindowsCollation>(caseSensitive);
}

}  // namespace vesmarin
