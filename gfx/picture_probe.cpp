#include "gfx/picture_probe.h"

#include <algorithm>
#include <cstring>

#include "platform/byte_order.h"

namespace lyravox {
namespace {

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

bool BmpDataComplete(std::span<const uint8_t> b) {
  auto size = ProbeBmpSize(b);
  if (!size) return false;
  const uint64_t offset = Le32(&b[10]);
  const bool core = Le32(&b[14]) == 12;
  if (b.size() < (core ? 26u : 38u)) return false;
  const uint64_t bits = Le16(&b[core ? 24 : 28]);
  const uint32_t compression = core ? 0 : Le32(&b[30]);
  const uint64_t rows = static_cast<uint64_t>(size->height < 0 ? -size->height : size->height);
  uint64_t data;
  if (compression == 0 || compression == 3) {
    // Hostile sizes must not wrap around to a small pixel array.
    const uint64_t row_bits = static_cast<uint64_t>(size->width < 0 ? 0 : size->width) * bits;  // < 2^47
    if (__builtin_mul_overflow((row_bits + 31) / 32 * 4, rows, &data)) return false;
  } else {
    data = std::max<uint64_t>(1, Le32(&b[34]));  // compressed: the stated image size
  }
  return data <= b.size() && offset <= b.size() - data;
}

bool GifDataComplete(std::span<const uint8_t> b) {
  if (!ProbeGifSize(b) || b.size() < 13) return false;
  size_t pos = 13;
  if (b[10] & 0x80) pos += size_t{3} << ((b[10] & 7) + 1);  // global colour table
  // Data sub-blocks: a length byte and that many bytes, up to a zero length.
  auto skip_sub_blocks = [&b, &pos]() {
    while (pos < b.size()) {
      uint8_t n = b[pos++];
      if (n == 0) return true;
      pos += n;
    }
    return false;
  };
  while (pos < b.size()) {
    uint8_t block = b[pos++];
    if (block == 0x3B) return true;  // trailer
    if (block == 0x21) {             // extension: label, sub-blocks
      if (++pos > b.size() || !skip_sub_blocks()) return false;
    } else if (block == 0x2C) {      // image: descriptor, colour table, code size, sub-blocks
      if (b.size() - pos < 9) return false;
      uint8_t packed = b[pos + 8];
      pos += 9;
      if (packed & 0x80) pos += size_t{3} << ((packed & 7) + 1);
      if (++pos > b.size() || !skip_sub_blocks()) return false;
    } else {
      return false;
    }
  }
  return false;
}

bool JpegDataComplete(std::span<const uint8_t> b) {
  if (!ProbeJpegSize(b)) return false;
  // The first start-of-scan, by the segment chain.
  size_t pos = 2;
  while (pos + 4 <= b.size()) {
    if (b[pos] != 0xFF) return false;
    uint8_t marker = b[pos + 1];
    if (marker == 0xFF) {
      ++pos;
      continue;
    }
    if (HasNoLength(marker)) {
      pos += 2;
      continue;
    }
    size_t length = Be16(&b[pos + 2]);
    if (length < 2) return false;
    pos += 2 + length;
    if (marker == 0xDA) break;
  }
  if (pos > b.size()) return false;
  // An end-of-image marker somewhere after the scan header.
  for (size_t i = pos; i + 1 < b.size(); ++i) {
    if (b[i] == 0xFF && b[i + 1] == 0xD9) return true;
  }
  return false;
}

namespace {

constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

}  // namespace

std::optional<PictureSize> ProbePngSize(std::span<const uint8_t> b) {
  // Signature, then IHDR: length 13, "IHDR", width, height.
  if (b.size() < 8 + 8 + 13 || !std::equal(kPngSignature, kPngSignature + 8, b.begin())) return std::nullopt;
  if (Be32(&b[8]) != 13 || b[12] != 'I' || b[13] != 'H' || b[14] != 'D' || b[15] != 'R') return std::nullopt;
  const uint32_t w = Be32(&b[16]), h = Be32(&b[20]);
  if (w == 0 || h == 0 || w > 0x7FFFFFFF || h > 0x7FFFFFFF) return std::nullopt;
  return PictureSize{w, h};
}

bool PngDataComplete(std::span<const uint8_t> b) {
  if (!ProbePngSize(b)) return false;
  size_t pos = 8;
  while (b.size() - pos >= 12) {
    const uint64_t length = Be32(&b[pos]);
    if (length > b.size() - pos - 12) return false;
    if (b[pos + 4] == 'I' && b[pos + 5] == 'E' && b[pos + 6] == 'N' && b[pos + 7] == 'D') return true;
    pos += 12 + static_cast<size_t>(length);
  }
  return false;
}

}  // namespace lyravox
