#pragma once
// TagLib, reached through our module liblyravox_taglib.so the first time a file
// needs it: the tags of the formats our own readers do not cover (MP4 atoms,
// Opus, Speex and Ogg FLAC comments, ID3 chunks and RIFF INFO texts in WAV,
// AIFF and DSF), the raw fields the tag editor lists, and writing tags. The
// program never includes TagLib's headers; only the module (media/taglib/)
// does. The module maps nothing the program's own rules decide: Vorbis
// comments come back as they are, ID3v2 genres as their raw text.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "media/tag_content_sink.h"
#include "platform/module_loader.h"

namespace lyravox {

// Where the module reads a file's bytes from (a file on disk, or an archive
// member held in memory).
class TagByteSource {
 public:
  virtual ~TagByteSource() = default;
  // Up to size bytes from the position; 0 at the end.
  virtual size_t Read(uint8_t* buffer, size_t size) = 0;
  // origin is SEEK_SET, SEEK_CUR or SEEK_END; false for a position outside the file.
  virtual bool Seek(int64_t offset, int origin) = 0;
  virtual int64_t Tell() = 0;
  virtual int64_t Size() = 0;
};

// The container, as the program's format table and the file's first bytes tell it.
enum class TagFileType : uint8_t {
  kUnknown,
  kMpeg,     // MP3 and the other layers: ID3v2, ID3v1, APEv2
  kFlac,     // native FLAC: Vorbis comments (and ID3 tags some writers add)
  kOgg,      // Ogg Vorbis, Opus, Speex or FLAC: Vorbis comments
  kMp4,      // MP4/M4A: iTunes-style atoms
  kApe,      // Monkey's Audio: APEv2, ID3v1
  kWavPack,  // APEv2, ID3v1
  kMpc,      // Musepack: APEv2, ID3v1
  kTta,      // ID3v2, ID3v1
  kAsf,      // WMA/ASF attributes
  kWav,      // RIFF: an "id3 " chunk and LIST/INFO
  kAiff,     // an "ID3 " chunk
  kDsf,      // DSD stream file: an ID3v2 tag where its header points
};

// The fields of one tag as TagLib gives them (texts already UTF-16).
struct ModuleTagFields {
  bool present = false;
  std::u16string title, artist, album, comment;
  // The genre as written: ID3v2 keeps numbers ("(3)", "17") for the program's
  // table to name; MP4 "gnre" is an ID3v1 genre number plus one (0 none).
  std::vector<std::u16string> genres;
  int genre_number = 0;
  int year = 0, track = 0, total = 0;
  bool lyrics = false, picture = false;
};

// What the module read from a file of one of the formats it alone reads.
struct ModuleTags {
  ModuleTagFields container;  // MP4 atoms
  ModuleTagFields id3v2;      // the ID3 chunk of WAV, AIFF, DSF; MPEG's ID3v2
  ModuleTagFields info;       // RIFF LIST/INFO
  // Ogg: the comments as written ("NAME=value", UTF-8), for the program's own
  // mapping; ogg_present when the stream's comment header was read.
  bool ogg_present = false;
  std::vector<std::string> ogg_comments;
  int32_t time = -1;  // ms, -1 unknown
};

// One raw field of a file's tags, for the editor's list.
struct RawTagField {
  std::u16string tag;    // "ID3v2", "ID3v1", "APEv2", "Vorbis", "MP4", "ASF", "RIFF INFO"
  std::u16string key;    // the frame, item or atom name
  std::u16string value;  // text; empty for binary data
  int64_t binary_size = -1;  // the size of binary data (pictures), else -1
  std::u16string mime;       // of a picture, when it names one
};

// The fields a write changes; unset ones stay as they are, an empty text
// removes the field.
struct TagEdit {
  std::optional<std::u16string> title, artist, album, genre, comment;
  std::optional<int> year, track;
  bool Empty() const { return !title && !artist && !album && !genre && !comment && !year && !track; }
};

struct TagLibModule {
  static constexpr char kName[] = "taglib";
  static constexpr uint32_t kVersion = 1;
  ModuleHeader header;
  // ID3v1 and RIFF INFO texts that are not UTF-8 are read, and ID3v1 texts
  // written, in this encoding (an iconv name); the first call counts.
  void (*use_ansi_encoding)(const char* encoding);
  // Reads the tags of a file of type kMp4, kOgg, kWav, kAiff or kDsf (and the
  // ID3v2 tag of kMpeg, for checking a write); embedded pictures and lyrics go
  // to sink when given. False when TagLib finds no valid file of the type.
  bool (*read)(TagByteSource& source, TagFileType type, TagContentSink* sink, ModuleTags& out);
  // Every field of every tag of the file, in file order per tag.
  bool (*raw_fields)(TagByteSource& source, TagFileType type, std::vector<RawTagField>& out);
  // Changes the file at path in place (the caller's temporary copy). False
  // with *error set to one English line when TagLib refuses.
  bool (*write)(const char* path, TagFileType type, const TagEdit& edit, std::string* error);
};

// The loaded module (told the program's ANSI code page), or null when TagLib
// is not available (said once on stderr).
const TagLibModule* TagLibrary();

class TextFileReader;
// The module's view of an open file reader.
class ReaderByteSource : public TagByteSource {
 public:
  explicit ReaderByteSource(TextFileReader& file) : file_(file) {}
  size_t Read(uint8_t* buffer, size_t size) override;
  bool Seek(int64_t offset, int origin) override;
  int64_t Tell() override;
  int64_t Size() override;

 private:
  TextFileReader& file_;
};

}  // namespace lyravox
