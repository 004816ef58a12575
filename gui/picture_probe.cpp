#include "gui/picture_probe.h"

#include <cstring>

namespace lyravox {
namespace {

uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Le32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t{p[3]} << 24); }
uint16_t Be16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

bool IsStartOfFrame(uint8_t m) {
  return (m >= 0xC0 && m <= 0xC3) || (m >= 0xC5 && m <= 0xC7) || (m >= 0xC9 && m <= 0xCB) || (m >= 0xCD && m <= 0xCF);
}

// Markers that stand alone, without a length: TEM, the restarts and start of image.
bool HasNoLength(uint8_t m) { return m == 0x01 || (m >= 0xD0 && m <= 0xD8); }

}  // namespace

std::optional<PictureSize> ProbeBmpSize(std::span<const uint8_t> b) {
  if (b.size() < 18 || Le16(b.data()) != 0x4D42) return std::nullopt;
  uint32_t header = Le32(&b[14]);
  if (header == 12 && b.size() >= 22) return PictureSize{Le16(&b[18]), Le16(&b[20])};
  if (header == 40 && b.size() >= 26) {
    return PictureSize{static_cast<int32_t>(Le32(&b[18])), static_cast<int32_t>(Le32(&b[22]))};
  }
  return std::nullopt;
}

std::optional<PictureSize> ProbeGifSize(std::span<const uint8_t> b) {
  if (b.size() < 10) return std::nullopt;
  if (std::memcmp(b.data(), "GIF87a", 6) != 0 && std::memcmp(b.data(), "GIF89a", 6) != 0) return std::nullopt;
  return PictureSize{Le16(&b[6]), Le16(&b[8])};
}

std::optional<PictureSize> ProbeJpegSize(std::span<const uint8_t> b) {
  if (b.size() < 2 || b[0] != 0xFF || b[1] != 0xD8) return std::nullopt;
  size_t pos = 2;
  while (pos + 1 < b.size()) {
    if (b[pos] != 0xFF || b[pos + 1] == 0x00 || b[pos + 1] == 0xFF) {
      ++pos;  // not a marker (or a fill byte before one): scan on
      continue;
    }
    uint8_t marker = b[pos + 1];
    pos += 2;
    if (marker == 0xD9) return std::nullopt;  // end of image before any frame
    if (IsStartOfFrame(marker)) {
      // Length (2) and precision (1), then height and width.
      if (b.size() - pos < 7) return std::nullopt;
      return PictureSize{Be16(&b[pos + 5]), Be16(&b[pos + 3])};
    }
    if (HasNoLength(marker)) continue;
    if (b.size() - pos < 2) return std::nullopt;
    pos += Be16(&b[pos]);
  }
  return std::nullopt;
}

}  // namespace lyravox
