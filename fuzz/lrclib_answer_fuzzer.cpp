// LRCLIB's JSON answers: read into candidates, ranked and chosen for a song,
// and the chosen one written out as the text of a lyric file.
#include "fuzz/fuzz_util.h"
#include "online/lrclib_answer.h"
#include "online/lyric_matching.h"

using namespace lyravox;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto matches = ParseLrclibAnswer({reinterpret_cast<const char*>(data), size});
  if (!matches) return 0;
  const SongQuery query{u"稻香", u"周杰伦", u"魔杰座"};
  RankLrclibMatches(*matches, query, 223000);
  if (auto chosen = ChooseLrclibMatch(*matches, query, 223000)) LyricFileText(*chosen);
  return 0;
}
