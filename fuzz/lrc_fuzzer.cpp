// LRC lyrics: bytes of any encoding through the text reader's detection, every
// line through the stamp and tag parser, then the stamp sort.
#include "fuzz/fuzz_util.h"
#include "lyrics/lrc_parser.h"

using namespace lyravox;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  LyricsContent content;
  ReadLrcTagBytes(data, size, content);
  for (const LyricStamp& s : content.stamps)
    if (s.line < 0 || size_t(s.line) >= content.lines.size()) __builtin_trap();
  return 0;
}
