// Bare AAC streams: the probe that the decoder runs on opening (leading ID3v2
// tag, ADTS sync, ADIF header) and the ADTS frame scan with its frame table,
// then a seek through that table as the decoder makes it.
#include "io/memory_file_registry.h"
#include "io/text_file_reader.h"
#include "engine/aac_stream.h"
#include "fuzz/fuzz_util.h"

using namespace lyravox;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ScopedMemoryFile file(u"fuzz.aac", data, size);
  TextFileReader reader;
  if (!reader.Open(u"fuzz.aac")) return 0;
  AacInputBuffer in(reader);
  in.Refill();
  const size_t tag = Id3v2TagSize(in.view());
  if (tag > 0) {
    if (tag <= in.buffered()) {
      in.Consume(tag);
      in.Refill();
    } else {
      if (!reader.Seek(int64_t(tag))) return 0;
      in.Reset();
      in.Refill();
    }
  }
  StartsWithTrailingTag(in.view());
  if (IsAdtsSync(in.view())) {
    const AdtsScanResult scan = ScanAdts(in);
    uint32_t previous = 0;
    for (uint32_t end : scan.frame_table) {
      if (end <= previous) __builtin_trap();  // every frame moves the table on
      previous = end;
    }
    if (!scan.frame_table.empty()) {
      const uint32_t middle = scan.frame_table[scan.frame_table.size() / 2];
      if (reader.Seek(int64_t(tag) + middle)) {
        in.Reset();
        in.Refill();
        // The frames from there on, as the decoder walks them after a seek.
        while (in.buffered() > 7 && IsAdtsSync(in.view())) {
          const size_t n = AdtsFrameLength(in.data());
          if (n < 7) break;
          in.Consume(n);
          in.Refill();
        }
      }
    }
  } else {
    AdifBitrate(in.view());
  }
  return 0;
}
