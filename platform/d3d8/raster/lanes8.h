// Eight lanes in AVX2, the same operations as Lanes4 (lanes.h) with the same
// results lane for lane. Only code compiled for AVX2 may include this (the
// file that walks triangles eight pixels at a time), and it runs only where
// the processor says it has AVX2.
#pragma once

#include <immintrin.h>

#include <cstdint>

#include "d3d8/raster/lanes.h"

namespace platform::d3d8::raster {

// Gives code written against a lane type eight pixels per step: such code names only F, I, kLanes
// and the static functions, so it can take this type in place of Lanes4. There is no state; values
// go from loads or constants through arithmetic and comparisons, whose masks feed Select and Bits,
// and out through the stores. Both types must change together, or pixels would differ with the
// width they were shaded at.
struct Lanes8 {
  static constexpr int kLanes = 8;
  using F = __m256;
  using I = __m256i;

  LANES_INLINE static F Set(float f) { return _mm256_set1_ps(f); }
  LANES_INLINE static I SetI(int32_t i) { return _mm256_set1_epi32(i); }
  // A step of 3 gives 0, 3, 6 and so on up to 21.
  LANES_INLINE static I Ramp(int32_t step) {
    return _mm256_mullo_epi32(_mm256_set1_epi32(step), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
  }
  LANES_INLINE static F Load(const float* p) { return _mm256_loadu_ps(p); }
  // Writes all eight lanes to memory of any alignment, so p needs room for 32 bytes even when
  // fewer pixels count.
  LANES_INLINE static void Store(float* p, F v) { _mm256_storeu_ps(p, v); }
  LANES_INLINE static I LoadI(const uint32_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
  LANES_INLINE static void StoreI(uint32_t* p, I v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }

  LANES_INLINE static F Add(F a, F b) { return _mm256_add_ps(a, b); }
  LANES_INLINE static F Sub(F a, F b) { return _mm256_sub_ps(a, b); }
  LANES_INLINE static F Mul(F a, F b) { return _mm256_mul_ps(a, b); }
  LANES_INLINE static F Div(F a, F b) { return _mm256_div_ps(a, b); }

  // The ordered comparisons are false where either side is NaN, as the scalar operators are.
  LANES_INLINE static F Lt(F a, F b) { return _mm256_cmp_ps(a, b, _CMP_LT_OQ); }
  LANES_INLINE static F Le(F a, F b) { return _mm256_cmp_ps(a, b, _CMP_LE_OQ); }
  LANES_INLINE static F Gt(F a, F b) { return _mm256_cmp_ps(a, b, _CMP_GT_OQ); }
  LANES_INLINE static F Ge(F a, F b) { return _mm256_cmp_ps(a, b, _CMP_GE_OQ); }
  LANES_INLINE static F Eq(F a, F b) { return _mm256_cmp_ps(a, b, _CMP_EQ_OQ); }
  LANES_INLINE static F Ne(F a, F b) { return _mm256_cmp_ps(a, b, _CMP_NEQ_UQ); }  // true for NaN

  LANES_INLINE static F And(F a, F b) { return _mm256_and_ps(a, b); }
  LANES_INLINE static F Or(F a, F b) { return _mm256_or_ps(a, b); }
  LANES_INLINE static F AndNot(F m, F a) { return _mm256_andnot_ps(m, a); }
  // The blend looks only at the top bit of each mask lane, where Lanes4 merges bit by bit; the two
  // agree because a mask lane is all ones or all zeros.
  LANES_INLINE static F Select(F m, F a, F b) { return _mm256_blendv_ps(b, a, m); }
  LANES_INLINE static F True() { return _mm256_castsi256_ps(_mm256_set1_epi32(-1)); }
  LANES_INLINE static F False() { return _mm256_setzero_ps(); }
  LANES_INLINE static int Bits(F m) { return _mm256_movemask_ps(m); }
  LANES_INLINE static F Mask(I a) { return _mm256_castsi256_ps(a); }
  // With n = 3, lanes 0 to 2 are true; n of 0 or less gives none, and 8 or more gives all.
  LANES_INLINE static F FirstLanes(int n) {
    return Mask(_mm256_cmpgt_epi32(_mm256_set1_epi32(n), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7)));
  }
  LANES_INLINE static F Floor(F x) { return _mm256_floor_ps(x); }

  LANES_INLINE static I AddI(I a, I b) { return _mm256_add_epi32(a, b); }
  LANES_INLINE static F GtI(I a, I b) { return Mask(_mm256_cmpgt_epi32(a, b)); }
  LANES_INLINE static I OrI(I a, I b) { return _mm256_or_si256(a, b); }
  LANES_INLINE static I AndI(I a, I b) { return _mm256_and_si256(a, b); }
  template <int n>
  LANES_INLINE static I Shl(I a) {
    return _mm256_slli_epi32(a, n);
  }
  template <int n>
  LANES_INLINE static I Shr(I a) {
    // Zeros come in from the left, so a negative lane does not keep its sign.
    return _mm256_srli_epi32(a, n);
  }
  LANES_INLINE static I ShlBy(I a, int n) { return _mm256_sll_epi32(a, _mm_cvtsi32_si128(n)); }
  LANES_INLINE static I MulI(I a, I b) { return _mm256_mullo_epi32(a, b); }
  // The scale of 4 makes i count uint32_t elements and not bytes. Every lane is read, so all eight
  // indices must be valid, even for pixels masked out later.
  LANES_INLINE static I Gather(const uint32_t* p, I i) {
    return _mm256_i32gather_epi32(reinterpret_cast<const int*>(p), i, 4);
  }
  LANES_INLINE static F NotNegative(I a) { return Mask(_mm256_cmpgt_epi32(a, _mm256_set1_epi32(-1))); }
  LANES_INLINE static I SelectI(F m, I a, I b) {
    return _mm256_castps_si256(Select(m, _mm256_castsi256_ps(a), _mm256_castsi256_ps(b)));
  }
  LANES_INLINE static F ToFloat(I a) { return _mm256_cvtepi32_ps(a); }
  LANES_INLINE static I Truncate(F a) { return _mm256_cvttps_epi32(a); }
};

}  // namespace platform::d3d8::raster
