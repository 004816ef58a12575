#pragma once
// ID3v2 and ID3v1 of MPEG audio files, through the MPEG audio library.
#include <cstdint>

#include "media/track.h"

namespace lyravox {

class TagContentSink;
class TextFileReader;

// Fills the ID3v2 and ID3v1 records; with_duration also measures the length
// and gives it to both. audio_end is where the tags at the file's end begin
// (ApeTag::TagsStart).
void ReadMpegTags(TextFileReader& file, bool with_duration, int64_t audio_end, TrackTags& id3v2, TrackTags& id3v1,
                  TagContentSink* sink);

// The ID3v1 record from a 128-byte block that begins with "TAG" (texts in the
// ANSI code page).
void ParseId3v1Block(const uint8_t* block, TrackTags& id3v1);

}  // namespace lyravox
