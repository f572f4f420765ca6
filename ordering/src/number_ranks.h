// The ranks of numeric keys' texts, for the keyed sort's step 1.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "stop_check.h"
#include "vesmarin/internal/worker_pool.h"
#include "vesmarin/numeric_key.h"

namespace vesmarin::detail {

// Each text's rank among `texts` by the number at its start (kind kNumeric
// or kHumanNumeric): 0 for the texts of the smallest number, one more for
// each next number, on up to `threads` threads (`pool`'s, or of its own when
// null). Throws EStopped once `stop` says so.
std::vector<std::uint32_t> NumberRanks(std::span<const std::string_view> texts, KeyKind kind,
                                       const NumberFormat& format, unsigned threads,
                                       const StopCheck& stop = StopCheck(),
                                       internal::WorkerPool* pool = nullptr);

}  // namespace vesmarin::detail
