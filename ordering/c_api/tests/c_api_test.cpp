// The C interface through the shared library: both orders' results and keys,
// the room a key needs, each error code with its message, and the 1.0 names
// beside the names that replace them.
#include "vesmarin/vesmarin.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

// Checks the C functions from the caller's side, with handles owned by a unique_ptr whose deleter
// is the library's own free function. Small helpers make an order, a key or a comparison and
// report a failed call with its message, so the tests can state results alone. The central check
// runs pairs of names through both paths and expects the sign of the key comparison to equal the
// direct result. Others pin exact codes, messages and bounds, and one forks a child to run out of
// memory without harming the test process.
struct Free {
  void operator()(vesmarin_order* order) const { vesmarin_order_free(order); }
};
using Order = std::unique_ptr<vesmarin_order, Free>;

Order Natural(unsigned flags = 0) {
  vesmarin_error error{};
  Order order(vesmarin_natural_order(flags, &error));
  EXPECT_NE(order, nullptr) << error.message;
  return order;
}

Order Collation(const char* locale, unsigned flags = 0) {
  vesmarin_error error{};
  Order order(vesmarin_collation_order(locale, flags, &error));
  EXPECT_NE(order, nullptr) << error.message;
  return order;
}

// Makes a key as a caller would: the first call, with no buffer, only asks for the length, and the
// second fills a buffer of exactly that size. Both calls must report the same length.
std::string Key(const vesmarin_order* order, const std::string& name) {
  std::size_t length = 0;
  vesmarin_error error{};
  EXPECT_EQ(vesmarin_key(order, name.data(), name.size(), nullptr, 0, &length, &error), VESMARIN_OK)
      << error.message;
  std::string key(length, '\0');
  std::size_t again = 0;
  EXPECT_EQ(vesmarin_key(order, name.data(), name.size(),
                         reinterpret_cast<unsigned char*>(key.data()), key.size(), &again, &error),
            VESMARIN_OK)
      << error.message;
  EXPECT_EQ(again, length);
  return key;
}

int Compare(const vesmarin_order* order, const std::string& a, const std::string& b) {
  // 99 is no result of a comparison, so a call that reports success without setting `result` shows
  // up in the test.
  int result = 99;
  vesmarin_error error{};
  EXPECT_EQ(vesmarin_compare(order, a.data(), a.size(), b.data(), b.size(), &result, &error),
            VESMARIN_OK)
      << error.message;
  return result;
}

