// Tag reader: a whole file held in memory through the in-memory registry, read
// under each of the names that choose a different reading path.
#include <array>
#include <string>

#include "io/memory_file_registry.h"
#include "fuzz/fuzz_util.h"
#include "media/tag_reader.h"

using namespace lyravox;

namespace {

// Touches every byte handed over, so a sink given memory it must not read fails.
struct CheckingSink : TagContentSink {
  uint32_t sum = 0;
  void Add(const uint8_t* p, size_t n) {
    for (size_t i = 0; i < n; ++i) sum += p[i];
  }
  void CueSheet(const uint8_t* bytes, size_t size, bool) override { Add(bytes, size); }
  void LyricsBytes(const uint8_t* bytes, size_t size) override { Add(bytes, size); }
  void LyricsText(const char16_t* text, size_t count) override {
    for (size_t i = 0; i < count; ++i) sum += text[i];
  }
  void Picture(const uint8_t* bytes, size_t size) override { Add(bytes, size); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::array<std::u16string, 11> kNames = {u"fuzz.mp3", u"fuzz.ape", u"fuzz.flac", u"fuzz.ogg",
                                                        u"fuzz.wma", u"fuzz.tta", u"fuzz.m4a", u"fuzz.opus",
                                                        u"fuzz.wav", u"fuzz.aiff", u"fuzz.dsf"};
  const fuzz::Choice c = fuzz::TakeChoice(data, size, kNames.size());
  const std::u16string& name = kNames[c.index];
  ScopedMemoryFile file(name, c.rest.data(), c.rest.size());
  TrackItem item;
  item.path = name;
  CheckingSink sink;
  TrackTags v1, v2, wma, ape, ogg;
  ReadTags(false, item, &sink, &v1, &v2, &wma, &ape, &ogg, int(size % 7));
  return 0;
}
