#include "vesmarin/name_compare.h"

#include <gtest/gtest.h>

TEST(SplitName, Smoke) {
  std::string prefix, suffix;
  std::int32_t number = -1;
  vesmarin::SplitName("A10A.gif", prefix, number, suffix);
  EXPECT_EQ(prefix, "A");
  EXPECT_EQ(number, 10);
  EXPECT_EQ(suffix, "A.GIF");
}
#include "vesmarin/string_list.h"
TEST(Tie, Quick) {
  vesmarin::TStringList l;
  l.SetText("A1.gif\r\nA01.gif\r\na001.gif\r\nA1.GIF\r\n");
  l.CustomSort(vesmarin::CustomCompare);
  EXPECT_EQ(l.Text(), "a001.gif\r\nA1.GIF\r\nA1.gif\r\nA01.gif\r\n");
  vesmarin::TStringList m;
  m.SetText("A1.gif\r\na1.gif");
  m.Sort();
  EXPECT_EQ(m.Text(), "a1.gif\r\nA1.gif\r\n");
  m.SetText("A1.gif\r\na1.gif");
  m.CustomSort(vesmarin::CustomCompare);
  EXPECT_EQ(m.Text(), "a1.gif\r\nA1.gif\r\n");
}