// Compares keys by the header's rule: bytes over the shorter length, then the shorter key first.
// The result is reduced to -1, 0 or 1 so that it can be set equal to a comparison's result.
int KeySign(const std::string& a, const std::string& b) {
  const int order = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
  if (order != 0) return order < 0 ? -1 : 1;
  return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

// The names cover equal pairs (a01.gif and A1.GIF), a number above 2147483647, a zero byte inside
// a name, the empty name and bytes that are not UTF-8. A1.9 and A1.10 differ only after their
// first number, so the natural order compares ".9" and ".10" as bytes and puts A1.10 first.
const std::vector<std::string> kNames = {"A2.gif",
                                         "A10.gif",
                                         "a01.gif",
                                         "A1.GIF",
                                         "A11.gif",
                                         "A100A.gif",
                                         "_a",
                                         "Zeta",
                                         "\xc3\x84rger",
                                         "Arger",
                                         "x2147483648",
                                         "x10",
                                         std::string("a\0b", 3),
                                         "A1.9",
                                         "A1.10",
                                         "",
                                         "\xff\xfe"};

TEST(CApiTest, KeysRankAsTheComparisonInBothOrders) {
  const Order natural = Natural();
  const Order collation = Collation("en_US");
  const Order caseSensitive = Collation("en_US", VESMARIN_CASE_SENSITIVE);
  for (const vesmarin_order* order : {natural.get(), collation.get(), caseSensitive.get()}) {
    for (const std::string& a : kNames) {
      for (const std::string& b : kNames) {
        // The loops take each pair in both directions and each name with itself, so a sign that
        // does not reverse, or a name unequal to itself in one path only, is caught.
        EXPECT_EQ(KeySign(Key(order, a), Key(order, b)), Compare(order, a, b))
            << vesmarin_order_version(order) << ": " << a << " vs " << b;
      }
    }
  }
}

TEST(CApiTest, CompareNaturalIsTheNaturalOrder) {
  const Order natural = Natural();
  for (const std::string& a : kNames) {
    for (const std::string& b : kNames) {
      EXPECT_EQ(vesmarin_compare_natural(a.data(), a.size(), b.data(), b.size()),
                Compare(natural.get(), a, b))
          << a << " vs " << b;
    }
  }
  // A null pointer with length 0 counts as the empty name, which ranks before "a".
  EXPECT_EQ(vesmarin_compare_natural(nullptr, 0, "a", 1), -1);
}

// Programs built against library 1.0 call these names; they are deprecated
// in the header, which is what the pragmas quiet here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
TEST(CApiTest, TheOneZeroNamesStillWork) {
  vesmarin_error error{};
  const Order old(vesmarin_custom_order(0, &error));
  ASSERT_NE(old, nullptr) << error.message;
  const Order natural = Natural();
  EXPECT_STREQ(vesmarin_order_version(old.get()), "vesmarin custom key format 1");
  EXPECT_EQ(vesmarin_compare_custom("A2.gif", 6, "A10.gif", 7), -1);
  // Equal keys matter as much as equal comparisons: keys stored by a program using the old name
  // must still match those made through the new one.
  for (const std::string& a : kNames) {
    EXPECT_EQ(Key(old.get(), a), Key(natural.get(), a)) << a;
    for (const std::string& b : kNames) {
      EXPECT_EQ(vesmarin_compare_custom(a.data(), a.size(), b.data(), b.size()),
                Compare(natural.get(), a, b))
          << a << " vs " << b;
    }
  }
  const Order strict(vesmarin_custom_order(VESMARIN_STRICT, &error));
  ASSERT_NE(strict, nullptr) << error.message;
  int result = 0;
  // The prefixes "x" and "a" would already decide the rank, yet the number, one above 2147483647,
  // is still an error.
  EXPECT_EQ(vesmarin_compare(strict.get(), "x2147483648", 11, "a", 1, &result, &error),
            VESMARIN_ERROR_NUMBER);
  EXPECT_EQ(vesmarin_custom_order(8, &error), nullptr);
  EXPECT_EQ(error.code, VESMARIN_ERROR_ARGUMENT);
}
#pragma GCC diagnostic pop

TEST(CApiTest, TheOrdersRankAsDocumented) {
  const Order natural = Natural();
  EXPECT_EQ(Compare(natural.get(), "A2.gif", "A10.gif"), -1);
  // Both names are cut to prefix A, number 1 and suffix .GIF: leading zeros do not change the
  // value and a-z are upper-cased.
  EXPECT_EQ(Compare(natural.get(), "a01.gif", "A1.GIF"), 0);
  // Without VESMARIN_STRICT the number keeps its value; one wrapped to a negative 32-bit integer
  // would rank before 10.
  EXPECT_EQ(Compare(natural.get(), "x2147483648", "x10"), 1);
  static constexpr char kKey[] = "A\x00\x02\x10.GIF";
  // The key has a zero byte after the A, so the string is built with its length, 8 without the
  // literal's terminator; from the pointer alone it would end after one byte.
  EXPECT_EQ(Key(natural.get(), "A10.gif"), std::string(kKey, sizeof kKey - 1));
  const Order collation = Collation("en_US");
  EXPECT_EQ(Compare(collation.get(), "abc", "ABC"), 0);
  EXPECT_EQ(Compare(collation.get(), "_a", "a"), -1);
  const Order caseSensitive = Collation("en_US", VESMARIN_CASE_SENSITIVE);
  EXPECT_NE(Compare(caseSensitive.get(), "abc", "ABC"), 0);
}

TEST(CApiTest, KeyIsWrittenOnlyWithRoomForIt) {
  const Order natural = Natural();
  const std::string name = "Img_0042.JPG";
  const std::string whole = Key(natural.get(), name);
  // The buffer holds the whole key although the call below offers one byte less, so a write past
  // the offered room lands in the last byte and changes its 0xAA.
  std::vector<unsigned char> out(whole.size(), 0xAA);
  std::size_t length = 0;
  // Too little room is not an error: the call returns VESMARIN_OK and the length tells the caller
  // to try again.
  ASSERT_EQ(vesmarin_key(natural.get(), name.data(), name.size(), out.data(), whole.size() - 1,
                         &length, nullptr),
            VESMARIN_OK);
  EXPECT_EQ(length, whole.size());
  EXPECT_EQ(out.back(), 0xAA);
  EXPECT_LE(whole.size(), vesmarin_key_bound(name.size()));
}

// The bound grows as 2 * length + 10 while that fits a size_t, and is
// SIZE_MAX beyond, never a small number wrapped round.
TEST(CApiTest, KeyBoundSaturates) {
  constexpr std::size_t kMost = SIZE_MAX;
  EXPECT_EQ(vesmarin_key_bound(0), 10u);
  // The largest length whose bound still fits: SIZE_MAX is odd, so the division drops a half and 2
  // * length + 10 comes to SIZE_MAX - 1.
  EXPECT_EQ(vesmarin_key_bound((kMost - 10) / 2), kMost - 1);
  // The first length here is one more than the last that fits, where 2 * length + 10 would wrap to
  // 0; at kMost / 2 it would wrap to 8.
  for (const std::size_t length :
       {(kMost - 10) / 2 + 1, kMost / 2, kMost / 2 + 1, kMost - 1, kMost}) {
    EXPECT_EQ(vesmarin_key_bound(length), kMost) << length;
  }
}

// A locale named that ICU would only replace by a fallback is an error with
// the name in its message; the names of the root collation, a locale ICU
// has data for and BCP 47 keywords open.
TEST(CApiTest, LocaleWithoutACollationIsAnError) {
  for (const char* locale : {"sv_SW", "xx_garbage", "../../etc", "xx", "en_ZZ", "sv_SE_X"}) {
    vesmarin_error error{};
    EXPECT_EQ(vesmarin_collation_order(locale, 0, &error), nullptr) << locale;
    EXPECT_EQ(error.code, VESMARIN_ERROR_COLLATION) << locale;
    EXPECT_EQ(std::string(error.message), "no collation for locale '" + std::string(locale) + "'");
  }
  for (const char* locale : {"", "C", "POSIX", "C.UTF-8", "root", "und", "und-u-kn-true", "sv_SE",
                             "sv-SE", "sv_SE.UTF-8", "sv_SE@euro", "de_AT", "zh_TW", "en_001"}) {
    vesmarin_error error{};
    const Order order(vesmarin_collation_order(locale, 0, &error));
    EXPECT_NE(order, nullptr) << locale << ": " << error.message;
  }
  // The root collation by its names: a-ring before z; Swedish after it.
  for (const char* locale : {"", "C", "root", "und"}) {
    // The temporary order lives to the end of the full expression, so the pointer from get() is
    // still valid during Compare.
    EXPECT_EQ(Compare(Collation(locale).get(), "\xc3\xa5", "z"), -1) << locale;
  }
  // The keyword after @ must not cost the locale its Swedish rules, so a-ring ranks after z here.
  EXPECT_EQ(Compare(Collation("sv_SE@euro").get(), "\xc3\xa5", "z"), 1);
  // A long name is shortened in the message, a control byte escaped.
  vesmarin_error error{};
  // The literal ends after \x1b because a following hex digit such as 'a' would be read as part of
  // the escape.
  const std::string longName = "x\x1b" + std::string(100000, 'a');
  EXPECT_EQ(vesmarin_collation_order(longName.c_str(), 0, &error), nullptr);
  // The message shows the first 64 bytes of the name, x, the control byte and 62 letters, then the
  // full size: 2 + 100000 bytes.
  EXPECT_EQ(std::string(error.message),
            "no collation for locale 'x\\033" + std::string(62, 'a') + "...' (100002 bytes)");
}

TEST(CApiTest, StrictNumbersAreAnErrorWithTheToolsMessage) {
  const Order strict = Natural(VESMARIN_STRICT);
  vesmarin_error error{};
  int result = 0;
  EXPECT_EQ(vesmarin_compare(strict.get(), "x2147483648", 11, "a", 1, &result, &error),
            VESMARIN_ERROR_NUMBER);
  EXPECT_EQ(error.code, VESMARIN_ERROR_NUMBER);
  EXPECT_STREQ(error.message, "'2147483648' is not a valid integer value");
  std::size_t length = 0;
  // A strict order refuses the number even when only the key's length is asked for.
  EXPECT_EQ(vesmarin_key(strict.get(), "b99999999999", 12, nullptr, 0, &length, &error),
            VESMARIN_ERROR_NUMBER);
  EXPECT_STREQ(error.message, "'99999999999' is not a valid integer value");
  // Within the limit the strict order is the same; a success clears the error.
  EXPECT_EQ(vesmarin_compare(strict.get(), "x2147483647", 11, "x10", 3, &result, &error),
            VESMARIN_OK);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(error.code, VESMARIN_OK);
  EXPECT_STREQ(error.message, "");
}

TEST(CApiTest, InvalidArgumentsAreErrors) {
  const Order natural = Natural();
  vesmarin_error error{};
  int result = 0;
  std::size_t length = 0;
  EXPECT_EQ(vesmarin_compare(nullptr, "a", 1, "b", 1, &result, &error), VESMARIN_ERROR_ARGUMENT);
  EXPECT_EQ(vesmarin_compare(natural.get(), nullptr, 1, "b", 1, &result, &error),
            VESMARIN_ERROR_ARGUMENT);
  EXPECT_EQ(vesmarin_compare(natural.get(), "a", 1, "b", 1, nullptr, &error),
            VESMARIN_ERROR_ARGUMENT);
  // A null key is allowed only with room 0; here the room is 8.
  EXPECT_EQ(vesmarin_key(natural.get(), "a", 1, nullptr, 8, &length, &error),
            VESMARIN_ERROR_ARGUMENT);
  // With no error struct either, the code is returned all the same, and `error` keeps the message
  // of the call before, which the next check reads.
  EXPECT_EQ(vesmarin_key(natural.get(), "a", 1, nullptr, 0, nullptr, nullptr),
            VESMARIN_ERROR_ARGUMENT);
  EXPECT_STRNE(error.message, "");
  EXPECT_EQ(vesmarin_natural_order(8, &error), nullptr);
  EXPECT_EQ(error.code, VESMARIN_ERROR_ARGUMENT);
  // VESMARIN_STRICT is a flag of the natural order only, so the collation order refuses it instead
  // of ignoring it.
  EXPECT_EQ(vesmarin_collation_order("en_US", VESMARIN_STRICT, &error), nullptr);
  EXPECT_EQ(error.code, VESMARIN_ERROR_ARGUMENT);
  EXPECT_EQ(vesmarin_order_clone(nullptr, &error), nullptr);
  // Empty names may come as null pointers.
  EXPECT_EQ(vesmarin_compare(natural.get(), nullptr, 0, "", 0, &result, &error), VESMARIN_OK);
  EXPECT_EQ(result, 0);
}

// AddressSanitizer reserves more address space than any limit would leave.
#ifndef __SANITIZE_ADDRESS__
// In a child limited to its address space plus 32 MiB, a collation key of a
// 64 MiB name, whose UTF-16 copy needs 128 MiB, is the out-of-memory code.
TEST(CApiTest, OutOfMemoryIsAnErrorCode) {
  // The order and the name are made before the fork, so the child has them already and its limit
  // bears only on what the key needs.
  const Order collation = Collation("en_US");
  const std::string name(std::size_t{64} << 20, 'a');
  // fork copies unwritten stdio buffers, so they are emptied first and the child has no output of
  // the parent's to repeat.
  std::fflush(nullptr);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::size_t pages = 0;
    // The first field of statm is the whole address space in pages; RLIMIT_AS counts bytes, hence
    // the multiplication by the page size.
    std::ifstream("/proc/self/statm") >> pages;
    const auto size = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
    const rlimit limit{size + (rlim_t{32} << 20), size + (rlim_t{32} << 20)};
    if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(3);
    vesmarin_error error{};
    std::size_t length = 0;
    const int status =
        vesmarin_key(collation.get(), name.data(), name.size(), nullptr, 0, &length, &error);
    const bool told = status == VESMARIN_ERROR_NO_MEMORY && error.code == status &&
                      std::strcmp(error.message, "out of memory") == 0;
    // _exit leaves without the exit handlers and test framework state inherited from the parent.
    // The exit status carries the result: 0 for the right code and message, 10 if the call
    // succeeded, 13 if the code was right but the message or struct was not.
    _exit(told ? 0 : 10 + status);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // WEXITSTATUS means something only for a child that exited by itself, so a death by signal must
  // stop the test here.
  ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0) << "10 + the code returned, or 3: no limit";
}
#endif

