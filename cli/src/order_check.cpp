#include "order_check.h"

#include <cstdio>

#include "cli_errors.h"
#include "vesmarin/exceptions.h"
#include "vesmarin/name_compare.h"

namespace vesmarin::cli {

bool OrderCheck::Continue(const InputText& input, std::span<const std::string_view> names) {
  if (names.empty()) return true;
  // One step: the name before (its text and a way to its place) and the next.
  auto step = [&](std::string_view before, auto placeBefore, std::string_view next) {
    int order = 0;
    try {
      order = compare_(before, next);
    } catch (const EConvertError& error) {
      const std::string place =
          firstRaises_(before, next) ? placeBefore() : PlaceOf(input, next, separator_);
      throw LocatedConvertError(place, error);
    }
    if (reverse_) order = -order;
    if (order > 0 || (unique_ && order == 0)) {
      if (diagnose_) {
        const std::string line = "vesmarin-sort: " + PlaceOf(input, next, separator_) +
                                 ": disorder: " + std::string(next) +
                                 (separator_ == Separator::kNul ? '\0' : '\n');
        std::fwrite(line.data(), 1, line.size(), stderr);
      }
      return false;
    }
    return true;
  };
  if (any_ && !step(
                  last_, [this] { return lastPlace_; }, names[0]))
    return false;
  for (std::size_t k = 1; k < names.size(); ++k) {
    if (!step(
            names[k - 1], [&] { return PlaceOf(input, names[k - 1], separator_); }, names[k])) {
      return false;
    }
  }
  // The last name's place, for the next chunk: its file's part holds it,
  // and its line is counted from the names, not the bytes.
  any_ = true;
  last_ = names.back();
  const char* const base = input.Text().data();
  const auto offset = static_cast<std::size_t>(names.back().data() - base);
  const InputFile* piece = &input.files.front();
  for (const InputFile& file : input.files) {
    if (file.begin <= offset) piece = &file;
  }
  std::size_t before = 0;
  for (std::size_t k = names.size();
       k-- > 0 && static_cast<std::size_t>(names[k].data() - base) >= piece->begin;) {
    ++before;
  }
  lastPlace_ = piece->name + ":" + std::to_string(piece->firstLine + before - 1);
  return true;
}

}  // namespace vesmarin::cli
