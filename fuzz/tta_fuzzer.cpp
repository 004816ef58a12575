// TTA: the header and seek table that the decoder reads on opening, then every
// frame the table locates, and a seek through it.
#include <vector>

#include "io/memory_file_registry.h"
#include "io/text_file_reader.h"
#include "engine/decoders/decoders.h"
#include "fuzz/fuzz_util.h"

using namespace lyravox;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ScopedMemoryFile file(u"fuzz.tta", data, size);
  TextFileReader reader;
  if (!reader.Open(u"fuzz.tta")) return 0;
  std::unique_ptr<Decoder> decoder = OpenTtaDecoder(reader, nullptr);
  if (!decoder) return 0;
  // Decoded PCM is bounded by the frames the table finds inside the input;
  // a cap keeps a run short all the same.
  constexpr uint64_t kCap = 8u << 20;
  std::vector<uint8_t> pcm(65536);
  uint64_t total = 0;
  uint32_t got = 0;
  do {
    decoder->Read(pcm.data(), uint32_t(pcm.size()), &got);
    total += got;
  } while (got == pcm.size() && total < kCap);
  decoder->seek_pending = true;
  if (decoder->SeekBytes(decoder->TotalBytes() / 2) == 0) decoder->Read(pcm.data(), uint32_t(pcm.size()), &got);
  return 0;
}
