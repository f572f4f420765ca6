// Times the ordering library on hostile input, one case per process so that
// the caller can take each case's peak memory (run.sh does, with
// /usr/bin/time). Prints one line per step: its wall time and, for sorts, the
// number of comparisons.
//
// Usage: hostile_input CASE [SIZE]
//   names N         N generated names (default 1000000)
//   long-name BYTES one name of BYTES letters among 1000 others (default 10 MB)
//   digits N        a first digit run of N nines (default 1000000)
//   blank-lines N   N empty lines (default 100000)
//   every-byte N    N names of random bytes 1-255 (default 100000)
//   nul BYTES       a short text, then NUL and BYTES more (default 10 MB)
//   adversary N     the quicksort's worst case for N names (default 20000)
// or: hostile_input --print CASE SIZE   writes the case's input text instead
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "antiquicksort.h"
#include "counting_compare.h"
#include "name_generator.h"
#include "vesmarin/exceptions.h"
#include "vesmarin/name_compare.h"
#include "vesmarin/string_list.h"

namespace {

using vesmarin::TStringList;
using vesmarin::testing::CountingCompare;
using Clock = std::chrono::steady_clock;

// Runs `step`, then prints its time and, when `counted` is given and counted
// any, the comparisons it made.
template <class Step>
void Time(const char* what, Step&& step, CountingCompare* counted = nullptr) {
  if (counted != nullptr) counted->Reset();
  const Clock::time_point start = Clock::now();
  step();
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  if (counted != nullptr && counted->Count() > 0) {
    std::printf("%-28s %12.1f ms %14lld comparisons\n", what, ms,
                static_cast<long long>(counted->Count()));
  } else {
    std::printf("%-28s %12.1f ms\n", what, ms);
  }
}

// Times the sort of `list` by `compare`, counting its comparisons.
void TimeSort(const char* what, TStringList& list, vesmarin::TStringListSortCompare compare) {
  CountingCompare counted(compare);
  Time(
      what, [&] { list.CustomSort(counted.Function()); }, &counted);
}

// Fills a list from `text` and sorts it both ways, timing each step.
void FillAndSortBoth(const std::string& text) {
  TStringList list;
  Time("fill from text", [&] { list.SetText(text); });
  std::printf("%-28s %12d names\n", "", list.Count());
  TimeSort("natural sort", list, vesmarin::CustomCompare);
  std::size_t bytes = 0;
  Time("join to text", [&] { bytes = list.Text().size(); });
  list.SetText(text);
  TimeSort("collation sort", list, vesmarin::DefaultCompare);
  std::printf("%-28s %12zu bytes joined\n", "", bytes);
}

std::string NamesText(int count) {
  return vesmarin::testing::JoinLines(
      vesmarin::testing::GenerateNames(static_cast<std::size_t>(count), 1), "\r\n");
}

void Names(int count) {
  std::string text;
  Time("generate", [&] { text = NamesText(count); });
  FillAndSortBoth(text);
}

// 1000 generated names, then two of `bytes` letters that differ in the last.
std::vector<std::string> LongNames(int bytes) {
  std::vector<std::string> names = vesmarin::testing::GenerateNames(1000, 2);
  names.push_back(std::string(static_cast<std::size_t>(bytes), 'q'));
  names.push_back(std::string(static_cast<std::size_t>(bytes) - 1, 'q') + "r");
  return names;
}

void LongName(int bytes) {
  const std::vector<std::string> names = LongNames(bytes);
  FillAndSortBoth(vesmarin::testing::JoinLines(names, "\r\n"));
  Time("compare the two long names", [&] { vesmarin::CompareNames(names[1000], names[1001]); });
}

std::string DigitsName(int count) {
  return "A" + std::string(static_cast<std::size_t>(count), '9') + ".gif";
}

void Digits(int count) {
  const std::string name = DigitsName(count);
  std::size_t length = 0;
  Time("conversion error, 100 times", [&] {
    for (int i = 0; i < 100; ++i) {
      try {
        vesmarin::CompareNames("A1.gif", name);
      } catch (const vesmarin::EConvertError& error) {
        length = error.Message().size();
      }
    }
  });
  std::printf("%-28s %12zu bytes of message\n", "", length);
  TStringList list;
  list.SetText("A1.gif\n" + name + "\nA2.gif\n");
  CountingCompare counted(vesmarin::CustomCompare);
  Time(
      "natural sort to the error",
      [&] {
        try {
          list.CustomSort(counted.Function());
        } catch (const vesmarin::EConvertError&) {
        }
      },
      &counted);
  const std::string zeros = "A" + std::string(static_cast<std::size_t>(count), '0') + "7";
  Time("leading zeros, 100 times", [&] {
    for (int i = 0; i < 100; ++i) vesmarin::CompareNames(zeros, "A7");
  });
}

std::string BlankText(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += "\r\n";
  return text;
}

void BlankLines(int count) {
  FillAndSortBoth(BlankText(count));
}

std::string EveryByteText(int count) {
  std::mt19937 random(3);
  std::uniform_int_distribution<int> byte(1, 255), length(1, 64);
  std::string text;
  for (int i = 0; i < count; ++i) {
    for (int k = length(random); k > 0; --k) {
      const int c = byte(random);
      if (c != '\r' && c != '\n') text += static_cast<char>(c);
    }
    text += "\n";
  }
  return text;
}

void EveryByte(int count) {
  FillAndSortBoth(EveryByteText(count));
}

std::string NulText(int bytes) {
  return std::string("A2\r\nA1\r\n") + '\0' + std::string(static_cast<std::size_t>(bytes), 'z');
}

void Nul(int bytes) {
  const std::string text = NulText(bytes);
  TStringList list;
  Time("fill from text", [&] { list.SetText(text); });
  std::printf("%-28s %12d names\n", "", list.Count());
}

std::string AdversaryName(int rank) {
  char name[16];
  std::snprintf(name, sizeof name, "f%07d", rank);
  return name;
}

std::string AdversaryText(const vesmarin::testing::Adversary& adversary) {
  std::string text;
  for (const int rank : adversary.values) text += AdversaryName(rank) + "\r\n";
  return text;
}

void Adversary(int count) {
  vesmarin::testing::Adversary adversary;
  Time("build against the sort", [&] { adversary = vesmarin::testing::AntiQuicksort(count); });
  FillAndSortBoth(AdversaryText(adversary));
  // The same count of ordinary names, for comparison.
  std::vector<int> ranks(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) ranks[static_cast<std::size_t>(i)] = i;
  std::shuffle(ranks.begin(), ranks.end(), std::mt19937(4));
  TStringList list;
  for (const int rank : ranks) list.Add(AdversaryName(rank));
  TimeSort("natural sort, shuffled", list, vesmarin::CustomCompare);
}

// The input text of a case, for other programs (vesmarin-sort) to read.
bool PrintText(std::string_view which, int size) {
  std::string text;
  if (which == "names") {
    text = NamesText(size);
  } else if (which == "long-name") {
    text = vesmarin::testing::JoinLines(LongNames(size), "\r\n");
  } else if (which == "digits") {
    text = "A1.gif\n" + DigitsName(size) + "\nA2.gif\n";
  } else if (which == "blank-lines") {
    text = BlankText(size);
  } else if (which == "every-byte") {
    text = EveryByteText(size);
  } else if (which == "nul") {
    text = NulText(size);
  } else if (which == "adversary") {
    text = AdversaryText(vesmarin::testing::AntiQuicksort(size));
  } else {
    return false;
  }
  std::fwrite(text.data(), 1, text.size(), stdout);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string_view(argv[1]) == "--print") {
    if (PrintText(argv[2], std::atoi(argv[3]))) return 0;
    std::fprintf(stderr, "unknown case %s\n", argv[2]);
    return 2;
  }
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr,
                 "usage: %s names|long-name|digits|blank-lines|every-byte|nul|adversary "
                 "[SIZE]\n",
                 argv[0]);
    return 2;
  }
  const std::string_view which = argv[1];
  const auto size = [&](int fallback) { return argc == 3 ? std::atoi(argv[2]) : fallback; };
  try {
    if (which == "names") {
      Names(size(1'000'000));
    } else if (which == "long-name") {
      LongName(size(10 * 1024 * 1024));
    } else if (which == "digits") {
      Digits(size(1'000'000));
    } else if (which == "blank-lines") {
      BlankLines(size(100'000));
    } else if (which == "every-byte") {
      EveryByte(size(100'000));
    } else if (which == "nul") {
      Nul(size(10 * 1024 * 1024));
    } else if (which == "adversary") {
      Adversary(size(20'000));
    } else {
      std::fprintf(stderr, "unknown case %s\n", argv[1]);
      return 2;
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  return 0;
}
