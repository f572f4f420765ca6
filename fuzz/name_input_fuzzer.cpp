// vesmarin-sort's path from input files to output, on up to three files of any
// bytes, with line ends or NUL ending names: reading them gives their bytes one
// after another, unchanged, or the located error of a NUL among line ends; the
// tool's names are each file's own (TStringList::SetText's, for line ends);
// the tool's sorts, plain and stable, give the string list's own sorts (or a
// stable sort by the same comparison) byte for byte, or the same conversion
// error; and the names written, with either line end, are the names in that
// order, each followed by its line end.
#include <fuzzer/FuzzedDataProvider.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "cli_errors.h"
#include "fuzz_check.h"
#include "list_names.h"
#include "name_input.h"
#include "name_output.h"
#include "outcome.h"
#include "text_buffer.h"
#include "vesmarin/collation.h"
#include "vesmarin/name_compare.h"
#include "vesmarin/name_sort.h"
#include "vesmarin/string_list.h"

namespace vesmarin::fuzz {
namespace {

constexpr std::size_t kMaxFiles = 3;

// A directory of our own for the input files, made once per process and
// removed with them when the process ends.
class WorkDirectory {
 public:
  WorkDirectory() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/name_input_fuzz-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) Fail("cannot make a directory for the input files");
    path_ = pattern;
  }
  ~WorkDirectory() {
    for (std::size_t k = 0; k < kMaxFiles; ++k) ::unlink(File(k).c_str());
    ::rmdir(path_.c_str());
  }
  WorkDirectory(const WorkDirectory&) = delete;
  WorkDirectory& operator=(const WorkDirectory&) = delete;

  std::string File(std::size_t k) const { return path_ + "/input" + std::to_string(k); }

 private:
  std::string path_;
};

const WorkDirectory& Directory() {
  static const WorkDirectory directory;
  return directory;
}

using vesmarin::testing::Names;

// What WriteNames writes, read back from an in-memory file.
std::string Written(std::span<const std::string_view> names, std::span<const std::uint32_t> order,
                    cli::LineEnd lineEnd, unsigned threads) {
  const int fd = ::memfd_create("names", MFD_CLOEXEC);
  if (fd < 0) Fail("memfd_create failed");
  cli::WriteNames(names, order, lineEnd, fd, threads);
  std::string bytes;
  char buffer[65536];
  ::lseek(fd, 0, SEEK_SET);
  for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;) {
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return bytes;
}

// Reads the files as the tool does. With line ends, a file holding a NUL is
// the located error and nothing else; otherwise the text is the files' bytes
// one after another, unchanged. Returns false after the NUL error.
bool CheckReading(const std::vector<std::string>& contents, cli::Separator separator,
                  cli::InputText& input) {
  std::vector<std::string> paths;
  std::string expected;
  std::size_t nulFile = contents.size();
  for (std::size_t k = 0; k < contents.size(); ++k) {
    paths.push_back(Directory().File(k));
    std::ofstream(paths.back(), std::ios::binary | std::ios::trunc) << contents[k];
    expected += contents[k];
    if (nulFile == contents.size() && contents[k].find('\0') != std::string::npos) nulFile = k;
  }
  try {
    cli::ReadInputs(paths, separator, input);
  } catch (const cli::InputError& error) {
    if (separator != cli::Separator::kLineEnd || nulFile == contents.size()) {
      Fail("unexpected input error: " + error.Message());
    }
    // The line of the NUL: the names SetText finds before it, plus one.
    const std::string& file = contents[nulFile];
    TStringList before;
    before.SetText(file.substr(0, file.find('\0')) + "x");
    const std::string want = paths[nulFile] + ":" + std::to_string(before.Count()) +
                             ": a NUL byte in a name (use -z for NUL-separated names)";
    if (error.Message() != want)
      Fail("NUL error \"" + error.Message() + "\", not \"" + want + "\"");
    return false;
  }
  if (separator == cli::Separator::kLineEnd && nulFile != contents.size()) Fail("a NUL passed");
  if (input.Text() != expected) {
    Fail("read " + std::to_string(input.Text().size()) + " bytes \"" +
         Escaped(std::string(input.Text())) + "\" of " + std::to_string(expected.size()) + " \"" +
         Escaped(expected) + "\"");
  }
  return true;
}

