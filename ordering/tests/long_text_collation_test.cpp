// Texts collated a block at a time (Collation::CompareLong, LongKeyStart)
// against the same texts collated whole (Compare, SortKey): multi-byte and
// ill-formed UTF-8 where the 64 KiB blocks meet, equal starts longer than a
// block, a combining mark that makes ICU go back over a block's start,
// texts that differ early but not in their letters.
#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "vesmarin/collation.h"
#include "vesmarin/exceptions.h"
#include "vesmarin/long_text.h"

namespace vesmarin {
namespace {

constexpr std::size_t kBlock = 1 << 16;
// More than ucol_strcollIter may read past the texts' equal start.
constexpr std::size_t kPastEqualStart = 300'000;

std::string Repeat(const std::string& piece, std::size_t times) {
  std::string text;
  for (std::size_t k = 0; k < times; ++k) text += piece;
  return text;
}

// `tail` placed so that it starts `before` bytes ahead of the first block's
// end.
std::string AtBlockEnd(std::size_t before, const std::string& tail, const std::string& after) {
  return std::string(kBlock - before, 'a') + tail + after;
}

std::vector<std::string> Texts() {
  return {
      "",
      "a",
      std::string(kBlock * 2, 'a'),
      std::string(kBlock * 2, 'a') + "z",
      "A" + std::string(kBlock * 2 - 1, 'a'),
      // Two-, three- and four-byte characters across every block end.
      "x" + Repeat("\xc3\xa9", kBlock),
      "x" + Repeat("e", kBlock),
      "X" + Repeat("\xc3\x89", kBlock),
      "x" + Repeat("\xe2\x82\xac", kBlock / 2),
      "y" + Repeat("\xf0\x9f\x98\x80", kBlock / 3),
      "yy" + Repeat("\xf0\x9f\x98\x80", kBlock / 3),
      // Ill-formed: a cut sequence at a block's end and at the text's end, a
      // stray continuation byte, a byte that is never UTF-8.
      AtBlockEnd(2, "\xe2\x82", "b"),
      AtBlockEnd(1, "\xe2", "\x82\xac" + std::string(100, 'b')),
      AtBlockEnd(1, "\xf0\x9f\x98", "\x80"),
      AtBlockEnd(3, "\x80\x80\x80", "\x80q"),
      AtBlockEnd(2, "\xff", "b"),
      std::string(kBlock * 2, 'a') + "\xe2\x82",
      // An equal start of more than a block that ends at a combining mark.
      AtBlockEnd(1, "e",
                 "\xcc\x81"
                 "b"),
      AtBlockEnd(1, "e", "b"),
      AtBlockEnd(1, "\xc3\xa9", "b"),
      // Texts that differ at their start in letter case or an accent and
      // have the same letters for longer than the collation keeps in
      // memory past their equal start: compared by their keys' parts.
      "A" + std::string(kPastEqualStart, 'a'),
      "a" + std::string(kPastEqualStart, 'a') + "z",
      "\xc3\xa9" + std::string(kPastEqualStart, 'a'),
      "e" + std::string(kPastEqualStart, 'a'),
      "\xc3\x89" + std::string(kPastEqualStart, 'a'),
  };
}

std::string WholeKey(const Collation& collation, const std::string& text) {
  std::string key(text.size() * 4 + 16, '\0');
  key.resize(collation.SortKey(text, reinterpret_cast<std::uint8_t*>(key.data()), key.size()));
  return key;
}

std::string KeyStart(const Collation& collation, const std::string& text, std::size_t room) {
  HeldText held(text);
  std::string key(room, '\0');
  key.resize(collation.LongKeyStart(held, reinterpret_cast<std::uint8_t*>(key.data()), room));
  return key;
}

TEST(LongTextCollation, RanksAsTheWholeTexts) {
  const auto collation = MakeCollation("en_US", false);
  ASSERT_TRUE(collation->ReadsLongTexts());
  const std::vector<std::string> texts = Texts();
  for (std::size_t i = 0; i < texts.size(); ++i) {
    for (std::size_t j = 0; j < texts.size(); ++j) {
      HeldText first(texts[i]);
      HeldText second(texts[j]);
      EXPECT_EQ(collation->CompareLong(first, second), collation->Compare(texts[i], texts[j]))
          << "texts " << i << " and " << j;
    }
  }
}

TEST(LongTextCollation, KeyStartsAreTheWholeKeysStarts) {
  const auto collation = MakeCollation("en_US", false);
  const std::vector<std::string> texts = Texts();
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const std::string whole = WholeKey(*collation, texts[i]);
    ASSERT_FALSE(whole.empty());
    for (const std::size_t room : {std::size_t{1}, std::size_t{4096}, whole.size() + 5}) {
      EXPECT_EQ(KeyStart(*collation, texts[i], room), whole.substr(0, room))
          << "text " << i << ", room " << room;
    }
  }
}

// A text whose reading fails after its first block, or that ends early.
class BrokenText final : public LongText {
 public:
  explicit BrokenText(bool throws) : throws_(throws) {}
  std::uint64_t Size() const override { return 4 * kBlock; }
  std::size_t Read(std::uint64_t at, char* bytes, std::size_t room) override {
    if (at >= kBlock) {
      if (throws_) throw Exception("cannot read /tmp/run: Input/output error");
      return 0;
    }
    const std::size_t size = std::min<std::size_t>(room, kBlock - at);
    std::fill(bytes, bytes + size, 'a');
    return size;
  }

 private:
  bool throws_;
};

// A text whose reading runs out of memory after its first block.
class MemoryShortText final : public LongText {
 public:
  std::uint64_t Size() const override { return 4 * kBlock; }
  std::size_t Read(std::uint64_t at, char* bytes, std::size_t room) override {
    if (at >= kBlock) throw std::bad_alloc();
    const std::size_t size = std::min<std::size_t>(room, kBlock - at);
    std::fill(bytes, bytes + size, 'a');
    return size;
  }
};

TEST(LongTextCollation, MemoryShortIsBadAlloc) {
  const auto collation = MakeCollation("en_US", false);
  const std::string other(4 * kBlock, 'a');
  MemoryShortText text;
  HeldText held(other);
  EXPECT_THROW(collation->CompareLong(text, held), std::bad_alloc);
  std::string key(4 * kBlock, '\0');
  EXPECT_THROW(
      collation->LongKeyStart(text, reinterpret_cast<std::uint8_t*>(key.data()), key.size()),
      std::bad_alloc);
}

TEST(LongTextCollation, AFailedReadIsAnError) {
  const auto collation = MakeCollation("en_US", false);
  const std::string other(4 * kBlock, 'a');
  for (const bool throws : {true, false}) {
    BrokenText broken(throws);
    HeldText held(other);
    try {
      collation->CompareLong(broken, held);
      ADD_FAILURE() << "no error";
    } catch (const Exception& error) {
      EXPECT_NE(error.Message().find(throws ? "Input/output error" : "ended before"),
                std::string::npos)
          << error.Message();
    }
    std::string key(4 * kBlock, '\0');
    EXPECT_THROW(
        collation->LongKeyStart(broken, reinterpret_cast<std::uint8_t*>(key.data()), key.size()),
        Exception);
  }
}

}  // namespace
}  // namespace vesmarin
