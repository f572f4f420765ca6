// Sixteen ranks compared with a pivot at once, one bit a rank, and the first
// and last set bit of the result.
// Technique: SIMD compare to bit mask (SSE2 pcmpgtd, packs, pmovmskb), with
// unsigned order as signed order once the top bit is flipped (Warren,
// "Hacker's Delight", 2nd ed., 2012); a portable loop elsewhere.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "exact_rank_sort/steps.h"

namespace vesmarin::detail {
// For exact_rank_sort.cpp alone: local to it, as one file's functions are, so
// that the compiler inlines them where they are called once.
namespace {

// Entries per group of the index, which a lane test compares all at once.
constexpr int kFanLog = 4;
constexpr std::size_t kFan = std::size_t{1} << kFanLog;

// Bit k set where group[k] >= pivot (AtLeast) or group[k] <= pivot (AtMost),
// for the kFan entries of a group.
#if defined(__SSE2__)
// Unsigned comparisons as signed ones with the top bit flipped.
inline __m128i Flip(__m128i x) {
  return _mm_xor_si128(x, _mm_set1_epi32(INT32_MIN));
}

inline unsigned Bits(__m128i a, __m128i b, __m128i c, __m128i d) {
  return static_cast<unsigned>(
      _mm_movemask_epi8(_mm_packs_epi16(_mm_packs_epi32(a, b), _mm_packs_epi32(c, d))));
}

inline __m128i Load(const Rank* group, int k) {
  return Flip(_mm_loadu_si128(reinterpret_cast<const __m128i*>(group) + k));
}

inline unsigned AtLeast(const Rank* group, Rank pivot) {
  const __m128i p = Flip(_mm_set1_epi32(static_cast<int>(pivot)));
  return ~Bits(_mm_cmpgt_epi32(p, Load(group, 0)), _mm_cmpgt_epi32(p, Load(group, 1)),
               _mm_cmpgt_epi32(p, Load(group, 2)), _mm_cmpgt_epi32(p, Load(group, 3))) &
         0xffffu;
}

inline unsigned AtMost(const Rank* group, Rank pivot) {
  const __m128i p = Flip(_mm_set1_epi32(static_cast<int>(pivot)));
  return ~Bits(_mm_cmpgt_epi32(Load(group, 0), p), _mm_cmpgt_epi32(Load(group, 1), p),
               _mm_cmpgt_epi32(Load(group, 2), p), _mm_cmpgt_epi32(Load(group, 3), p)) &
         0xffffu;
}
#else
inline unsigned AtLeast(const Rank* group, Rank pivot) {
  unsigned bits = 0;
  for (unsigned k = 0; k < kFan; ++k) bits |= unsigned{group[k] >= pivot} << k;
  return bits;
}

inline unsigned AtMost(const Rank* group, Rank pivot) {
  unsigned bits = 0;
  for (unsigned k = 0; k < kFan; ++k) bits |= unsigned{group[k] <= pivot} << k;
  return bits;
}
#endif

// Bits begin..end (0 <= begin <= end < kFan).
inline unsigned Lanes(std::size_t begin, std::size_t end) {
  return (2u << end) - (1u << begin);
}

inline std::size_t Lowest(unsigned bits) {
  return static_cast<std::size_t>(std::countr_zero(bits));
}

inline std::size_t Highest(unsigned bits) {
  return static_cast<std::size_t>(std::bit_width(bits)) - 1;
}

}  // namespace
}  // namespace vesmarin::detail
