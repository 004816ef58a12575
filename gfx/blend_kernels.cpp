/*
 * Blends source pixels over destination rows and premultiplies rows, using a scalar loop, a
 * four-pixel SSE2 loop and an eight-pixel AVX2 loop that share one arithmetic on 16-bit lanes: s +
 * ((d - s) * w >> 7) for blending and c * w >> 7 for premultiplying. The alpha lane gets weight 0
 * or 128, so alpha passes through unchanged. Each wider loop hands its leftover pixels to the next
 * narrower one, ending in the scalar form. The dispatching functions consult a cached processor
 * test before entering AVX2 code, and without x86 intrinsics every entry point runs the scalar
 * loop.
 */
#include "gfx/blend_kernels.h"

#include "gfx/pixel_math.h"

#if defined(__x86_64__) || defined(__SSE2__)
#include <immintrin.h>
#define LYRAVOX_X86 1
#endif

namespace lyravox::kernels {

void BlendRowScalar(uint32_t* dst, const uint32_t* src, int n) {
  for (int i = 0; i < n; ++i) {
    uint32_t s = src[i];
    uint32_t a = AlphaOf(s);
    // A fully transparent source pixel leaves the destination untouched, and a fully opaque one
    // replaces it whole, alpha included.
    if (a == 0) continue;
    dst[i] = a == 255 ? s : Mix(s, dst[i], InverseAlphaWeight[a]);
  }
}

void PremultiplyRowScalar(uint32_t* row, int n) {
  for (int i = 0; i < n; ++i) {
    uint32_t p = row[i];
    row[i] = ScaleColour(p, AlphaWeight[AlphaOf(p)], AlphaOf(p));
  }
}

#ifdef LYRAVOX_X86
namespace {

// Each pixel's weight (one per 32-bit lane of w32) in all four 16-bit lanes of
// that pixel, for the two pixels of the low or high half.
inline __m128i SpreadLo(__m128i w32) {
  __m128i w = _mm_unpacklo_epi32(w32, w32);                       // w0 w0 w1 w1 (32-bit)
  return _mm_or_si128(w, _mm_slli_epi32(w, 16));                   // every 16-bit lane
}
inline __m128i SpreadHi(__m128i w32) {
  __m128i w = _mm_unpackhi_epi32(w32, w32);
  return _mm_or_si128(w, _mm_slli_epi32(w, 16));
}

// Mix of four pixels with per-pixel colour weights (alpha lane weight 0).
inline __m128i Mix4(__m128i s, __m128i d, __m128i w32) {
  const __m128i zero = _mm_setzero_si128();
  // _mm_set_epi16 lists lanes from high to low, so lanes 3 and 7 (the alpha of each unpacked
  // pixel) get weight 0 and the result keeps the source alpha.
  const __m128i colour_lanes = _mm_set_epi16(0, -1, -1, -1, 0, -1, -1, -1);
  __m128i wl = _mm_and_si128(SpreadLo(w32), colour_lanes);
  __m128i wh = _mm_and_si128(SpreadHi(w32), colour_lanes);
  __m128i sl = _mm_unpacklo_epi8(s, zero), sh = _mm_unpackhi_epi8(s, zero);
  __m128i dl = _mm_unpacklo_epi8(d, zero), dh = _mm_unpackhi_epi8(d, zero);
  // d - s lies in -255..255 and the weight is at most 127, so the product fits a signed 16-bit
  // lane. The arithmetic shift floors: for s = 200, d = 100 and a = 128, w = 63, -6300 >> 7 = -50,
  // and the result is 150.
  __m128i rl = _mm_add_epi16(sl, _mm_srai_epi16(_mm_mullo_epi16(_mm_sub_epi16(dl, sl), wl), 7));
  __m128i rh = _mm_add_epi16(sh, _mm_srai_epi16(_mm_mullo_epi16(_mm_sub_epi16(dh, sh), wh), 7));
  return _mm_packus_epi16(rl, rh);
}

// Eight pixels at a time. The weight of each pixel sits in the low byte of its
// 32-bit lane; a byte shuffle copies it into the B, G, R 16-bit lanes of the
// unpacked halves (and zero into A).
#define LYRAVOX_AVX2 __attribute__((target("avx2")))

LYRAVOX_AVX2 inline __m256i SpreadShuffleLo() {
  // pshufb writes zero for an index with its high bit set (-128), so the upper bytes and the alpha
  // lane stay zero. Indices 0 and 4 pick the weights of the first and second pixel in each 128-bit
  // half.
  return _mm256_setr_epi8(0, -128, 0, -128, 0, -128, -128, -128, 4, -128, 4, -128, 4, -128, -128, -128,
                          0, -128, 0, -128, 0, -128, -128, -128, 4, -128, 4, -128, 4, -128, -128, -128);
}
LYRAVOX_AVX2 inline __m256i SpreadShuffleHi() {
  return _mm256_setr_epi8(8, -128, 8, -128, 8, -128, -128, -128, 12, -128, 12, -128, 12, -128, -128, -128,
                          8, -128, 8, -128, 8, -128, -128, -128, 12, -128, 12, -128, 12, -128, -128, -128);
}

bool HasAvx2() {
  // The processor is queried once, and the answer is cached in a function-local static.
  static const bool avx2 = __builtin_cpu_supports("avx2");
  return avx2;
}

}  // namespace

void BlendRowSse2(uint32_t* dst, const uint32_t* src, int n) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i c255 = _mm_set1_epi32(255);
  int i = 0;
  // Pixels are handled in groups of four; the leftover pixels go to the scalar loop at the end.
  for (; i + 4 <= n; i += 4) {
    __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    __m128i a = _mm_srli_epi32(s, 24);
    __m128i transparent = _mm_cmpeq_epi32(a, zero);
    int tmask = _mm_movemask_ps(_mm_castsi128_ps(transparent));
    // When all four source pixels are transparent, nothing is written.
    if (tmask == 0xF) continue;
    int omask = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(a, c255)));
    if (omask == 0xF) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), s);
      continue;
    }
    __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
    __m128i w = _mm_srli_epi32(_mm_sub_epi32(c255, a), 1);  // InverseAlphaWeight[a]
    __m128i r = Mix4(s, d, w);                              // a = 255 gives s exactly
    // Lanes whose source alpha is 0 take the destination back, because Mix4 with weight 127 and
    // alpha weight 0 would not return d.
    r = _mm_or_si128(_mm_and_si128(transparent, d), _mm_andnot_si128(transparent, r));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), r);
  }
  BlendRowScalar(dst + i, src + i, n - i);
}

