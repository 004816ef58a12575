#pragma once
// Per-pixel arithmetic shared by the surface kernels: channel access, the three
// weight tables (weights out of 128 for B, G, R; the alpha lane always weighs 0)
// and Mix, the one blend every kernel is written in.
#include <algorithm>
#include <array>
#include <cstdint>

namespace lyravox {

constexpr uint32_t AlphaOf(uint32_t p) { return p >> 24; }
constexpr uint32_t RedOf(uint32_t p) { return (p >> 16) & 0xFF; }
constexpr uint32_t GreenOf(uint32_t p) { return (p >> 8) & 0xFF; }
constexpr uint32_t BlueOf(uint32_t p) { return p & 0xFF; }
constexpr uint32_t Argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
  return (a << 24) | (r << 16) | (g << 8) | b;
}

namespace pixel_detail {
constexpr std::array<uint8_t, 256> MakeAlphaWeight() {
  std::array<uint8_t, 256> t{};
  for (int a = 0; a < 256; ++a) t[a] = static_cast<uint8_t>(a / 2);
  return t;
}
constexpr std::array<uint8_t, 256> MakeInverseAlphaWeight() {
  std::array<uint8_t, 256> t{};
  for (int a = 0; a < 256; ++a) t[a] = static_cast<uint8_t>((255 - a) / 2);
  return t;
}
}  // namespace pixel_detail

// Colour-lane weight of each table entry (the alpha lane's weight is 0 in all).
inline constexpr std::array<uint8_t, 256> AlphaWeight = pixel_detail::MakeAlphaWeight();
inline constexpr std::array<uint8_t, 256> InverseAlphaWeight = pixel_detail::MakeInverseAlphaWeight();
// 127 - c*a/512: a constant opacity c combined with a pixel's alpha a.
constexpr int CombinedWeight(uint32_t c, uint32_t a) { return 127 - static_cast<int>((c * a) >> 9); }

constexpr uint32_t ClampByte(int v) { return static_cast<uint32_t>(std::clamp(v, 0, 255)); }

// Per colour channel s + ((d - s) * w) >> 7 (arithmetic), clamped; the alpha lane
// has weight 0 and therefore keeps s's alpha.
constexpr uint32_t Mix(uint32_t s, uint32_t d, int w) {
  uint32_t out = s & 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8) {
    int sc = static_cast<int>((s >> shift) & 0xFF);
    int dc = static_cast<int>((d >> shift) & 0xFF);
    out |= ClampByte(sc + (((dc - sc) * w) >> 7)) << shift;
  }
  return out;
}

// Per byte (all four) a + b, saturating at 255.
constexpr uint32_t AddSaturating(uint32_t a, uint32_t b) {
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    out |= std::min<uint32_t>(((a >> shift) & 0xFF) + ((b >> shift) & 0xFF), 255u) << shift;
  }
  return out;
}

// Per byte (all four) s + (o - 128), clamped.
constexpr uint32_t OffsetBytes(uint32_t s, uint32_t o) {
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    int v = static_cast<int>((s >> shift) & 0xFF) + static_cast<int>((o >> shift) & 0xFF) - 128;
    out |= ClampByte(v) << shift;
  }
  return out;
}

// Colour channels scaled by w/128 (w out of the tables), the alpha lane given.
constexpr uint32_t ScaleColour(uint32_t p, int w, uint32_t alpha) {
  return Argb(alpha, (RedOf(p) * w) >> 7, (GreenOf(p) * w) >> 7, (BlueOf(p) * w) >> 7);
}

}  // namespace lyravox
