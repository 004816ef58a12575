#pragma once
// The header object of an ASF (WMA/WMV) file: content description and the
// extended content description attributes.
#include "media/track.h"

namespace lyravox {

class TagContentSink;
class TextFileReader;

// True when the file begins with the ASF header object's GUID.
bool IsAsfFile(TextFileReader& file);

// Walks the header objects from the start of the file into tags; a short read,
// a bad size or a missing marker ends the walk and keeps what was read.
void ReadAsfHeader(TextFileReader& file, TrackTags& tags, TagContentSink* sink);

}  // namespace lyravox
