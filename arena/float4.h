// Four floats worked on at once, for the hot loops of the collision pass and
// the record refresh. Each lane is plain IEEE single precision, operation for
// operation as the scalar code would do it, so the results are bit for bit
// those of the scalar code; only the number of instructions changes.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

using Float4 = float __attribute__((vector_size(16)));
using Int4 = int32_t __attribute__((vector_size(16)));

namespace float4 {

inline Float4 Load(const float* p) {
  Float4 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Three floats into lanes 0 to 2 (lane 3 is 0), and lanes 0 to 2 into
// three floats: eight bytes and four, without a trip through the stack.
#if defined(__SSE2__)
// The first two floats move as one 64-bit unit; it goes through memcpy
// because a float array need not be aligned as a double is (the compiler
// still makes one load or store of it).
inline Float4 Load3(const float* p) {
  double two;
  std::memcpy(&two, p, sizeof two);
  const __m128 xy = _mm_castpd_ps(_mm_set_sd(two));
  return _mm_movelh_ps(xy, _mm_load_ss(p + 2));
}
inline void Store3(float* p, Float4 v) {
  const double two = _mm_cvtsd_f64(_mm_castps_pd(v));
  std::memcpy(p, &two, sizeof two);
  _mm_store_ss(p + 2, _mm_movehl_ps(v, v));
}
#else
inline Float4 Load3(const float* p) {
  Float4 v = {0.0f, 0.0f, 0.0f, 0.0f};
  std::memcpy(&v, p, 3 * sizeof(float));
  return v;
}
inline void Store3(float* p, Float4 v) { std::memcpy(p, &v, 3 * sizeof(float)); }
#endif
inline void Store(float* p, Float4 v) { std::memcpy(p, &v, sizeof v); }

inline Float4 Splat(float f) { return Float4{f, f, f, f}; }

// a < b ? a : b and a < b ? b : a, lane by lane: the scalar Lo and Hi, also
// for zeros of either sign and for values that are not numbers (minps and
// maxps return their second operand unless the comparison holds).
// Mask: one bit for each lane of a comparison that holds, lane 0 lowest;
// Any and All: whether any or every lane holds.
#if defined(__SSE2__)
inline Float4 Lo(Float4 a, Float4 b) { return _mm_min_ps(a, b); }
inline Float4 Hi(Float4 a, Float4 b) { return _mm_max_ps(b, a); }
inline int Mask(Int4 m) { return _mm_movemask_ps(__m128(m)); }
inline bool Any(Int4 m) { return _mm_movemask_ps(__m128(m)) != 0; }
inline bool All(Int4 m) { return _mm_movemask_ps(__m128(m)) == 0xF; }
#else
inline Float4 Lo(Float4 a, Float4 b) { return a < b ? a : b; }
inline Float4 Hi(Float4 a, Float4 b) { return a < b ? b : a; }
inline int Mask(Int4 m) { return (m[0] & 1) | (m[1] & 2) | (m[2] & 4) | (m[3] & 8); }
inline bool Any(Int4 m) { return (m[0] | m[1] | m[2] | m[3]) != 0; }
inline bool All(Int4 m) { return (m[0] & m[1] & m[2] & m[3]) == -1; }
#endif

inline Float4 Abs(Float4 v) {
  return std::bit_cast<Float4>(std::bit_cast<Int4>(v) & Int4{0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF});
}

// Lane by lane, a where the mask is set, else b.
inline Float4 Select(Int4 mask, Float4 a, Float4 b) {
  return std::bit_cast<Float4>((std::bit_cast<Int4>(a) & mask) | (std::bit_cast<Int4>(b) & ~mask));
}

// Lanes 0 and 1 negated (their sign bits flipped), lanes 2 and 3 as they are.
inline Float4 NegateLows(Float4 v) {
  constexpr Int4 kSigns = {INT32_MIN, INT32_MIN, 0, 0};
  return std::bit_cast<Float4>(std::bit_cast<Int4>(v) ^ kSigns);
}

}  // namespace float4
