// The lyric service's song information reply: XML read from a file, the
// candidates collected and ranked against a query.
#include "fuzz/fuzz_util.h"
#include "online/lyric_service.h"
#include "platform/fs/paths.h"

using namespace lyravox;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::u16string path = fuzz::WriteInput("reply.xml", {data, size});
  const SongQuery query{u"夜曲 (Live)", u"周杰伦", u"十一月的萧邦"};
  ParseSongInfo(PathFromU16(path), query);
  return 0;
}
