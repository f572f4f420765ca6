// The man page and the README describe the options of the option table:
// each one, and none that the table lacks; and they name every word of the
// value vocabularies.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "option_table.h"

namespace vesmarin::cli {
namespace {

std::string ReadFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << path;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Every spelling of the table's options: "-o" and "--output".
std::set<std::string> TableSpellings() {
  std::set<std::string> spellings;
  for (const OptionSpec& option : OptionTable()) {
    if (option.letter != 0) spellings.insert(std::string("-") + option.letter);
    if (!option.name.empty()) spellings.insert("--" + std::string(option.name));
  }
  return spellings;
}

// The options named in `text`: "-x" or "--name" (an "=VALUE" left off)
// after the start, a space, a quote or a backquote; "--" on its own is not
// one.
std::set<std::string> OptionsIn(const std::string& text) {
  static const std::regex kOption(R"((?:^|[\s"`])(--?[A-Za-z][A-Za-z0-9-]*))");
  std::set<std::string> found;
  for (std::sregex_iterator match(text.begin(), text.end(), kOption), end; match != end; ++match)
    found.insert((*match)[1]);
  return found;
}

// The man page's OPTIONS section, its "\-" read as "-".
std::string ManPageOptions() {
  std::string page = ReadFile(VESMARIN_MAN_PAGE_SOURCE);
  for (std::size_t at = page.find("\\-"); at != std::string::npos; at = page.find("\\-", at))
    page.erase(at, 1);
  const std::size_t begin = page.find("\n.SH OPTIONS\n");
  const std::size_t end = page.find("\n.SH ", begin + 1);
  EXPECT_NE(begin, std::string::npos);
  return page.substr(begin, end - begin);
}

// The tags of the section's options: the line after each ".TP".
std::string ManPageTags(const std::string& section) {
  std::string tags;
  std::istringstream lines(section);
  bool tag = false;
  for (std::string line; std::getline(lines, line);) {
    if (tag) tags += line + "\n";
    tag = line == ".TP";
  }
  return tags;
}

// The first cells of the README's table of vesmarin-sort's options.
std::string ReadmeTableCells() {
  const std::string readme = ReadFile(VESMARIN_README);
  const std::size_t section = readme.find("\n## vesmarin-sort\n");
  EXPECT_NE(section, std::string::npos);
  std::size_t row = readme.find("\n| option |", section);
  EXPECT_NE(row, std::string::npos);
  std::string cells;
  for (row = readme.find('\n', row + 1); row + 1 < readme.size() && readme[row + 1] == '|';
       row = readme.find('\n', row + 1)) {
    const std::size_t cell = readme.find('|', row + 2);
    cells += readme.substr(row + 2, cell - row - 2) + "\n";
  }
  return cells;
}

TEST(OptionDocsTest, TheManPageTagsEveryOptionOfTheTableAndNoOther) {
  EXPECT_EQ(OptionsIn(ManPageTags(ManPageOptions())), TableSpellings());
}

TEST(OptionDocsTest, TheReadmeTableNamesEveryOptionOfTheTableAndNoOther) {
  EXPECT_EQ(OptionsIn(ReadmeTableCells()), TableSpellings());
}

TEST(OptionDocsTest, BothNameEveryWordOfTheVocabularies) {
  const std::string man = ManPageOptions();
  const std::string readme = ReadFile(VESMARIN_README);
  for (const OptionSpec& option : OptionTable()) {
    if (option.words == nullptr) continue;
    for (const std::string_view word : option.words()) {
      const std::string quoted = std::string("`").append(word).append("`");
      const std::string assigned = std::string("=").append(word).append("`");
      EXPECT_TRUE(readme.find(quoted) != std::string::npos ||
                  readme.find(assigned) != std::string::npos)
          << option.name << ": " << word;
      EXPECT_NE(man.find(std::string(word)), std::string::npos) << option.name << ": " << word;
    }
  }
}

}  // namespace
}  // namespace vesmarin::cli
