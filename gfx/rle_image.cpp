#include "gfx/rle_image.h"

#include <cstring>

#include "gfx/pixel_math.h"
#include "gfx/surface.h"
#include "platform/byte_order.h"

namespace lyravox {
namespace {

// Places pixels row by row; a run continues from one row into the next, and
// whatever comes after the last row is dropped.
class PixelWriter {
 public:
  explicit PixelWriter(Surface& s) : s_(s), w_(s.Width()), h_(s.Height()) {}
  void Put(uint32_t p) {
    if (y_ >= h_) return;
    if (x_ < w_) {
      s_.Row(y_)[x_++] = p;
    } else if (y_ + 1 < h_) {
      s_.Row(++y_)[0] = p;
      x_ = 1;
    } else {
      y_ = h_;
    }
  }
  void PutRun(uint32_t p, int n) {
    for (int i = 0; i < n; ++i) Put(p);
  }

 private:
  Surface& s_;
  int w_, h_;
  int x_ = 0, y_ = 0;
};

enum class PixelClass { kTransparent, kOpaque, kTranslucent };

PixelClass Classify(uint32_t p) {
  if (p <= 0x01000000u) return PixelClass::kTransparent;
  return AlphaOf(p) == 255 ? PixelClass::kOpaque : PixelClass::kTranslucent;
}

void PutPixel(std::string& out, uint32_t p, bool with_alpha) {
  out += static_cast<char>(BlueOf(p));
  out += static_cast<char>(GreenOf(p));
  out += static_cast<char>(RedOf(p));
  if (with_alpha) out += static_cast<char>(AlphaOf(p));
}

}  // namespace

bool DecodeRle(std::span<const uint8_t> bytes, Surface& out, size_t* consumed) {
  out.Release();
  if (bytes.size() < 16 || std::memcmp(bytes.data(), kRleMagic, 4) != 0) return false;
  uint32_t width = Le32(&bytes[4]), height = Le32(&bytes[8]), flags = Le32(&bytes[12]);
  if (width < 1 || height < 1 || width > uint32_t(Surface::kMaxPixels) || height > uint32_t(Surface::kMaxPixels)) {
    return false;
  }
  if (!out.Create(static_cast<int>(width), static_cast<int>(height), (flags & 1) != 0)) return false;
  // Pixels a short stream never reaches stay transparent.
  out.FillRaw(0);
  PixelWriter writer(out);
  size_t pos = 16;
  const size_t size = bytes.size();
  while (pos < size) {
    uint8_t c = bytes[pos++];
    if (c == 0xFF) {
      if (consumed) *consumed = pos;
      return true;
    }
    const int n = (c & 0x3F) + 1;
    const int kind = c >> 6;  // 0 transparent, 1 B G R A literal, 2 B G R literal, 3 repeat
    const size_t need = kind == 1 ? size_t(4) * n : kind == 2 ? size_t(3) * n : kind == 3 ? 4 : 0;
    if (size - pos < need) break;
    if (kind == 0) {
      writer.PutRun(0, n);
    } else if (kind == 1) {
      for (int i = 0; i < n; ++i, pos += 4) writer.Put(Le32(&bytes[pos]));
    } else if (kind == 2) {
      for (int i = 0; i < n; ++i, pos += 3) writer.Put(Argb(255, bytes[pos + 2], bytes[pos + 1], bytes[pos]));
    } else {
      // 1..63 times: 0xFF, which would be 64, is the end byte.
      writer.PutRun(Le32(&bytes[pos]), n);
      pos += 4;
    }
  }
  // The stream ended before the end byte.
  out.Release();
  return false;
}

std::string EncodeRle(const Surface& image) {
  std::string out(reinterpret_cast<const char*>(kRleMagic), 4);
  auto put32 = [&out](uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  put32(static_cast<uint32_t>(image.Width()));
  put32(static_cast<uint32_t>(image.Height()));
  put32(image.HasAlpha() ? 1 : 0);
  const size_t total = static_cast<size_t>(image.Width()) * image.Height();
  auto at = [&image](size_t i) { return image.Row(static_cast<int>(i / image.Width()))[i % image.Width()]; };
  // Identical non-transparent pixels from i on, at most 63.
  auto same_run = [&](size_t i) {
    size_t n = 1;
    while (i + n < total && n < 63 && at(i + n) == at(i)) ++n;
    return n;
  };
  // A repeat pays off from 3 opaque pixels (5 bytes instead of 9) or 2 translucent ones.
  auto worth_repeat = [&](size_t i, size_t n) { return n >= (Classify(at(i)) == PixelClass::kOpaque ? 3u : 2u); };

  size_t i = 0;
  while (i < total) {
    PixelClass cls = Classify(at(i));
    if (cls == PixelClass::kTransparent) {
      size_t n = 1;
      while (i + n < total && n < 64 && Classify(at(i + n)) == PixelClass::kTransparent) ++n;
      out += static_cast<char>(n - 1);
      i += n;
      continue;
    }
    size_t rep = same_run(i);
    if (worth_repeat(i, rep)) {
      out += static_cast<char>(0xC0 | (rep - 1));
      put32(at(i));
      i += rep;
      continue;
    }
    size_t n = 1;
    while (i + n < total && n < 64 && Classify(at(i + n)) == cls && !worth_repeat(i + n, same_run(i + n))) ++n;
    const bool opaque = cls == PixelClass::kOpaque;
    out += static_cast<char>((opaque ? 0x80 : 0x40) | (n - 1));
    for (size_t k = 0; k < n; ++k) PutPixel(out, at(i + k), !opaque);
    i += n;
  }
  out += static_cast<char>(0xFF);
  return out;
}

}  // namespace lyravox
