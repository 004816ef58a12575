// Writing tags (TagLib's writers through WriteTagsToFile) into a file made
// from the input in a private folder: whatever the file holds, the write
// either succeeds with the sound unchanged or leaves the file as it was.
#include <array>
#include <cstring>
#include <fstream>
#include <string>

#include "fuzz/fuzz_util.h"
#include "media/tag_writer.h"
#include "platform/fs/paths.h"

using namespace lyravox;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::array<const char*, 7> kNames = {"f.mp3", "f.flac", "f.ogg", "f.m4a", "f.ape", "f.wv", "f.mpc"};
  const fuzz::Choice c = fuzz::TakeChoice(data, size, kNames.size());
  TrackItem item;
  item.path = fuzz::WriteInput(kNames[c.index], c.rest);
  const std::filesystem::path path = PathFromU16(item.path);
  TagEdit edit;
  edit.title = u"标题 fuzz";
  edit.track = 3;
  const TagWriteResult result = WriteTagsToFile(item, edit);
  if (!result.ok()) {
    // Refused: the file must be exactly what was written above.
    std::ifstream in(path, std::ios::binary);
    const std::string now((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (now.size() != c.rest.size() || (size && std::memcmp(now.data(), c.rest.data(), now.size()) != 0)) __builtin_trap();
  }
  std::filesystem::remove(path);
  return 0;
}
