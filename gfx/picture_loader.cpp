/*
 * Loading takes three steps. The kind comes from the extension (or from the first two bytes
 * through SniffPicture), and PictureBytes exposes the whole file as one span. Decode then hands
 * that span to the platform codec behind size and completeness probes, to the PSD decoder or to
 * the RLE decoder. Any failure releases the output surface.
 */
#include "gfx/picture_loader.h"

#include <optional>
#include <vector>

#include "io/text_file_reader.h"
#include "gfx/picture_probe.h"
#include "gfx/psd_decoder.h"
#include "gfx/rle_image.h"
#include "gfx/surface.h"
#include "platform/text/encoding.h"
#include "platform/ui/image_codec.h"

namespace lyravox {
namespace {

// Larger picture files are refused rather than read into memory.
constexpr int64_t kMaxPictureFile = int64_t{256} << 20;

// The whole source: borrowed when it is held in memory, read otherwise.
class PictureBytes {
 public:
  bool Open(std::u16string_view path) {
    if (!reader_.Open(path)) return false;
    // A file larger than kMaxPictureFile fails before anything is copied.
    if (reader_.Size() > kMaxPictureFile) return false;
    auto view = reader_.MemoryView();
    // An empty file counts as success and gives an empty span.
    if (!view.empty() || reader_.Size() == 0) {
      bytes_ = view;
      return true;
    }
    owned_.resize(static_cast<size_t>(reader_.Size()));
    // Shrinking the buffer to the count Read returned keeps a short read from leaving trailing
    // zero bytes.
    owned_.resize(reader_.Read(owned_.data(), owned_.size()));
    bytes_ = owned_;
    return true;
  }
  std::span<const uint8_t> bytes() const { return bytes_; }

 private:
  TextFileReader reader_;
  std::vector<uint8_t> owned_;
  std::span<const uint8_t> bytes_;
};

bool LoadPlatformPicture(Surface& out, std::span<const uint8_t> bytes, PictureKind kind) {
  std::optional<PictureSize> size = kind == kPictureBmp   ? ProbeBmpSize(bytes)
                                    : kind == kPictureGif ? ProbeGifSize(bytes)
                                    : kind == kPicturePng ? ProbePngSize(bytes)
                                                          : ProbeJpegSize(bytes);
  // Sizes are checked before anything is allocated: a dimension below 1, or more than
  // Surface::kMaxPixels pixels, is refused.
  if (!size || size->width < 1 || size->height < 1 || size->width * size->height > Surface::kMaxPixels) return false;
  const bool complete = kind == kPictureBmp   ? BmpDataComplete(bytes)
                        : kind == kPictureGif ? GifDataComplete(bytes)
                        : kind == kPicturePng ? PngDataComplete(bytes)
                                              : JpegDataComplete(bytes);
  // A file that the format's probe finds incomplete is refused rather than decoded in part.
  if (!complete) return false;
  Surface image;
  if (!image.Create(static_cast<int>(size->width), static_cast<int>(size->height), false)) return false;
  std::optional<DecodedImage> decoded = DecodeImageBytes(bytes, Surface::kMaxPixels);
  if (!decoded) return false;
  // The probed size rules; the decoded picture is copied into it from the corner.
  image.FillRaw(0xFF000000u);
  // Only PNG carries transparency worth keeping (a cover's rounded corners).
  const uint32_t opaque = kind == kPicturePng ? 0 : 0xFF000000u;
  // When the decoded picture and the probed size differ, only the overlap is copied, and the rest
  // stays opaque black from the fill above.
  int w = std::min(image.Width(), decoded->width), h = std::min(image.Height(), decoded->height);
  for (int y = 0; y < h; ++y) {
    const uint32_t* src = decoded->pixels.data() + static_cast<size_t>(y) * decoded->width;
    uint32_t* dst = image.Row(y);
    // For every kind except PNG, the alpha byte is forced to 255.
    for (int x = 0; x < w; ++x) dst[x] = src[x] | opaque;
  }
  out = std::move(image);
  return true;
}

bool Decode(Surface& out, std::span<const uint8_t> bytes, PictureKind kind) {
  switch (kind) {
    case kPictureBmp:
    case kPictureGif:
    case kPictureJpeg:
    case kPicturePng:
      return LoadPlatformPicture(out, bytes, kind);
    case kPicturePsd:
      return DecodePsd(bytes, out);
    case kPictureRle:
      return DecodeRle(bytes, out);
    default:
      return false;
  }
}

PictureKind KindFromExtension(std::u16string_view path) {
  struct Entry {
    std::u16string_view ext;
    PictureKind kind;
  };
  static constexpr Entry kEntries[] = {
      {u"bmp", kPictureBmp}, {u"gif", kPictureGif}, {u"jpg", kPictureJpeg}, {u"psd", kPicturePsd}, {u"rle", kPictureRle}};
  for (const Entry& e : kEntries) {
    // The extension must follow a dot, and case is ignored for ASCII letters. For example, "a.JPG"
    // gives kPictureJpeg, while "jpg" alone or "a.jpeg" gives kPictureUnknown.
    if (path.size() > e.ext.size() && path[path.size() - e.ext.size() - 1] == u'.' &&
        EqualsIgnoringAsciiCase(path.substr(path.size() - e.ext.size()), e.ext)) {
      return e.kind;
    }
  }
  return kPictureUnknown;
}

}  // namespace

PictureKind SniffPicture(std::u16string_view path) {
  TextFileReader reader;
  uint8_t head[2];
  if (!reader.Open(path) || reader.Read(head, 2) != 2) return kPictureUnknown;
  // The first two bytes, read big-endian, choose the kind. Any other pair, or a file shorter than
  // two bytes, is unknown.
  switch ((head[0] << 8) | head[1]) {
    case 0x424D: return kPictureBmp;
    case 0x4749: return kPictureGif;
    case 0xFFD8: return kPictureJpeg;
    case 0x8950: return kPicturePng;
    case 0x3842: return kPicturePsd;
    case 0x524C: return kPictureRle;
    default: return kPictureUnknown;
  }
}

bool LoadPictureOfKind(Surface& out, std::u16string_view path, PictureKind kind) {
  PictureBytes file;
  // An unknown kind is refused without opening the file.
  if (kind == kPictureUnknown || !file.Open(path)) {
    out.Release();
    return false;
  }
  if (Decode(out, file.bytes(), kind)) return true;
  out.Release();
  return false;
}

bool LoadPicture(Surface& out, std::u16string_view path) {
  return LoadPictureOfKind(out, path, KindFromExtension(path));
}

// The member form forwards to the free LoadPicture, so it follows the same extension rule.
bool Surface::LoadPicture(std::u16string_view path) { return lyravox::LoadPicture(*this, path); }

}  // namespace lyravox
