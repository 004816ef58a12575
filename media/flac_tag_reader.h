#pragma once
// FLAC metadata: the length from STREAMINFO and the Vorbis comments.
#include "media/track.h"

namespace lyravox {

class TagContentSink;
class TextFileReader;

void ReadFlacTags(TextFileReader& file, TrackTags& tags, TagContentSink* sink);

// One Vorbis comment of a FLAC file ("NAME=value") applied to tags: a
// "cuesheet=" comment goes to the sink; a comment that begins with one of the
// known names (so TITLESORT counts as a title) fills that field when empty.
void ApplyFlacComment(std::string_view comment, TrackTags& tags, TagContentSink* sink);

}  // namespace lyravox