TEST(CApiTest, IllFormedUtf8CollatesAsReplacementCharacters) {
  const Order collation = Collation("");
  // 0xff cannot occur in UTF-8, and ef bf bd is U+FFFD, the replacement character; comparison and
  // key must both treat them alike.
  EXPECT_EQ(Compare(collation.get(), "a\xff", "a\xef\xbf\xbd"), 0);
  EXPECT_EQ(Key(collation.get(), "a\xff"), Key(collation.get(), "a\xef\xbf\xbd"));
}

TEST(CApiTest, VersionsTellWhatKeysHoldFor) {
  EXPECT_EQ(vesmarin_key_format(), 1);
  EXPECT_STREQ(vesmarin_version(), "1.2.0");
  EXPECT_STREQ(vesmarin_order_version(Natural().get()), "vesmarin custom key format 1");
  const Order collation = Collation("sv_SE");
  // rfind with position 0 looks only at the start, so this asks whether the version begins with
  // "ICU " and leaves the numbers to the installed library.
  EXPECT_EQ(std::string(vesmarin_order_version(collation.get())).rfind("ICU ", 0), 0u);
  vesmarin_error error{};
  const Order clone(vesmarin_order_clone(collation.get(), &error));
  ASSERT_NE(clone, nullptr) << error.message;
  EXPECT_STREQ(vesmarin_order_version(clone.get()), vesmarin_order_version(collation.get()));
  // Swedish: å after z, in the clone too.
  EXPECT_EQ(Compare(clone.get(), "\xc3\xa5", "z"), 1);
}

}  // namespace
