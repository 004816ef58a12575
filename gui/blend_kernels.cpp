/*
 * Row kernels that blend straight-alpha source pixels over a destination row and scale colour by
 * alpha. With LYRAVOX_X86 defined, four pixels go through SSE2 at a time and the remaining zero to
 * three go through the scalar loops; otherwise only the scalar loops run. The vector code computes
 * by shifts the weights that the scalar code reads from InverseAlphaWeight and AlphaWeight.
 */
#include "gui/blend_kernels.h"

#include "gui/pixel_math.h"

#if defined(__x86_64__) || defined(__SSE2__)
#include <immintrin.h>
#define LYRAVOX_X86 1
#endif

namespace lyravox::kernels {

void BlendRowScalar(uint32_t* dst, const uint32_t* src, int n) {
  for (int i = 0; i < n; ++i) {
    uint32_t s = src[i];
    uint32_t a = AlphaOf(s);
    if (a == 0) continue;
    dst[i] = a == 255 ? s : Mix(s, dst[i], InverseAlphaWeight[a]);
  }
}

// Alpha goes in as ScaleColour's third argument, so it comes out as it was.
void PremultiplyRowScalar(uint32_t* row, int n) {
  for (int i = 0; i < n; ++i) {
    uint32_t p = row[i];
    row[i] = ScaleColour(p, AlphaWeight[AlphaOf(p)], AlphaOf(p));
  }
}

#ifdef LYRAVOX_X86
namespace {

// The 16-bit lanes of the weights: w in B, G, R and `alpha_lane` in A, for the two
// pixels of a 64-bit half. w32 holds one weight per 32-bit lane.
inline __m128i SpreadLo(__m128i w32) {
  __m128i w = _mm_unpacklo_epi32(w32, w32);                       // w0 w0 w1 w1 (32-bit)
  // Weights are at most 127, so the shifted copy never overlaps the low half.
  return _mm_or_si128(w, _mm_slli_epi32(w, 16));                   // every 16-bit lane
}
inline __m128i SpreadHi(__m128i w32) {
  __m128i w = _mm_unpackhi_epi32(w32, w32);
  return _mm_or_si128(w, _mm_slli_epi32(w, 16));
}

// Mix of four pixels with per-pixel colour weights (alpha lane weight 0).
inline __m128i Mix4(__m128i s, __m128i d, __m128i w32) {
  const __m128i zero = _mm_setzero_si128();
  // _mm_set_epi16 lists lanes from high to low: lanes 3 and 7, each pixel's alpha, get weight 0,
  // so the result keeps the source alpha.
  const __m128i colour_lanes = _mm_set_epi16(0, -1, -1, -1, 0, -1, -1, -1);
  __m128i wl = _mm_and_si128(SpreadLo(w32), colour_lanes);
  __m128i wh = _mm_and_si128(SpreadHi(w32), colour_lanes);
  __m128i sl = _mm_unpacklo_epi8(s, zero), sh = _mm_unpackhi_epi8(s, zero);
  __m128i dl = _mm_unpacklo_epi8(d, zero), dh = _mm_unpackhi_epi8(d, zero);
  // Each lane computes s + ((d - s) * w >> 7). |d - s| of at most 255 times w of at most 127 fits
  // in 16 bits, and packus saturates the result back to bytes.
  __m128i rl = _mm_add_epi16(sl, _mm_srai_epi16(_mm_mullo_epi16(_mm_sub_epi16(dl, sl), wl), 7));
  __m128i rh = _mm_add_epi16(sh, _mm_srai_epi16(_mm_mullo_epi16(_mm_sub_epi16(dh, sh), wh), 7));
  return _mm_packus_epi16(rl, rh);
}

}  // namespace

void BlendRow(uint32_t* dst, const uint32_t* src, int n) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i c255 = _mm_set1_epi32(255);
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    __m128i a = _mm_srli_epi32(s, 24);
    __m128i transparent = _mm_cmpeq_epi32(a, zero);
    // Four-bit masks, one bit per pixel: a fully transparent group is skipped, and a fully opaque
    // group stores the source unchanged.
    int tmask = _mm_movemask_ps(_mm_castsi128_ps(transparent));
    if (tmask == 0xF) continue;
    int omask = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(a, c255)));
    if (omask == 0xF) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), s);
      continue;
    }
    __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
    // Example: a 128 gives w 63, so colour 200 over 0 becomes 200 + (-12600 >> 7) = 101.
    __m128i w = _mm_srli_epi32(_mm_sub_epi32(c255, a), 1);  // InverseAlphaWeight[a]
    __m128i r = Mix4(s, d, w);                              // a = 255 gives s exactly
    // Transparent lanes take the destination back, because Mix4 with w 127 would give them alpha 0
    // and not quite d.
    r = _mm_or_si128(_mm_and_si128(transparent, d), _mm_andnot_si128(transparent, r));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), r);
  }
  BlendRowScalar(dst + i, src + i, n - i);
}

void PremultiplyRow(uint32_t* row, int n) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i alpha_keep = _mm_set_epi16(128, 0, 0, 0, 128, 0, 0, 0);
  const __m128i colour_lanes = _mm_set_epi16(0, -1, -1, -1, 0, -1, -1, -1);
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
    __m128i w = _mm_srli_epi32(p, 25);  // AlphaWeight[a] = a / 2
    // Alpha lanes get weight 128, so (a * 128) >> 7 keeps alpha. With a 128, colour 200 becomes
    // 200 * 64 >> 7 = 100.
    __m128i wl = _mm_or_si128(_mm_and_si128(SpreadLo(w), colour_lanes), alpha_keep);
    __m128i wh = _mm_or_si128(_mm_and_si128(SpreadHi(w), colour_lanes), alpha_keep);
    __m128i pl = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(p, zero), wl), 7);
    __m128i ph = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(p, zero), wh), 7);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i), _mm_packus_epi16(pl, ph));
  }
  PremultiplyRowScalar(row + i, n - i);
}

#else

// Without SSE2, both kernels are the scalar loops.
void BlendRow(uint32_t* dst, const uint32_t* src, int n) { BlendRowScalar(dst, src, n); }
void PremultiplyRow(uint32_t* row, int n) { PremultiplyRowScalar(row, n); }

#endif

}  // namespace lyravox::kernels
