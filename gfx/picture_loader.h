#pragma once
// Pictures into surfaces: RLE and PSD by our own decoders, BMP, GIF, JPEG and
// PNG by the platform's, each sized by our own header probe. Files are opened through
// TextFileReader, so names registered in MemoryFileRegistry are read from memory.
#include <string_view>

namespace lyravox {

class Surface;

enum PictureKind : int {
  kPictureUnknown = 0,
  kPictureBmp = 1,
  kPictureGif = 2,
  kPictureJpeg = 3,
  kPicturePng = 4,
  kPicturePsd = 5,
  kPictureRle = 6,
};

// The kind from the first two bytes (big-endian): "BM", "GI", FF D8, 89 50, "8B", "RL".
PictureKind SniffPicture(std::u16string_view path);

// The decoder is chosen by the extension (BMP, GIF, JPG, PSD, RLE; letter case
// ignored); any other extension fails. On failure out is left empty.
bool LoadPicture(Surface& out, std::u16string_view path);
// The same with the decoder of a known kind (pictures taken from tags);
// unknown kinds fail.
bool LoadPictureOfKind(Surface& out, std::u16string_view path, PictureKind kind);

}  // namespace lyravox