// The names of each file on its own: SetText's for line ends, and for NUL
// the pieces between NULs, a NUL at the very end adding no empty name.
std::vector<std::string> ExpectedNames(const std::vector<std::string>& contents,
                                       cli::Separator separator) {
  std::vector<std::string> names;
  for (const std::string& file : contents) {
    if (separator == cli::Separator::kLineEnd) {
      TStringList list;
      list.SetText(file);
      for (const std::string& name : Names(list)) names.push_back(name);
      continue;
    }
    for (std::size_t begin = 0; begin < file.size();) {
      const std::size_t end = std::min(file.find('\0', begin), file.size());
      names.push_back(file.substr(begin, end - begin));
      begin = end + 1;
    }
  }
  return names;
}

std::vector<std::string> InOrder(std::span<const std::string_view> names,
                                 std::span<const std::uint32_t> order) {
  std::vector<std::string> sorted;
  for (const std::uint32_t k : order) sorted.emplace_back(names[k]);
  return sorted;
}

// The tool's sort against the list's own, and the stable one against
// std::stable_sort by the same comparison.
template <class ToolSort, class ListSort, class Less>
void CheckSort(std::span<const std::string_view> names, const char* which, ToolSort toolSort,
               ListSort listSort, Less less, unsigned threads) {
  TStringList reference;
  reference.SetLocale("en_US");
  for (const std::string_view name : names) reference.Add(std::string(name));
  std::vector<std::uint32_t> order;
  const Outcome toolOutcome = OutcomeOf([&] {
    order = toolSort(false);
    return 0;
  });
  const Outcome listOutcome = OutcomeOf([&] {
    listSort(reference);
    return 0;
  });
  if (toolOutcome != listOutcome) {
    Fail(std::string(which) + ": the tool's sort gave " + toolOutcome.Describe() + ", the list's " +
         listOutcome.Describe());
  }
  if (toolOutcome.failed) return;
  if (InOrder(names, order) != Names(reference)) {
    Fail(std::string(which) + ": the tool's sort and the list's differ");
  }
  std::string lf;
  for (const std::string& name : Names(reference)) lf += name + "\n";
  if (Written(names, order, cli::LineEnd::kLf, threads) != lf) {
    Fail(std::string(which) + ": LF output differs");
  }
  if (Written(names, order, cli::LineEnd::kCrLf, threads) != reference.Text()) {
    Fail(std::string(which) + ": CR LF output differs from the joined text");
  }
  std::vector<std::uint32_t> stable(names.size());
  std::iota(stable.begin(), stable.end(), 0u);
  std::stable_sort(stable.begin(), stable.end(), less);
  if (toolSort(true) != stable) Fail(std::string(which) + ": the stable sort differs");
}

}  // namespace
}  // namespace vesmarin::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vesmarin;
  using namespace vesmarin::fuzz;
  FuzzedDataProvider provider(data, size);
  const unsigned threads = provider.ConsumeIntegralInRange<unsigned>(1, 4);
  const cli::Separator separator =
      provider.ConsumeBool() ? cli::Separator::kNul : cli::Separator::kLineEnd;
  std::vector<std::string> contents;
  const std::size_t files = provider.ConsumeIntegralInRange<std::size_t>(1, kMaxFiles);
  for (std::size_t k = 1; k < files; ++k) contents.push_back(provider.ConsumeRandomLengthString());
  contents.push_back(provider.ConsumeRemainingBytesAsString());

  cli::InputText input;
  if (!CheckReading(contents, separator, input)) return 0;

  const cli::NameViews views = cli::SplitNames(input, separator, threads);
  const std::span<const std::string_view> names = views.View();
  if (std::vector<std::string>(names.begin(), names.end()) != ExpectedNames(contents, separator)) {
    Fail("the tool read " + std::to_string(names.size()) + " names, not the files' own");
  }

  bool overflow = false;
  try {
    for (const std::string_view name : names) CompareNames(name, name);
  } catch (const EConvertError&) {
    overflow = true;
  }
  CheckSort(
      names, "natural",
      [&](bool stable) {
        return NaturalSortOrder(names, {threads, stable});
      },
      [](TStringList& list) { list.CustomSort(CustomCompare); },
      [&](std::uint32_t a, std::uint32_t b) {
        return !overflow && CompareNames(names[a], names[b]) < 0;
      },
      threads);
  const std::unique_ptr<Collation> collation = MakeCollation("en_US", false);
  CheckSort(
      names, "collation",
      [&](bool stable) {
        return CollationSortOrder(names, *collation, {threads, stable});
      },
      [](TStringList& list) { list.Sort(); },
      [&](std::uint32_t a, std::uint32_t b) { return collation->Compare(names[a], names[b]) < 0; },
      threads);
  return 0;
}
