// The BMP, GIF and JPEG size probes and completeness checks, all on one input.
#include "fuzz/fuzz_util.h"
#include "gfx/picture_probe.h"

using namespace lyravox;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  ProbeBmpSize(bytes);
  ProbeGifSize(bytes);
  ProbeJpegSize(bytes);
  BmpDataComplete(bytes);
  GifDataComplete(bytes);
  JpegDataComplete(bytes);
  return 0;
}
