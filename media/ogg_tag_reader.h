#pragma once
// Vorbis comments of an Ogg Vorbis file.
#include "media/track.h"

namespace lyravox {

class TagContentSink;
class TextFileReader;

// False when libvorbisfile does not take the file (missing, or not Vorbis).
// Embedded lyrics and pictures go to the sink when given.
bool ReadOggTags(TextFileReader& file, TrackTags& tags, TagContentSink* sink);

// One "NAME=value" comment applied to tags (name compared without letter
// case; a field already filled is kept).
void ApplyOggComment(std::string_view comment, TrackTags& tags);
// The content a comment carries: "LYRICS"/"UNSYNCEDLYRICS" (lyrics bytes) and
// "METADATA_BLOCK_PICTURE"/"COVERART" (a base64 picture) mark the record and
// go to the sink.
void ApplyOggContent(std::string_view comment, TrackTags& tags, TagContentSink* sink);

}  // namespace lyravox
