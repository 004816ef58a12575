#pragma once
// Lyrics3 v2.00 blocks at the end of a file or just before its ID3v1 tag.
#include <cstdint>

namespace lyravox {

class TagContentSink;
class TextFileReader;

// Looks for a Lyrics3v2 block; at its "LYR" field sets the embedded-lyrics bit
// in flag and hands the field's bytes to the sink (when given).
void ReadLyrics3v2(TextFileReader& file, uint32_t& flag, TagContentSink* sink);

}  // namespace lyravox
