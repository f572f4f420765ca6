// vesmarin-sort's option parser on any command line: the input cut at NUL
// bytes into up to 32 arguments. ParseOptions either throws UsageError with a
// message, or gives options that parse the same a second time (no state
// stays behind from one parse to the next), that a FILE appended, or
// "-- -FILE", adds that file and changes nothing else, and that the sort job made of them either
// stands or refuses them with an error carrying a message.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli_errors.h"
#include "fuzz_check.h"
#include "options.h"
#include "sort_job.h"
#include "vesmarin/exceptions.h"

namespace vesmarin::fuzz {
namespace {

using cli::Options;

constexpr std::size_t kMostArguments = 32;

std::string Bound(const KeyBound& bound) {
  return std::to_string(bound.field) + "." + std::to_string(bound.character) +
         (bound.skipBlanks ? "b" : "");
}

// Every field of `options`, written out, so that two parses compare whole.
std::string Written(const Options& options) {
  std::string text = "order " + std::to_string(static_cast<int>(options.order)) + " check " +
                     std::to_string(static_cast<int>(options.check));
  const std::pair<bool, const char*> flags[] = {{options.anyLength, "any-length"},
                                                {options.crlf, "crlf"},
                                                {options.reverse, "reverse"},
                                                {options.stable, "stable"},
                                                {options.unique, "unique"},
                                                {options.zeroTerminated, "zero"},
                                                {options.printKey, "print-key"},
                                                {options.merge, "merge"},
                                                {options.help, "help"},
                                                {options.version, "version"}};
  for (const auto& [set, name] : flags) {
    if (set) text += std::string(" ") + name;
  }
  if (options.output) text += " output '" + Escaped(*options.output) + "'";
  if (options.locale) text += " locale '" + Escaped(*options.locale) + "'";
  for (const cli::KeyDefinition& key : options.keys) {
    text += " key " + Bound(key.key.start) + (key.key.end ? "," + Bound(*key.key.end) : "") +
            (key.key.reverse ? "r" : "") + (key.ownOptions ? " own" : "");
  }
  if (options.separator) text += " separator " + std::to_string(*options.separator);
  if (options.bufferSize) text += " buffer " + std::to_string(*options.bufferSize);
  for (const std::string& folder : options.temporaryFolders) text += " T '" + Escaped(folder) + "'";
  if (options.parallel) text += " parallel " + std::to_string(*options.parallel);
  text += " batch " + std::to_string(options.batchSize);
  if (options.filesFrom) text += " files0-from '" + Escaped(*options.filesFrom) + "'";
  if (options.compressProgram) text += " compress '" + Escaped(*options.compressProgram) + "'";
  for (const std::string& file : options.files) text += " file '" + Escaped(file) + "'";
  return text;
}

// The parse of `arguments` after the program's name, or the usage error's
// message after "usage error: ".
std::string Parsed(std::vector<std::string> arguments, Options* options = nullptr) {
  arguments.insert(arguments.begin(), "vesmarin-sort");
  std::vector<char*> pointers;
  for (std::string& argument : arguments) pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  try {
    const Options parsed =
        cli::ParseOptions(std::span<char* const>(pointers.data(), arguments.size()));
    if (options != nullptr) *options = parsed;
    return Written(parsed);
  } catch (const cli::UsageError& error) {
    Check(!error.Message().empty(), "a usage error without a message");
    return "usage error: " + error.Message();
  }
}

std::string Joined(const std::vector<std::string>& arguments) {
  std::string text;
  for (const std::string& argument : arguments) text += " '" + Escaped(argument) + "'";
  return text;
}

void CheckOptions(const std::vector<std::string>& arguments) {
  Options options;
  const std::string first = Parsed(arguments, &options);
  const std::string again = Parsed(arguments);
  Check(first == again, "a second parse of" + Joined(arguments) + " gave \"" + Escaped(again) +
                            "\", the first \"" + Escaped(first) + "\"");
  // With --files0-from, file operands are a usage error, as in GNU sort.
  if (first.starts_with("usage error: ") || options.filesFrom) return;
  // An operand at the end is a file, and so is one after "--" (where no
  // "--" came before, which would make the second "--" a file).
  std::vector<std::string> extended = arguments;
  extended.push_back("added");
  const std::string added = Parsed(extended);
  Check(added == first + " file 'added'", "\"added\" after" + Joined(arguments) + " gave \"" +
                                              Escaped(added) + "\", without it \"" +
                                              Escaped(first) + "\"");
  if (std::find(arguments.begin(), arguments.end(), "--") == arguments.end()) {
    extended = arguments;
    extended.insert(extended.end(), {"--", "-added"});
    const std::string ended = Parsed(extended);
    Check(ended == first + " file '-added'", "\"-- -added\" after" + Joined(arguments) +
                                                 " gave \"" + Escaped(ended) + "\", without it \"" +
                                                 Escaped(first) + "\"");
  }
  // The job only looks at the files named (their sizes), opening none.
  if (options.help || options.version) return;
  try {
    const cli::SortJob job(options);
    Check(job.threads >= 1, "a sort job of no threads for" + Joined(arguments));
  } catch (const Exception& error) {  // UsageError among them
    Check(!error.Message().empty(), "an error without a message for" + Joined(arguments));
  }
}

}  // namespace
}  // namespace vesmarin::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vesmarin::fuzz;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> arguments;
  for (std::size_t begin = 0; begin <= text.size() && arguments.size() < kMostArguments;) {
    std::size_t end = text.find('\0', begin);
    if (end == std::string_view::npos) end = text.size();
    arguments.emplace_back(text.substr(begin, end - begin));
    begin = end + 1;
  }
  CheckOptions(arguments);
  return 0;
}
