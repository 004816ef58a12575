/*
 * Turns image file bytes into packed 0xAARRGGBB pixel arrays with straight alpha, and such arrays
 * back into PNG bytes, both through Qt's image reader and writer. Decoding checks the caller's
 * pixel cap twice, once against the header's size and once against the decoded picture, then
 * copies Qt's rows, which may be padded, into a tightly packed vector with CopyPixelRows.
 */
#include "platform/ui/image_codec.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <cstring>

namespace lyravox {

// Only width*4 bytes of each row are copied, so padding at the end of a source row is left behind;
// a height of 0 or less copies nothing.
void CopyPixelRows(void* dst, size_t dst_row_bytes, const void* src, size_t src_row_bytes, int width, int height) {
  auto* d = static_cast<uint8_t*>(dst);
  const auto* s = static_cast<const uint8_t*>(src);
  for (int y = 0; y < height; ++y, d += dst_row_bytes, s += src_row_bytes) std::memcpy(d, s, static_cast<size_t>(width) * 4);
}

std::optional<DecodedImage> DecodeImageBytes(std::span<const uint8_t> bytes, int64_t max_pixels) {
  if (bytes.empty()) return std::nullopt;
  // fromRawData wraps the caller's bytes without copying them; the reader is finished with them
  // before the function returns.
  QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
                                            static_cast<qsizetype>(bytes.size()));
  QBuffer buffer(&data);
  if (!buffer.open(QIODevice::ReadOnly)) return std::nullopt;
  QImageReader reader(&buffer);
  reader.setAutoTransform(false);
  QSize size = reader.size();
  // When the format reports a size, an oversized picture is refused before any pixel is decoded;
  // an invalid size skips this check and leaves it to the one after reading.
  if (size.isValid() && int64_t{size.width()} * size.height() > max_pixels) return std::nullopt;
  // Bounds what a lying header can make the decoder allocate (megabytes).
  reader.setAllocationLimit(static_cast<int>(std::max<int64_t>(1, max_pixels * 4 / (1024 * 1024) + 1)));
  QImage image;
  if (!reader.read(&image) || image.isNull()) return std::nullopt;
  if (int64_t{image.width()} * image.height() > max_pixels) return std::nullopt;
  // Format_ARGB32 holds each pixel as one 0xAARRGGBB word with straight alpha, the layout
  // DecodedImage promises, whatever format the file had.
  image = image.convertToFormat(QImage::Format_ARGB32);
  DecodedImage out;
  out.width = image.width();
  out.height = image.height();
  out.pixels.resize(static_cast<size_t>(out.width) * out.height);
  // Qt's rows lie bytesPerLine apart, which can exceed width*4; the copy packs them to exactly
  // width*4 bytes per row.
  CopyPixelRows(out.pixels.data(), static_cast<size_t>(out.width) * 4, image.constBits(),
                static_cast<size_t>(image.bytesPerLine()), out.width, out.height);
  return out;
}

std::optional<std::string> EncodePng(const DecodedImage& image) {
  // A pixel vector that does not hold exactly width*height words is refused, since the view below
  // reads that many.
  if (image.width < 1 || image.height < 1 ||
      image.pixels.size() != static_cast<size_t>(image.width) * image.height) {
    return std::nullopt;
  }
  // The QImage only points at image.pixels; premultiplied picks the format so Qt reads the colours
  // the way they were stored.
  QImage view(reinterpret_cast<const uchar*>(image.pixels.data()), image.width, image.height,
              qsizetype{image.width} * 4,
              image.premultiplied ? QImage::Format_ARGB32_Premultiplied : QImage::Format_ARGB32);
  QByteArray out;
  QBuffer buffer(&out);
  if (!buffer.open(QIODevice::WriteOnly)) return std::nullopt;
  QImageWriter writer(&buffer, "png");
  if (!writer.write(view)) return std::nullopt;
  return std::string(out.constData(), static_cast<size_t>(out.size()));
}

}  // namespace lyravox
