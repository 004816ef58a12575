#pragma once
// The tags only TagLib reads for the program: MP4 atoms, the comments of Ogg
// streams that are not Vorbis (Opus, Speex, FLAC), and the ID3 chunks and RIFF
// INFO texts of WAV, AIFF and DSF files.
#include <string_view>
#include <vector>

#include "media/taglib_module.h"
#include "media/track.h"

namespace lyravox {

class TextFileReader;

// The records a TagLib read fills: MP4 atoms into mp4, Ogg comments into ogg,
// ID3 chunks into id3v2, RIFF INFO into riff. Fields are mapped by the same
// rules as the program's own readers (Ogg comments by ApplyOggComment, ID3v2
// genre numbers by the genre table). False when the module is missing or the
// file is not of the type.
struct TagLibRecords {
  TrackTags* mp4 = nullptr;
  TrackTags* ogg = nullptr;
  TrackTags* id3v2 = nullptr;
  TrackTags* riff = nullptr;
};
bool ReadTagLibTags(TextFileReader& file, TagFileType type, TagContentSink* sink, const TagLibRecords& records);

// Every raw field of the tags of a track's file (on disk or in its archive),
// as TagLib lists them, for the editor. False when TagLib is missing or does
// not take the file; a file without tags gives true and no fields.
bool ReadRawTagFields(std::u16string_view path, std::u16string_view package, std::vector<RawTagField>& out);

// The container type of a file for TagLib: by its extension, else by its first
// bytes (MP4 "ftyp", "OggS", RIFF WAVE, AIFF, DSF). kUnknown for neither.
TagFileType TagFileTypeOf(std::u16string_view path, TextFileReader& file);
// By the extension alone (no disk access); kUnknown for one the table lacks.
TagFileType TagFileTypeOfName(std::u16string_view path);

}  // namespace lyravox
