// TStringList: items, bounds, fill from text, join to text, the flags and the
// update bracket with its listeners.
#include "vesmarin/string_list.h"
#include "list_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "expect_error.h"
#include "vesmarin/exceptions.h"

namespace vesmarin {
namespace {

using vesmarin::testing::Names;

using namespace std::string_literals;

// The text is a std::string so that it can carry NUL bytes; those cases need the s suffix, or the
// literal would already end at the NUL.
struct FillCase {
  std::string text;
  std::vector<std::string> names;
};

class FillFromTextTest : public ::testing::TestWithParam<FillCase> {};

TEST_P(FillFromTextTest, SplitsAtEveryKindOfLineEnd) {
  TStringList list;
  // A name from before must be gone afterwards: SetText replaces the content and does not append.
  list.Add("left over");
  list.SetText(GetParam().text);
  EXPECT_EQ(Names(list), GetParam().names);
}

// CR LF together is one line end, but LF CR is two, so b, LF, CR, a gives an empty name in the
// middle. A line end closes a name and does not open another: a followed by two line ends gives a
// and one empty name, not two.
INSTANTIATE_TEST_SUITE_P(
    LineEnds, FillFromTextTest,
    ::testing::Values(FillCase{"", {}}, FillCase{"a", {"a"}}, FillCase{"a\r\n", {"a"}},
                      FillCase{"A2.gif\r\nA1.gif\r\n", {"A2.gif", "A1.gif"}},
                      FillCase{"A2.gif\r\nA1.gif", {"A2.gif", "A1.gif"}},
                      FillCase{"b\na\rc", {"b", "a", "c"}}, FillCase{"b\n\ra", {"b", "", "a"}},
                      FillCase{"a\r\n\r\n", {"a", ""}}, FillCase{"\r\n", {""}},
                      FillCase{"\n\n\n", {"", "", ""}}, FillCase{"\r\r", {"", ""}},
                      FillCase{"a\r\n\nb", {"a", "", "b"}},
                      // NUL ends the text, wherever it stands.
                      FillCase{"a\r\nb\0c\r\nd"s, {"a", "b"}}, FillCase{"\0a"s, {}},
                      FillCase{"a\r\n\0"s, {"a"}}, FillCase{"a\r\0\nb"s, {"a"}},
                      // Nothing else is a line end or trimmed.
                      FillCase{" a\t\r\n\tb \r\n\x0b\x0c\r\n", {" a\t", "\tb ", "\x0b\x0c"}},
                      FillCase{"\xc2\xa0x\xc2\xa0\n\xff\xfe", {"\xc2\xa0x\xc2\xa0", "\xff\xfe"}}));

TEST(JoinToTextTest, PutsCrLfAfterEveryName) {
  TStringList list;
  EXPECT_EQ(list.Text(), "");
  list.Add("b");
  list.Add("");
  list.Add(" a ");
  // The last name gets its line end too, which keeps a list holding one empty name distinct from
  // an empty list.
  EXPECT_EQ(list.Text(), "b\r\n\r\n a \r\n");
}

TEST(JoinToTextTest, FillAndJoinKeepEveryByte) {
  std::string bytes;
  // Starts at 1 because a NUL would end the text. Leaving out CR and LF as well, 253 different
  // bytes remain.
  for (int c = 1; c < 256; ++c) {
    if (c != '\r' && c != '\n') bytes += static_cast<char>(c);
  }
  TStringList list;
  list.SetText(bytes + "\n" + bytes + "\r\n\n");
  ASSERT_EQ(Names(list), (std::vector<std::string>{bytes, bytes, ""}));
  // The names come back unchanged, but the line ends do not: the single LFs of the input are
  // written as CR LF.
  EXPECT_EQ(list.Text(), bytes + "\r\n" + bytes + "\r\n\r\n");
}

TEST(ItemsTest, ReadsAreBoundsChecked) {
  TStringList list;
  list.Add("only");
  EXPECT_EQ(list.Get(0), "only");
  EXPECT_EQ(list.GetObject(0), nullptr);
  // Just past the end, below zero, and the largest int. The message must name the index that was
  // asked for.
  for (int index : {1, -1, 2147483647}) {
    EXPECT_TRUE(vesmarin::testing::ThrowsWithMessage<EStringListError>(
        [&list, index] { list.Get(index); },
        "List index out of bounds (" + std::to_string(index) + ")"));
  }
  EXPECT_THROW(list.Exchange(0, 1), EStringListError);
  // The failed exchange had one valid index, and the item there must stay as it was.
  EXPECT_EQ(Names(list), std::vector<std::string>{"only"});
}

TEST(ItemsTest, AddKeepsDuplicatesAndExchangeMovesWholeItems) {
  TStringList list;
  // Only its address matters, as a mark that shows where the item goes.
  int object = 0;
  EXPECT_EQ(list.Add("b", &object), 0);
  EXPECT_EQ(list.Add("a"), 1);
  EXPECT_EQ(list.Add("b"), 2);
  list.Exchange(0, 1);
  EXPECT_EQ(Names(list), (std::vector<std::string>{"a", "b", "b"}));
  // The object has moved from index 0 to 1 along with its name.
  EXPECT_EQ(list.GetObject(1), &object);
  // Exchanging an item with itself must be allowed, since the quicksort does it when both scans
  // meet.
  list.Exchange(2, 2);
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
}

// Records the notifications a list raises, as the update counter stands.
class Listener {
 public:
  // The callbacks hold this object's address, so a listener must stay in place for as long as its
  // list can notify.
  explicit Listener(TStringList& list) : list_(list) {
    // The counter is read inside the callback. A single change gives begin(1) end(0): it is raised
    // before the first notification and lowered before the second.
    list.SetOnChanging(
        [this] { events_ += "begin(" + std::to_string(list_.UpdateCount()) + ") "; });
    list.SetOnChange([this] { events_ += "end(" + std::to_string(list_.UpdateCount()) + ") "; });
  }
  // Returns the record and empties it, so each check sees only what happened since the last one.
  std::string Take() { return std::exchange(events_, {}); }

