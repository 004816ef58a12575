// Photoshop pictures: header, channel layout and PackBits rows.
#include "fuzz/fuzz_util.h"
#include "gfx/psd_decoder.h"
#include "gfx/surface.h"

using namespace lyravox;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Surface image;
  DecodePsd({data, size}, image);
  return 0;
}
