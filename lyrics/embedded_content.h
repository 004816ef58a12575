#pragma once
// Lyrics and pictures stored in a track's tags, read through the tag reader.
#include <string>
#include <vector>

#include "gfx/surface.h"
#include "lyrics/lrc_parser.h"
#include "media/track.h"

namespace lyravox {

// Runs the tag reader over the track and parses the lyrics its tags hand over
// (the last of several wins). True when some tag held lyrics.
bool ReadTagLyrics(const TrackItem& track, LyricsContent& content);

// Runs the tag reader over the track and decodes the pictures its tags hand
// over, each normalised for display; at most max_count. first_image, when
// given, receives the bytes of the first picture that decoded, as stored.
std::vector<Surface> ReadTagPictures(const TrackItem& track, size_t max_count, std::string* first_image = nullptr);

}  // namespace lyravox