void PremultiplyRowSse2(uint32_t* row, int n) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i alpha_keep = _mm_set_epi16(128, 0, 0, 0, 128, 0, 0, 0);
  const __m128i colour_lanes = _mm_set_epi16(0, -1, -1, -1, 0, -1, -1, -1);
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
    // The 25-bit shift keeps the top seven bits of alpha, a / 2. For example, a = 255 gives 127,
    // and a colour channel of 255 becomes 255 * 127 >> 7 = 253. The alpha lanes use weight 128, so
    // a * 128 >> 7 = a.
    __m128i w = _mm_srli_epi32(p, 25);  // AlphaWeight[a] = a / 2
    __m128i wl = _mm_or_si128(_mm_and_si128(SpreadLo(w), colour_lanes), alpha_keep);
    __m128i wh = _mm_or_si128(_mm_and_si128(SpreadHi(w), colour_lanes), alpha_keep);
    __m128i pl = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(p, zero), wl), 7);
    __m128i ph = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(p, zero), wh), 7);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i), _mm_packus_epi16(pl, ph));
  }
  PremultiplyRowScalar(row + i, n - i);
}

// The target attribute alone compiles this for AVX2, so it may run only after HasAvx2 succeeds;
// the public entry points check that first.
LYRAVOX_AVX2 static void BlendRowAvx2Body(uint32_t* dst, const uint32_t* src, int n) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i alpha_bits = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  const __m256i lo_shuffle = SpreadShuffleLo(), hi_shuffle = SpreadShuffleHi();
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
    // Masking keeps alpha in place, so opaque lanes compare equal to alpha_bits itself and
    // transparent lanes compare equal to zero.
    __m256i a = _mm256_and_si256(s, alpha_bits);
    __m256i transparent = _mm256_cmpeq_epi32(a, zero);
    int tmask = _mm256_movemask_ps(_mm256_castsi256_ps(transparent));
    if (tmask == 0xFF) continue;
    if (_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(a, alpha_bits))) == 0xFF) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), s);
      continue;
    }
    __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + i));
    // XOR with 0xFF000000 gives (255 - a) << 24, and the shift leaves (255 - a) / 2 in each lane's
    // low byte, the same weight the SSE2 loop computes.
    __m256i w = _mm256_srli_epi32(_mm256_xor_si256(a, alpha_bits), 25);  // (255 - a) / 2
    // Unpack, shuffle and pack all work within each 128-bit half, so the shuffled weights line up
    // with the unpacked pixels and the pack restores pixel order.
    __m256i wl = _mm256_shuffle_epi8(w, lo_shuffle), wh = _mm256_shuffle_epi8(w, hi_shuffle);
    __m256i sl = _mm256_unpacklo_epi8(s, zero), sh = _mm256_unpackhi_epi8(s, zero);
    __m256i dl = _mm256_unpacklo_epi8(d, zero), dh = _mm256_unpackhi_epi8(d, zero);
    __m256i rl = _mm256_add_epi16(sl, _mm256_srai_epi16(_mm256_mullo_epi16(_mm256_sub_epi16(dl, sl), wl), 7));
    __m256i rh = _mm256_add_epi16(sh, _mm256_srai_epi16(_mm256_mullo_epi16(_mm256_sub_epi16(dh, sh), wh), 7));
    __m256i r = _mm256_packus_epi16(rl, rh);
    // blendv takes d only in the lanes of transparent source pixels.
    if (tmask) r = _mm256_blendv_epi8(r, d, transparent);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), r);
  }
  // With fewer than eight pixels left, the SSE2 loop takes groups of four and then the scalar
  // tail.
  BlendRowSse2(dst + i, src + i, n - i);
}

