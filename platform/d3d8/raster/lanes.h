// Several pixels at a time: float and 32-bit integer lanes over the vector
// registers of the processor, with the operations the pixel pipeline uses.
// Every float operation is the IEEE one of a single pixel's scalar code, lane
// by lane (no fused multiply-add, no approximations), so that a pixel gets the
// same bits however many of its neighbours are shaded with it.
//
// A mask is a float vector whose lanes are all ones (true) or all zeros.
#pragma once

#include <emmintrin.h>

#include <cstdint>

// The lanes' small functions are always inlined: a pixel's work is then one
// stretch of code whose constants stay in registers.
#define LANES_ALWAYS __attribute__((always_inline))
#define LANES_INLINE inline LANES_ALWAYS

namespace platform::d3d8::raster {

// Four lanes in SSE2, which every x86-64 processor has.
struct Lanes4 {
  static constexpr int kLanes = 4;
  using F = __m128;
  using I = __m128i;

  LANES_INLINE static F Set(float f) { return _mm_set1_ps(f); }
  LANES_INLINE static I SetI(int32_t i) { return _mm_set1_epi32(i); }
  // k * step in lane k.
  LANES_INLINE static I Ramp(int32_t step) { return _mm_setr_epi32(0, step, 2 * step, 3 * step); }
  LANES_INLINE static F Load(const float* p) { return _mm_loadu_ps(p); }
  LANES_INLINE static void Store(float* p, F v) { _mm_storeu_ps(p, v); }
  LANES_INLINE static I LoadI(const uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
  LANES_INLINE static void StoreI(uint32_t* p, I v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

  LANES_INLINE static F Add(F a, F b) { return _mm_add_ps(a, b); }
  LANES_INLINE static F Sub(F a, F b) { return _mm_sub_ps(a, b); }
  LANES_INLINE static F Mul(F a, F b) { return _mm_mul_ps(a, b); }
  LANES_INLINE static F Div(F a, F b) { return _mm_div_ps(a, b); }

  LANES_INLINE static F Lt(F a, F b) { return _mm_cmplt_ps(a, b); }
  LANES_INLINE static F Le(F a, F b) { return _mm_cmple_ps(a, b); }
  LANES_INLINE static F Gt(F a, F b) { return _mm_cmplt_ps(b, a); }
  LANES_INLINE static F Ge(F a, F b) { return _mm_cmple_ps(b, a); }
  LANES_INLINE static F Eq(F a, F b) { return _mm_cmpeq_ps(a, b); }
  LANES_INLINE static F Ne(F a, F b) { return _mm_cmpneq_ps(a, b); }  // true for NaN, as a != b

  LANES_INLINE static F And(F a, F b) { return _mm_and_ps(a, b); }
  LANES_INLINE static F Or(F a, F b) { return _mm_or_ps(a, b); }
  LANES_INLINE static F AndNot(F m, F a) { return _mm_andnot_ps(m, a); }  // a where m is false
  LANES_INLINE static F Select(F m, F a, F b) { return _mm_or_ps(_mm_and_ps(m, a), _mm_andnot_ps(m, b)); }
  LANES_INLINE static F True() { return _mm_castsi128_ps(_mm_set1_epi32(-1)); }
  LANES_INLINE static F False() { return _mm_setzero_ps(); }
  LANES_INLINE static int Bits(F m) { return _mm_movemask_ps(m); }  // lane k's truth in bit k
  LANES_INLINE static F Mask(I a) { return _mm_castsi128_ps(a); }   // lanes of all ones or zeros
  LANES_INLINE static F FirstLanes(int n) { return Mask(_mm_cmpgt_epi32(_mm_set1_epi32(n), _mm_setr_epi32(0, 1, 2, 3))); }

  // floor, as std::floor: integral values, NaN and magnitudes from 2^23 on
  // (all integral) are kept, and the sign with them.
  LANES_INLINE static F Floor(F x) {
    F t = _mm_cvtepi32_ps(_mm_cvttps_epi32(x));
    F fl = Sub(t, And(Gt(t, x), Set(1.0f)));
    F sign = And(x, Set(-0.0f));
    F small = Lt(AndNot(Set(-0.0f), x), Set(8388608.0f));
    return Select(small, Or(fl, sign), x);
  }

  LANES_INLINE static I AddI(I a, I b) { return _mm_add_epi32(a, b); }
  LANES_INLINE static F GtI(I a, I b) { return Mask(_mm_cmpgt_epi32(a, b)); }
  LANES_INLINE static I OrI(I a, I b) { return _mm_or_si128(a, b); }
  LANES_INLINE static I AndI(I a, I b) { return _mm_and_si128(a, b); }
  template <int n>
  LANES_INLINE static I Shl(I a) {
    return _mm_slli_epi32(a, n);
  }
  template <int n>
  LANES_INLINE static I Shr(I a) {
    return _mm_srli_epi32(a, n);
  }
  // Lanes whose integer is at least 0.
  LANES_INLINE static F NotNegative(I a) { return _mm_castsi128_ps(_mm_cmpgt_epi32(a, _mm_set1_epi32(-1))); }
  LANES_INLINE static I SelectI(F m, I a, I b) { return _mm_castps_si128(Select(m, _mm_castsi128_ps(a), _mm_castsi128_ps(b))); }
  LANES_INLINE static F ToFloat(I a) { return _mm_cvtepi32_ps(a); }
  // Shift left by a count the same in every lane.
  LANES_INLINE static I ShlBy(I a, int n) { return _mm_sll_epi32(a, _mm_cvtsi32_si128(n)); }
  // The low 32 bits of the products.
  LANES_INLINE static I MulI(I a, I b) {
    I even = _mm_mul_epu32(a, b), odd = _mm_mul_epu32(_mm_srli_si128(a, 4), _mm_srli_si128(b, 4));
    return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)),
                              _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0)));
  }
  // p[i[k]] in lane k.
  LANES_INLINE static I Gather(const uint32_t* p, I i) {
    alignas(16) int32_t k[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(k), i);
    return _mm_setr_epi32((int32_t)p[k[0]], (int32_t)p[k[1]], (int32_t)p[k[2]], (int32_t)p[k[3]]);
  }
  // Truncated toward zero, as a cast; 0x80000000 where out of range.
  LANES_INLINE static I Truncate(F a) { return _mm_cvttps_epi32(a); }
};

}  // namespace platform::d3d8::raster