 private:
  TStringList& list_;
  std::string events_;
};

TEST(UpdateBracketTest, FillFromTextNotifiesOnceHoweverManyNames) {
  TStringList list;
  Listener listener(list);
  list.SetText("a\r\nb\r\nc\r\n");
  EXPECT_EQ(listener.Take(), "begin(1) end(0) ");
  list.SetText("");
  EXPECT_EQ(listener.Take(), "begin(1) end(0) ");
}

TEST(UpdateBracketTest, NestedBracketsNotifyAtTheOutermostOnly) {
  TStringList list;
  Listener listener(list);
  list.BeginUpdate();
  list.BeginUpdate();
  list.Add("a");
  // These calls change the list inside the open bracket, and none of them may notify by itself.
  list.SetText("x\ny");
  list.Exchange(0, 1);
  list.Sort();
  // The counter goes from 2 to 1 here, so the closing notification has to wait for the second
  // EndUpdate.
  list.EndUpdate();
  EXPECT_EQ(listener.Take(), "begin(1) ");
  list.EndUpdate();
  EXPECT_EQ(listener.Take(), "end(0) ");
}

TEST(UpdateBracketTest, EachChangeOutsideABracketNotifies) {
  TStringList list;
  Listener listener(list);
  list.Add("b");
  list.Add("a");
  list.Exchange(0, 1);
  list.Clear();
  EXPECT_EQ(listener.Take(), "begin(1) end(0) begin(1) end(0) begin(1) end(0) begin(1) end(0) ");
  list.Clear();  // nothing to remove
  EXPECT_EQ(listener.Take(), "");
}

TEST(UpdateBracketTest, SortNotifiesAroundItsWorkAndNotForFewerThanTwoNames) {
  TStringList list;
  Listener listener(list);
  list.Add("b");
  // Discards what Add reported, leaving only the sort's notifications for the check.
  listener.Take();
  list.Sort();
  EXPECT_EQ(listener.Take(), "");
  list.Add("a");
  listener.Take();
  list.Sort();
  EXPECT_EQ(listener.Take(), "begin(1) end(0) ");
}

TEST(FlagsTest, NewListIsUnsortedAndCaseInsensitive) {
  TStringList list;
  EXPECT_FALSE(list.Sorted());
  EXPECT_FALSE(list.CaseSensitive());
  EXPECT_EQ(list.UpdateCount(), 0);
  EXPECT_EQ(list.Count(), 0);
}

TEST(FlagsTest, KeptSortedListInsertsInOrderAndIgnoresSorts) {
  TStringList list;
  list.SetLocale("en");
  list.SetText("c\r\na\r\nB\r\n");
  // Turning the flag on sorts the names already present; later ones are placed by Add.
  list.SetSorted(true);
  EXPECT_EQ(Names(list), (std::vector<std::string>{"a", "B", "c"}));
  EXPECT_EQ(list.Add("b"), 2);  // after the equal "B"
  // A goes after the equal a, at index 1, and pushes B and b one place on.
  EXPECT_EQ(list.Add("A"), 1);
  EXPECT_EQ(Names(list), (std::vector<std::string>{"a", "A", "B", "b", "c"}));
  // Exchange is allowed on a kept-sorted list and breaks its order: c goes to the front and a to
  // the end. Sort leaves that alone, so c is still first.
  list.Exchange(0, 4);
  list.Sort();  // a kept-sorted list is not sorted again
  EXPECT_EQ(list.Get(0), "c");
}

TEST(FlagsTest, CaseSensitivityDecidesWhetherCaseTies) {
  TStringList list;
  list.SetLocale("en");
  list.Add("a");
  list.Add("A");
  EXPECT_EQ(DefaultCompare(list, 0, 1), 0);
  list.SetCaseSensitive(true);
  EXPECT_NE(DefaultCompare(list, 0, 1), 0);
  // The test does not fix whether a or A comes first, only that swapping the two indexes flips the
  // sign.
  EXPECT_EQ(DefaultCompare(list, 0, 1), -DefaultCompare(list, 1, 0));
}

}  // namespace
}  // namespace vesmarin
