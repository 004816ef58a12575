#pragma once
// Opening a file as the TagLib class of its type, over a stream (reading) or
// a path (writing).
#include <taglib/id3v2tag.h>
#include <taglib/tfile.h>
#include <taglib/xiphcomment.h>

#include <memory>

#include "media/taglib_module.h"

namespace lyravox::taglib {

// The TagLib file of the type; null when it is not one or TagLib finds it
// invalid. An Ogg stream is opened as the codec its first packet names.
std::unique_ptr<TagLib::File> OpenFile(TagLib::IOStream* stream, TagFileType type, bool read_properties);

// The Vorbis comment of an Ogg file (any codec) or of a native FLAC file; null
// for other files.
TagLib::Ogg::XiphComment* XiphCommentOf(TagLib::File& file, bool create);

// A DSF file's ID3v2 tag, which its header points at; null when it has none.
// length_ms is the stream's length from its "fmt " chunk (-1 unknown).
std::unique_ptr<TagLib::ID3v2::Tag> ReadDsfTag(TagLib::File& file, int32_t& length_ms);

}  // namespace lyravox::taglib
