#include "platform/ui/image_codec.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <cstring>

namespace lyravox {

std::optional<DecodedImage> DecodeImageBytes(std::span<const uint8_t> bytes, int64_t max_pixels) {
  if (bytes.empty()) return std::nullopt;
  QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
                                            static_cast<qsizetype>(bytes.size()));
  QBuffer buffer(&data);
  if (!buffer.open(QIODevice::ReadOnly)) return std::nullopt;
  QImageReader reader(&buffer);
  reader.setAutoTransform(false);
  QSize size = reader.size();
  if (size.isValid() && int64_t{size.width()} * size.height() > max_pixels) return std::nullopt;
  // Bounds what a lying header can make the decoder allocate (megabytes).
  reader.setAllocationLimit(static_cast<int>(std::max<int64_t>(1, max_pixels * 4 / (1024 * 1024) + 1)));
  QImage image;
  if (!reader.read(&image) || image.isNull()) return std::nullopt;
  if (int64_t{image.width()} * image.height() > max_pixels) return std::nullopt;
  image = image.convertToFormat(QImage::Format_ARGB32);
  DecodedImage out;
  out.width = image.width();
  out.height = image.height();
  out.pixels.resize(static_cast<size_t>(out.width) * out.height);
  for (int y = 0; y < out.height; ++y) {
    std::memcpy(out.pixels.data() + static_cast<size_t>(y) * out.width, image.constScanLine(y),
                static_cast<size_t>(out.width) * 4);
  }
  return out;
}

std::optional<std::string> EncodePng(const DecodedImage& image) {
  if (image.width < 1 || image.height < 1 ||
      image.pixels.size() != static_cast<size_t>(image.width) * image.height) {
    return std::nullopt;
  }
  QImage view(reinterpret_cast<const uchar*>(image.pixels.data()), image.width, image.height,
              qsizetype{image.width} * 4, QImage::Format_ARGB32);
  QByteArray out;
  QBuffer buffer(&out);
  if (!buffer.open(QIODevice::WriteOnly)) return std::nullopt;
  QImageWriter writer(&buffer, "png");
  if (!writer.write(view)) return std::nullopt;
  return std::string(out.constData(), static_cast<size_t>(out.size()));
}

}  // namespace lyravox
