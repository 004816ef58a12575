/*
 * Connects the TagLib module to the program's track records. ReadTagLibTags runs the module's read
 * on an open file. It copies each tag kind the module found into the TrackTags record the caller
 * passed for it, naming genres by the program's genre table and mapping Ogg comments through
 * ApplyOggComment. ReadRawTagFields opens a track's file, chooses its type and asks the module for
 * every raw field. The type helpers judge by the extension's format table first, and only then by
 * the file's first twelve bytes.
 */
#include "media/taglib_tag_reader.h"

#include <cstring>
#include <vector>

#include "io/media_formats.h"
#include "io/text_file_reader.h"
#include "media/genre_table.h"
#include "media/ogg_tag_reader.h"
#include "media/tag_bytes.h"
#include "platform/text/encoding.h"

namespace lyravox {
namespace {

// Clamped into 0..32767 to fit the record's short fields: a year of 40000 becomes 32767, and -1
// becomes 0.
int16_t Short(int v) { return static_cast<int16_t>(std::clamp(v, 0, 32767)); }

// The first value that names a genre, by the table where it is a number.
std::u16string GenreOf(const ModuleTagFields& f) {
  // MP4 gnre holds the genre number plus one, so 18 is table index 17. A 0, or a number past the
  // table, falls through to the genre texts.
  if (f.genre_number > 0 && f.genre_number <= kGenreCount) return GenreName(f.genre_number - 1);
  for (const std::u16string& value : f.genres) {
    // The first value that Id3GenreName names wins; an empty name moves on to the next value.
    std::u16string name = Id3GenreName(value);
    if (!name.empty()) return name;
  }
  return {};
}

void Fill(const ModuleTagFields& f, TrackTags& t) {
  // The content marks are set even when no text fields were present, so a tag holding only a
  // picture still marks the track.
  if (f.lyrics) t.flag |= kFlagEmbeddedLyrics;
  if (f.picture) t.flag |= kFlagEmbeddedPicture;
  // Without present, the record's texts and numbers keep what they had.
  if (!f.present) return;
  t.title = f.title;
  t.artist = f.artist;
  t.album = f.album;
  t.genre = GenreOf(f);
  t.comment = f.comment;
  t.year = Short(f.year);
  t.track_index = Short(f.track);
  t.track_total = Short(f.total);
}

}  // namespace

bool ReadTagLibTags(TextFileReader& file, TagFileType type, TagContentSink* sink, const TagLibRecords& records) {
  const TagLibModule* taglib = TagLibrary();
  // The module reads from position 0, so the reader is rewound first; a failed rewind gives false.
  if (!taglib || !file.Seek(0)) return false;
  ReaderByteSource source(file);
  ModuleTags read;
  if (!taglib->read(source, type, sink, read)) return false;
  // A record is filled only when the caller passed it and the module found that tag kind, and the
  // duration goes with it.
  if (records.mp4 && read.container.present) {
    Fill(read.container, *records.mp4);
    records.mp4->time = read.time;
  }
  if (records.ogg && read.ogg_present) {
    for (const std::string& comment : read.ogg_comments) ApplyOggComment(comment, *records.ogg);
    ModuleTagFields marks;  // the texts came as comments: only the content marks
    // The module reports the picture and lyrics marks of Ogg streams in the container fields.
    marks.lyrics = read.container.lyrics;
    marks.picture = read.container.picture;
    Fill(marks, *records.ogg);
    records.ogg->time = read.time;
  }
  // An ID3 chunk that holds only a picture or lyrics still fills the record, for its marks.
  if (records.id3v2 && (read.id3v2.present || read.id3v2.picture || read.id3v2.lyrics)) {
    Fill(read.id3v2, *records.id3v2);
    records.id3v2->time = read.time;
  }
  if (records.riff && read.info.present) {
    Fill(read.info, *records.riff);
    records.riff->time = read.time;
  }
  return true;
}

bool ReadRawTagFields(std::u16string_view path, std::u16string_view package, std::vector<RawTagField>& out) {
  out.clear();
  const TagLibModule* taglib = TagLibrary();
  TextFileReader file;
  if (!taglib || !file.Open(path, package)) return false;
  uint8_t first[4] = {};
  // A file starting with these four bytes is read as ASF, whatever its extension says.
  const bool asf = file.Read(first, 4) == 4 && first[0] == 0x30 && first[1] == 0x26 && first[2] == 0xB2 && first[3] == 0x75;
  const TagFileType type = asf ? TagFileType::kAsf : TagFileTypeOf(path, file);
  // The type checks read bytes, so the reader is rewound again before the module reads.
  if (type == TagFileType::kUnknown || !file.Seek(0)) return false;
  ReaderByteSource source(file);
  return taglib->raw_fields(source, type, out);
}

TagFileType TagFileTypeOfName(std::u16string_view path) {
  if (const MediaFormat* f = FindMediaFormat(ExtensionOf(path))) {
    // The tag kind in the format table decides first. Formats with no tag kind fall back to their
    // decoder for WavPack, Musepack and TTA.
    switch (f->tags) {
      case FormatTags::kMpeg: return TagFileType::kMpeg;
      case FormatTags::kMonkeyAudio: return TagFileType::kApe;
      case FormatTags::kFlac: return TagFileType::kFlac;
      case FormatTags::kAsf: return TagFileType::kAsf;
      case FormatTags::kOgg: return TagFileType::kOgg;
      case FormatTags::kMp4: return TagFileType::kMp4;
      case FormatTags::kWav: return TagFileType::kWav;
      case FormatTags::kAiff: return TagFileType::kAiff;
      case FormatTags::kDsf: return TagFileType::kDsf;
      case FormatTags::kNone: break;
    }
    switch (f->decoder) {
      case FormatDecoder::kWavPack: return TagFileType::kWavPack;
      case FormatDecoder::kMusepack: return TagFileType::kMpc;
      case FormatDecoder::kTta: return TagFileType::kTta;
      default: break;
    }
  }
  return TagFileType::kUnknown;
}

TagFileType TagFileTypeOf(std::u16string_view path, TextFileReader& file) {
  if (const TagFileType type = TagFileTypeOfName(path); type != TagFileType::kUnknown) return type;
  std::vector<uint8_t> head;
  // When the first twelve bytes cannot be read, the type is kUnknown.
  if (!ReadBytesAt(file, 0, 12, head)) return TagFileType::kUnknown;
  const char* b = reinterpret_cast<const char*>(head.data());
  // An MP4 file has "ftyp" at offset 4, after the size of its first box.
  if (std::memcmp(b + 4, "ftyp", 4) == 0) return TagFileType::kMp4;
  if (std::memcmp(b, "OggS", 4) == 0) return TagFileType::kOgg;
  // RIFF and FORM files need both the outer ID and the form type at offset 8; AIFC is taken as
  // AIFF as well.
  if (std::memcmp(b, "RIFF", 4) == 0 && std::memcmp(b + 8, "WAVE", 4) == 0) return TagFileType::kWav;
  if (std::memcmp(b, "FORM", 4) == 0 && (std::memcmp(b + 8, "AIFF", 4) == 0 || std::memcmp(b + 8, "AIFC", 4) == 0))
    return TagFileType::kAiff;
  if (std::memcmp(b, "DSD ", 4) == 0) return TagFileType::kDsf;
  return TagFileType::kUnknown;
}

}  // namespace lyravox
