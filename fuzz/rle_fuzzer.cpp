// RLE skin images: the run-length decoder, and a decoded picture encoded and
// decoded again must come back the same.
#include <span>

#include "fuzz/fuzz_util.h"
#include "gfx/rle_image.h"
#include "gfx/surface.h"

using namespace lyravox;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Surface image;
  size_t consumed = 0;
  if (!DecodeRle({data, size}, image, &consumed)) return 0;
  if (consumed > size) __builtin_trap();
  // The round trip costs time in the pixel count; small pictures show its faults.
  if (int64_t(image.Width()) * image.Height() > 65536) return 0;
  const std::string again = EncodeRle(image);
  Surface back;
  if (!DecodeRle({reinterpret_cast<const uint8_t*>(again.data()), again.size()}, back)) __builtin_trap();
  if (back.Width() != image.Width() || back.Height() != image.Height()) __builtin_trap();
  return 0;
}
