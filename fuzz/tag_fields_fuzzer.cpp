// The editor's raw tag list (TagLib's parsers of every format, through
// ReadRawTagFields) and the search for a file's sound (FindAudioPayload),
// for a whole file held in memory under each name that picks a format.
#include <array>
#include <string>

#include "fuzz/fuzz_util.h"
#include "io/memory_file_registry.h"
#include "io/text_file_reader.h"
#include "media/audio_payload.h"
#include "media/taglib_tag_reader.h"

using namespace lyravox;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::array<std::u16string, 12> kNames = {u"f.mp3", u"f.ape", u"f.flac", u"f.ogg", u"f.wma", u"f.tta",
                                                        u"f.m4a", u"f.opus", u"f.wav", u"f.aiff", u"f.dsf", u"f.wv"};
  const fuzz::Choice c = fuzz::TakeChoice(data, size, kNames.size());
  const std::u16string& name = kNames[c.index];
  ScopedMemoryFile file(name, c.rest.data(), c.rest.size());
  std::vector<RawTagField> fields;
  ReadRawTagFields(name, {}, fields);
  size_t sum = 0;
  for (const RawTagField& f : fields) sum += f.tag.size() + f.key.size() + f.value.size() + f.mime.size();
  TextFileReader reader;
  if (reader.Open(name)) {
    if (auto payload = FindAudioPayload(reader, TagFileTypeOfName(name))) {
      for (const auto& [offset, length] : payload->ranges) {
        if (offset < 0 || length < 0 || offset + length > reader.Size()) __builtin_trap();
      }
    }
  }
  return static_cast<int>(sum & 0);
}