LYRAVOX_AVX2 static void PremultiplyRowAvx2Body(uint32_t* row, int n) {
  const __m256i zero = _mm256_setzero_si256();
  // The value 128 sits in 16-bit lane 3 of every 64 bits, which is the alpha lane of each unpacked
  // pixel.
  const __m256i alpha_keep = _mm256_set1_epi64x(int64_t{128} << 48);
  const __m256i lo_shuffle = SpreadShuffleLo(), hi_shuffle = SpreadShuffleHi();
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + i));
    __m256i w = _mm256_srli_epi32(p, 25);  // a / 2
    __m256i wl = _mm256_or_si256(_mm256_shuffle_epi8(w, lo_shuffle), alpha_keep);
    __m256i wh = _mm256_or_si256(_mm256_shuffle_epi8(w, hi_shuffle), alpha_keep);
    __m256i pl = _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(p, zero), wl), 7);
    __m256i ph = _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(p, zero), wh), 7);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + i), _mm256_packus_epi16(pl, ph));
  }
  PremultiplyRowSse2(row + i, n - i);
}

void BlendRowAvx2(uint32_t* dst, const uint32_t* src, int n) {
  // Without AVX2 the SSE2 form runs instead, giving the same results.
  if (!HasAvx2()) return BlendRowSse2(dst, src, n);
  BlendRowAvx2Body(dst, src, n);
}

void PremultiplyRowAvx2(uint32_t* row, int n) {
  if (!HasAvx2()) return PremultiplyRowSse2(row, n);
  PremultiplyRowAvx2Body(row, n);
}

void BlendRow(uint32_t* dst, const uint32_t* src, int n) {
  if (HasAvx2()) return BlendRowAvx2Body(dst, src, n);
  BlendRowSse2(dst, src, n);
}

void PremultiplyRow(uint32_t* row, int n) {
  if (HasAvx2()) return PremultiplyRowAvx2Body(row, n);
  PremultiplyRowSse2(row, n);
}

#else

// Without x86 intrinsics, every vector width falls back to the scalar loops.
void BlendRow(uint32_t* dst, const uint32_t* src, int n) { BlendRowScalar(dst, src, n); }
void PremultiplyRow(uint32_t* row, int n) { PremultiplyRowScalar(row, n); }
void BlendRowSse2(uint32_t* dst, const uint32_t* src, int n) { BlendRowScalar(dst, src, n); }
void PremultiplyRowSse2(uint32_t* row, int n) { PremultiplyRowScalar(row, n); }
void BlendRowAvx2(uint32_t* dst, const uint32_t* src, int n) { BlendRowScalar(dst, src, n); }
void PremultiplyRowAvx2(uint32_t* row, int n) { PremultiplyRowScalar(row, n); }

#endif

}  // namespace lyravox::kernels
