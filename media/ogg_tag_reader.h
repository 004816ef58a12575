#pragma once
// Vorbis comments of an Ogg Vorbis file.
#include "media/track.h"

namespace lyravox {

class TextFileReader;

void ReadOggTags(TextFileReader& file, TrackTags& tags);

// One "NAME=value" comment applied to tags (name compared without letter
// case; a field already filled is kept).
void ApplyOggComment(std::string_view comment, TrackTags& tags);

}  // namespace lyravox
