/*
 * Builds the TagLib file object for a detected type over a caller's stream, and reaches the tags
 * that TagLib's own accessors do not give directly. OpenFile picks the class for each type. It
 * sniffs Ogg streams by their first packet and wraps DSF in a bare file that only offers stream
 * access. ReadDsfTag then finds the ID3v2 tag through the DSF header on that bare file.
 * XiphCommentOf gives one way to reach the Vorbis comment, whatever the Ogg codec and also for
 * native FLAC.
 */
#include "media/taglib/files.h"

#include <taglib/aifffile.h>
#include <taglib/apefile.h>
#include <taglib/asffile.h>
#include <taglib/flacfile.h>
#include <taglib/mp4file.h>
#include <taglib/mpcfile.h>
#include <taglib/mpegfile.h>
#include <taglib/oggflacfile.h>
#include <taglib/opusfile.h>
#include <taglib/speexfile.h>
#include <taglib/trueaudiofile.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>
#include <taglib/wavpackfile.h>

#include <cstring>

namespace lyravox::taglib {
namespace {

// A file TagLib has no class for (DSF): only its stream, for a tag at an offset.
class PlainFile : public TagLib::File {
 public:
  explicit PlainFile(TagLib::IOStream* stream) : TagLib::File(stream) {}
  // No tag or audio properties come from this class itself; the DSF tag is read by ReadDsfTag at
  // the offset the header gives.
  TagLib::Tag* tag() const override { return nullptr; }
  TagLib::AudioProperties* audioProperties() const override { return nullptr; }
  // Saving is refused, so a DSF file opened through this class is never written by TagLib.
  bool save() override { return false; }
};

enum class OggCodec { kNone, kVorbis, kOpus, kSpeex, kFlac };

// The codec of the stream's first packet (the first page's first segments).
OggCodec SniffOgg(TagLib::IOStream* stream) {
  // Rewinds first because the stream may already have been read, and rewinds again afterwards so
  // the codec class starts from byte 0.
  stream->seek(0, TagLib::IOStream::Beginning);
  // An Ogg page header is 27 bytes and its segment table up to 255 more; 16 further bytes leave
  // room for the 8-byte packet signature whatever the table's length.
  const TagLib::ByteVector page = stream->readBlock(27 + 255 + 16);
  stream->seek(0, TagLib::IOStream::Beginning);
  if (page.size() < 28 || !page.startsWith("OggS")) return OggCodec::kNone;
  // Byte 26 holds the segment count, so the first packet starts right after the table: with 1
  // segment, start is 28 and the block must hold at least 36 bytes.
  const unsigned int start = 27 + static_cast<uint8_t>(page[26]);
  if (page.size() < start + 8) return OggCodec::kNone;
  const TagLib::ByteVector packet = page.mid(start, 8);
  if (packet.startsWith(TagLib::ByteVector("\x01vorbis", 7))) return OggCodec::kVorbis;
  if (packet.startsWith("OpusHead")) return OggCodec::kOpus;
  if (packet.startsWith("Speex   ")) return OggCodec::kSpeex;
  if (packet.startsWith(TagLib::ByteVector("\x7F" "FLAC", 5))) return OggCodec::kFlac;
  // Any other first packet gives kNone, and OpenFile then returns null for the Ogg stream.
  return OggCodec::kNone;
}

// Audio properties, when requested, are computed with TagLib's Average read style.
constexpr auto kStyle = TagLib::AudioProperties::Average;

}  // namespace

std::unique_ptr<TagLib::File> OpenFile(TagLib::IOStream* stream, TagFileType type, bool props) {
  std::unique_ptr<TagLib::File> file;
  using T = TagFileType;
  switch (type) {
    // MPEG and FLAC get the ID3v2 frame factory because both can carry ID3v2 tags; props decides
    // whether audio properties, and so the length, are parsed.
    case T::kMpeg: file = std::make_unique<TagLib::MPEG::File>(stream, TagLib::ID3v2::FrameFactory::instance(), props, kStyle); break;
    case T::kFlac: file = std::make_unique<TagLib::FLAC::File>(stream, TagLib::ID3v2::FrameFactory::instance(), props, kStyle); break;
    case T::kMp4: file = std::make_unique<TagLib::MP4::File>(stream, props, kStyle); break;
    case T::kApe: file = std::make_unique<TagLib::APE::File>(stream, props, kStyle); break;
    case T::kWavPack: file = std::make_unique<TagLib::WavPack::File>(stream, props, kStyle); break;
    case T::kMpc: file = std::make_unique<TagLib::MPC::File>(stream, props, kStyle); break;
    case T::kTta: file = std::make_unique<TagLib::TrueAudio::File>(stream, props, kStyle); break;
    case T::kAsf: file = std::make_unique<TagLib::ASF::File>(stream, props, kStyle); break;
    case T::kWav: file = std::make_unique<TagLib::RIFF::WAV::File>(stream, props, kStyle); break;
    case T::kAiff: file = std::make_unique<TagLib::RIFF::AIFF::File>(stream, props, kStyle); break;
    // DSF ignores props: its length comes from ReadDsfTag, not from TagLib.
    case T::kDsf: file = std::make_unique<PlainFile>(stream); break;
    case T::kOgg:
      switch (SniffOgg(stream)) {
        case OggCodec::kVorbis: file = std::make_unique<TagLib::Ogg::Vorbis::File>(stream, props, kStyle); break;
        case OggCodec::kOpus: file = std::make_unique<TagLib::Ogg::Opus::File>(stream, props, kStyle); break;
        case OggCodec::kSpeex: file = std::make_unique<TagLib::Ogg::Speex::File>(stream, props, kStyle); break;
        case OggCodec::kFlac: file = std::make_unique<TagLib::Ogg::FLAC::File>(stream, props, kStyle); break;
        case OggCodec::kNone: break;
      }
      break;
    case T::kUnknown: break;
  }
  // A file TagLib marks invalid becomes null, so callers only test for null.
  if (file && !file->isValid()) file.reset();
  return file;
}

TagLib::Ogg::XiphComment* XiphCommentOf(TagLib::File& file, bool create) {
  // Native FLAC can create a missing comment when create is set; the Ogg classes return their own
  // tag, and create is not passed to them.
  if (auto* f = dynamic_cast<TagLib::FLAC::File*>(&file)) return f->xiphComment(create);
  if (auto* f = dynamic_cast<TagLib::Ogg::FLAC::File*>(&file)) return f->tag();
  if (auto* f = dynamic_cast<TagLib::Ogg::Vorbis::File*>(&file)) return f->tag();
  if (auto* f = dynamic_cast<TagLib::Ogg::Opus::File*>(&file)) return f->tag();
  if (auto* f = dynamic_cast<TagLib::Ogg::Speex::File*>(&file)) return f->tag();
  return nullptr;
}

std::unique_ptr<TagLib::ID3v2::Tag> ReadDsfTag(TagLib::File& file, int32_t& length_ms) {
  // Stays -1 when the fmt chunk is absent or the header is shorter than 80 bytes.
  length_ms = -1;
  // "DSD " chunk: size (28), file size, metadata offset; then the "fmt " chunk.
  file.seek(0);
  const TagLib::ByteVector head = file.readBlock(80);
  if (head.size() < 28 || !head.startsWith("DSD ")) return nullptr;
  if (head.size() >= 80 && head.mid(28, 4) == "fmt ") {
    // Little-endian sampling rate at offset 56 and sample count at offset 64, both inside the fmt
    // chunk.
    const unsigned int rate = head.toUInt(56, false);
    const unsigned long long samples = head.toLongLong(64, false);
    // The guard keeps the milliseconds within int32: 2822400 Hz with 508032000 samples (180 s)
    // gives 180000 ms, and a zero rate leaves -1.
    if (rate > 0 && samples / rate < 0x7FFFFFFF / 1000) length_ms = static_cast<int32_t>(samples * 1000 / rate);
  }
  const unsigned long long offset = head.toLongLong(20, false);
  // Offset zero means no metadata chunk; otherwise the offset must leave room for a 10-byte ID3v2
  // header inside the file.
  if (offset == 0 || offset + 10 > static_cast<unsigned long long>(file.length())) return nullptr;
  auto tag = std::make_unique<TagLib::ID3v2::Tag>(&file, static_cast<long>(offset));
  // A tag size of zero means no ID3v2 header was found at the offset, so the caller gets null
  // rather than an empty tag.
  if (tag->header()->tagSize() == 0) return nullptr;
  return tag;
}

}  // namespace lyravox::taglib
