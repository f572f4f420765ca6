// vesmarin-sort's path from input files to output, on up to three files of any
// bytes: reading them gives their bytes one after another, unchanged; filling
// the tool's list gives the names TStringList::SetText gives; the tool's sorts
// give the string list's own sorts byte for byte, or the same conversion error
// with the list left as it was; and the names written, with either line end,
// are the names of the list, each followed by its line end.
#include <fuzzer/FuzzedDataProvider.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "cli_errors.h"
#include "fuzz_check.h"
#include "list_names.h"
#include "name_input.h"
#include "name_output.h"
#include "outcome.h"
#include "vesmarin/name_compare.h"
#include "vesmarin/parallel_sort.h"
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
std::string Written(const TStringList& list, cli::LineEnd lineEnd) {
  const int fd = ::memfd_create("names", MFD_CLOEXEC);
  if (fd < 0) Fail("memfd_create failed");
  cli::WriteNames(list, lineEnd, fd);
  std::string bytes;
  char buffer[65536];
  ::lseek(fd, 0, SEEK_SET);
  for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;) {
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return bytes;
}

void CheckReading(const std::vector<std::string>& contents, std::string& text) {
  std::vector<std::string> paths;
  std::string expected;
  for (std::size_t k = 0; k < contents.size(); ++k) {
    paths.push_back(Directory().File(k));
    std::ofstream(paths.back(), std::ios::binary | std::ios::trunc) << contents[k];
    expected += contents[k];
  }
  text = cli::ReadInputs(paths);
  if (text != expected) {
    Fail("read " + std::to_string(text.size()) + " bytes \"" + Escaped(text) + "\" of " +
         std::to_string(expected.size()) + " \"" + Escaped(expected) + "\"");
  }
}

// The tool's sort against the list's own, on two lists filled alike.
template <class ToolSort, class ListSort>
void CheckSort(const std::string& text, const char* which, ToolSort toolSort, ListSort listSort) {
  TStringList tool, reference;
  tool.SetLocale("en_US");
  reference.SetLocale("en_US");
  cli::FillNameList(text, tool);
  reference.SetText(text);
  const std::vector<std::string> before = Names(tool);
  const Outcome toolOutcome = OutcomeOf([&] {
    toolSort(tool);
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
  if (toolOutcome.failed) {
    if (Names(tool) != before) Fail(std::string(which) + ": the failed sort moved names");
    return;
  }
  if (Names(tool) != Names(reference)) {
    Fail(std::string(which) + ": the tool's sort and the list's differ");
  }
  std::string lf;
  for (const std::string& name : Names(tool)) lf += name + "\n";
  if (Written(tool, cli::LineEnd::kLf) != lf) Fail(std::string(which) + ": LF output differs");
  if (Written(tool, cli::LineEnd::kCrLf) != tool.Text()) {
    Fail(std::string(which) + ": CR LF output differs from the joined text");
  }
}

}  // namespace
}  // namespace vesmarin::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vesmarin;
  using namespace vesmarin::fuzz;
  FuzzedDataProvider provider(data, size);
  const unsigned threads = provider.ConsumeIntegralInRange<unsigned>(1, 4);
  std::vector<std::string> contents;
  const std::size_t files = provider.ConsumeIntegralInRange<std::size_t>(1, kMaxFiles);
  for (std::size_t k = 1; k < files; ++k) contents.push_back(provider.ConsumeRandomLengthString());
  contents.push_back(provider.ConsumeRemainingBytesAsString());

  std::string text;
  CheckReading(contents, text);

  TStringList filled, reference;
  cli::FillNameList(text, filled);
  reference.SetText(text);
  if (Names(filled) != Names(reference)) {
    Fail("the tool filled " + std::to_string(filled.Count()) + " names, SetText " +
         std::to_string(reference.Count()));
  }

  CheckSort(
      text, "custom", [&](TStringList& list) { ParallelCustomSort(list, threads); },
      [](TStringList& list) { list.CustomSort(CustomCompare); });
  CheckSort(
      text, "default", [&](TStringList& list) { ParallelDefaultSort(list, threads); },
      [](TStringList& list) { list.Sort(); });
  return 0;
}
