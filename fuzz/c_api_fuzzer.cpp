// The C interface (libvesmarin) on any names, under AddressSanitizer. The
// first input byte chooses the order (natural, strict or not; a locale's
// collation, letter case counted or not); the rest are the names, cut at LF.
// Each key is asked with no room first, then written into a buffer of
// exactly the room asked for, and into one a byte short, which must not be
// overrun; both calls give the same length and the key in room enough is
// the key. Keys rank as vesmarin_compare does, which for the natural order
// without VESMARIN_STRICT is vesmarin_compare_natural; natural keys fit
// vesmarin_key_bound. A clone of the order compares and keys alike.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "expanded_names.h"
#include "fuzz_check.h"
#include "vesmarin/vesmarin.h"

namespace vesmarin::fuzz {
namespace {

constexpr std::array<const char*, 6> kLocales{"", "root", "en_US", "de_DE", "sv_SE", "ja_JP"};
// Names up to this many are compared pair by pair, beyond it neighbour by
// neighbour in input order.
constexpr std::size_t kAllPairsLimit = 48;

struct OrderFree {
  void operator()(vesmarin_order* order) const { vesmarin_order_free(order); }
};
using Order = std::unique_ptr<vesmarin_order, OrderFree>;

struct Key {
  int status;
  std::string bytes;
};

// The key of `name`, asked for as a caller who knows nothing of its length
// asks: with no room, then in a buffer of exactly the room asked for.
Key KeyOf(const vesmarin_order* order, std::string_view name) {
  vesmarin_error error{};
  std::size_t length = 0;
  const int status = vesmarin_key(order, name.data(), name.size(), nullptr, 0, &length, &error);
  Check(status == error.code || status == VESMARIN_OK, "vesmarin_key's status is not its error's");
  if (status != VESMARIN_OK) {
    Check(error.message[0] != '\0', "vesmarin_key failed without a message");
    return {status, {}};
  }
  if (length > 0) {
    // A byte short: nothing usable, the same length, and no byte beyond.
    const std::unique_ptr<unsigned char[]> short_(new unsigned char[length - 1]);
    std::size_t again = 0;
    const int shortStatus =
        vesmarin_key(order, name.data(), name.size(), length > 1 ? short_.get() : nullptr,
                     length - 1, &again, &error);
    Check(
        shortStatus == VESMARIN_OK && again == length,
        "vesmarin_key with a byte short of room gave another length for \"" + Escaped(name) + "\"");
  }
  const std::unique_ptr<unsigned char[]> exact(new unsigned char[length]);
  std::size_t written = 0;
  const int exactStatus =
      vesmarin_key(order, name.data(), name.size(), length > 0 ? exact.get() : nullptr, length,
                   &written, &error);
  Check(exactStatus == VESMARIN_OK && written == length,
        "vesmarin_key in the room it asked for gave another length for \"" + Escaped(name) + "\"");
  return {VESMARIN_OK, std::string(reinterpret_cast<const char*>(exact.get()), length)};
}

int Sign(int value) {
  return (value > 0) - (value < 0);
}

// memcmp over the shorter length, then the shorter key first.
int KeyOrder(const std::string& a, const std::string& b) {
  return Sign(a.compare(b));
}

void CheckPair(const vesmarin_order* order, bool natural, std::string_view a, const Key& keyA,
               std::string_view b, const Key& keyB) {
  vesmarin_error error{};
  int result = 2;
  const int status =
      vesmarin_compare(order, a.data(), a.size(), b.data(), b.size(), &result, &error);
  if (status != VESMARIN_OK) {
    Check(keyA.status != VESMARIN_OK || keyB.status != VESMARIN_OK,
          "vesmarin_compare failed where both keys were made, \"" + Escaped(a) + "\" and \"" +
              Escaped(b) + "\"");
    return;
  }
  Check(result >= -1 && result <= 1, "vesmarin_compare gave " + std::to_string(result));
  if (natural) {
    Check(vesmarin_compare_natural(a.data(), a.size(), b.data(), b.size()) == result,
          "vesmarin_compare_natural differs from vesmarin_compare");
  }
  if (keyA.status != VESMARIN_OK || keyB.status != VESMARIN_OK) return;
  Check(KeyOrder(keyA.bytes, keyB.bytes) == result,
        "the keys of \"" + Escaped(a) + "\" and \"" + Escaped(b) + "\" rank " +
            std::to_string(KeyOrder(keyA.bytes, keyB.bytes)) + ", vesmarin_compare " +
            std::to_string(result));
}

void CheckOrder(const vesmarin_order* order, bool natural, bool strict,
                const std::vector<std::string_view>& names) {
  std::vector<Key> keys;
  for (const std::string_view name : names) {
    keys.push_back(KeyOf(order, name));
    if (natural && !strict) {
      Check(keys.back().status == VESMARIN_OK, "a natural key failed without VESMARIN_STRICT");
    }
    if (natural && keys.back().status == VESMARIN_OK) {
      Check(keys.back().bytes.size() <= vesmarin_key_bound(name.size()),
            "the natural key of \"" + Escaped(name) + "\" is longer than vesmarin_key_bound");
    }
  }
  for (std::size_t a = 0; a < names.size(); ++a) {
    if (names.size() <= kAllPairsLimit) {
      for (std::size_t b = 0; b < names.size(); ++b) {
        CheckPair(order, natural, names[a], keys[a], names[b], keys[b]);
      }
    } else if (a + 1 < names.size()) {
      CheckPair(order, natural, names[a], keys[a], names[a + 1], keys[a + 1]);
      CheckPair(order, natural, names[a + 1], keys[a + 1], names[a], keys[a]);
    }
  }
  vesmarin_error error{};
  const Order clone(vesmarin_order_clone(order, &error));
  Check(clone != nullptr, std::string("vesmarin_order_clone failed: ") + error.message);
  Check(std::strcmp(vesmarin_order_version(clone.get()), vesmarin_order_version(order)) == 0,
        "the clone's version differs");
  for (std::size_t k = 0; k < names.size() && k < kAllPairsLimit; ++k) {
    const Key again = KeyOf(clone.get(), names[k]);
    Check(again.status == keys[k].status && again.bytes == keys[k].bytes,
          "the clone keys \"" + Escaped(names[k]) + "\" otherwise");
  }
}

}  // namespace
}  // namespace vesmarin::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vesmarin::fuzz;
  if (size < 1) return 0;
  const std::uint8_t first = data[0];
  const std::vector<std::string_view> names =
      LinesOf(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
  vesmarin_error error{};
  const bool natural = (first & 1) == 0;
  const bool strict = natural && (first & 2) != 0;
  const Order order(natural ? vesmarin_natural_order(strict ? VESMARIN_STRICT : 0, &error)
                            : vesmarin_collation_order(kLocales[(first >> 2) % kLocales.size()],
                                                       (first & 2) ? VESMARIN_CASE_SENSITIVE : 0,
                                                       &error));
  Check(order != nullptr, std::string("the order did not open: ") + error.message);
  CheckOrder(order.get(), natural, strict, names);
  return 0;
}
