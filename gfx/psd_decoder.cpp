#include "gfx/psd_decoder.h"

#include <algorithm>
#include <cstring>

#include "gfx/pixel_math.h"
#include "gfx/surface.h"
#include "platform/byte_order.h"

namespace lyravox {
namespace {

// Reads bytes of one plane row after row; PackBits runs per row.
class PlaneReader {
 public:
  PlaneReader(std::span<const uint8_t> data, bool packbits) : data_(data), packbits_(packbits) {}

  // Fills row with width bytes. False when the data ran out (truncated) or a
  // PackBits 0x80 stopped decoding (stopped() tells which).
  bool Row(uint8_t* row, size_t width) {
    if (!packbits_) {
      if (data_.size() - pos_ < width) return false;
      std::memcpy(row, &data_[pos_], width);
      pos_ += width;
      return true;
    }
    size_t filled = 0;
    while (filled < width) {
      if (pos_ >= data_.size()) return false;
      uint8_t n = data_[pos_++];
      if (n == 0x80) {
        stopped_ = true;
        return false;
      }
      if (n < 0x80) {
        size_t count = size_t{n} + 1;
        if (data_.size() - pos_ < count) return false;
        size_t take = std::min(count, width - filled);  // a run past the row end is cut
        std::memcpy(row + filled, &data_[pos_], take);
        pos_ += count;
        filled += take;
      } else {
        if (pos_ >= data_.size()) return false;
        size_t count = 257 - size_t{n};
        std::memset(row + filled, data_[pos_++], std::min(count, width - filled));
        filled += std::min(count, width - filled);
      }
    }
    return true;
  }
  bool stopped() const { return stopped_; }

 private:
  std::span<const uint8_t> data_;
  size_t pos_ = 0;
  bool packbits_;
  bool stopped_ = false;
};

}  // namespace

bool DecodePsd(std::span<const uint8_t> b, Surface& out) {
  out.Release();
  if (b.size() < 26 || std::memcmp(b.data(), "8BPS", 4) != 0 || Be16(&b[4]) != 1) return false;
  const int channels = Be16(&b[12]);
  const uint32_t height = Be32(&b[14]), width = Be32(&b[18]);
  if ((channels != 3 && channels != 4) || Be16(&b[22]) != 8 || Be16(&b[24]) != 3) return false;
  if (width < 1 || height < 1 || uint64_t{width} * height > uint64_t(Surface::kMaxPixels)) return false;

  // Colour mode data, image resources, layer and mask information.
  size_t pos = 26;
  for (int section = 0; section < 3; ++section) {
    if (b.size() - pos < 4) return false;
    uint32_t length = Be32(&b[pos]);
    pos += 4;
    if (b.size() - pos < length) return false;
    pos += length;
  }
  if (b.size() - pos < 2) return false;
  const bool packbits = Be16(&b[pos]) != 0;
  pos += 2;
  std::span<const uint8_t> data = b.subspan(pos);
  const uint64_t plane_bytes = uint64_t{width} * height;
  if (packbits) {
    const uint64_t table = uint64_t{2} * channels * height;
    // Each PackBits pair yields at most 128 bytes: refuse sizes the data cannot hold.
    if (data.size() < table || (data.size() - table) * 64 < plane_bytes * channels) return false;
    data = data.subspan(table);
  } else if (data.size() < plane_bytes * channels) {
    return false;
  }

  Surface image;
  if (!image.Create(static_cast<int>(width), static_cast<int>(height), false)) return false;
  image.FillRaw(0xFF000000u);
  PlaneReader reader(data, packbits);
  std::vector<uint8_t> row(width);
  // Planes 0, 1, 2, 3 are red, green, blue, alpha: byte 2, 1, 0, 3 of a pixel.
  static constexpr int kShift[4] = {16, 8, 0, 24};
  for (int c = 0; c < channels && !reader.stopped(); ++c) {
    for (uint32_t y = 0; y < height; ++y) {
      if (!reader.Row(row.data(), width)) {
        if (reader.stopped()) break;  // keep what was decoded so far
        return false;                 // truncated
      }
      uint32_t* p = image.Row(static_cast<int>(y));
      const uint32_t mask = ~(0xFFu << kShift[c]);
      for (uint32_t x = 0; x < width; ++x) p[x] = (p[x] & mask) | (uint32_t{row[x]} << kShift[c]);
    }
  }

  if (channels == 4) {
    bool translucent = false;
    for (uint32_t y = 0; y < height; ++y) {
      uint32_t* p = image.Row(static_cast<int>(y));
      for (uint32_t x = 0; x < width; ++x) {
        uint32_t a = AlphaOf(p[x]);
        if (a == 255) continue;
        translucent = true;
        if (a == 0) continue;
        // Colours are stored matted on white: c = ((c + a) * 255 - 65025) / a.
        auto unmat = [a](uint32_t c) { return ClampByte((static_cast<int>(c + a) * 255 - 65025) / static_cast<int>(a)); };
        p[x] = Argb(a, unmat(RedOf(p[x])), unmat(GreenOf(p[x])), unmat(BlueOf(p[x])));
      }
    }
    image.SetAlphaFlag(translucent);
  }
  out = std::move(image);
  return true;
}

}  // namespace lyravox
