/*
 * Reads FLAC tags in two passes: its own walk over the metadata blocks, then libFLAC parsing
 * through callbacks confined to a checked prefix of the file. PrecheckMetadata sends pictures to
 * the sink directly and finds where the first overrunning block begins. It also decides whether
 * the comment block's count fits its size, and only then does ReadFlacTags ask the decoder for
 * Vorbis comments. MetadataCb turns stream info into a duration and passes each comment to
 * ApplyFlacComment, which fills empty fields by key. Decoding stops at the end of metadata.
 */
#include "media/flac_tag_reader.h"

#include <FLAC/stream_decoder.h>

#include <cstring>
#include <memory>
#include <vector>

#include "io/text_file_reader.h"
#include "media/id3v2_header.h"
#include "media/ogg_tag_reader.h"
#include "media/tag_bytes.h"
#include "media/tag_content_sink.h"
#include "platform/text/encoding.h"
#include "media/codec_libraries.h"

namespace lyravox {

namespace {

// This is the size limit passed to Utf8Text for every text field taken from a comment.
constexpr size_t kFlacTextUnits = 4095;

struct Context {
  TextFileReader* file;
  TrackTags* tags;
  TagContentSink* sink;
  int64_t limit;  // the library sees the file as ending here
};

// Reads stop at limit. At or past it the call delivers 0 bytes and reports end of stream, so a
// block cut off by limit ends parsing instead of reading on. A zero-sized request aborts.
FLAC__StreamDecoderReadStatus ReadCb(const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes, void* data) {
  auto* c = static_cast<Context*>(data);
  if (*bytes == 0) return FLAC__STREAM_DECODER_READ_STATUS_ABORT;
  const int64_t left = std::max<int64_t>(0, c->limit - c->file->Tell());
  *bytes = c->file->Read(buffer, static_cast<size_t>(std::min<int64_t>(left, static_cast<int64_t>(*bytes))));
  return *bytes == 0 ? FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM : FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
}

FLAC__StreamDecoderSeekStatus SeekCb(const FLAC__StreamDecoder*, FLAC__uint64 offset, void* data) {
  auto* c = static_cast<Context*>(data);
  // A seek beyond limit fails, so the decoder cannot reach data past the checked prefix.
  if (offset > static_cast<FLAC__uint64>(c->limit)) return FLAC__STREAM_DECODER_SEEK_STATUS_ERROR;
  return c->file->Seek(static_cast<int64_t>(offset)) ? FLAC__STREAM_DECODER_SEEK_STATUS_OK
                                                      : FLAC__STREAM_DECODER_SEEK_STATUS_ERROR;
}

FLAC__StreamDecoderTellStatus TellCb(const FLAC__StreamDecoder*, FLAC__uint64* offset, void* data) {
  *offset = static_cast<FLAC__uint64>(static_cast<Context*>(data)->file->Tell());
  return FLAC__STREAM_DECODER_TELL_STATUS_OK;
}

// The length reported is limit, not the file size, matching the view ReadCb gives.
FLAC__StreamDecoderLengthStatus LengthCb(const FLAC__StreamDecoder*, FLAC__uint64* length, void* data) {
  *length = static_cast<FLAC__uint64>(static_cast<Context*>(data)->limit);
  return FLAC__STREAM_DECODER_LENGTH_STATUS_OK;
}

FLAC__bool EofCb(const FLAC__StreamDecoder*, void* data) {
  auto* c = static_cast<Context*>(data);
  return c->file->Tell() >= c->limit;
}

FLAC__StreamDecoderWriteStatus WriteCb(const FLAC__StreamDecoder*, const FLAC__Frame*, const FLAC__int32* const[],
                                       void*) {
  // Only metadata is wanted; audio is never decoded.
  return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
}

void MetadataCb(const FLAC__StreamDecoder*, const FLAC__StreamMetadata* m, void* data) {
  auto* c = static_cast<Context*>(data);
  if (m->type == FLAC__METADATA_TYPE_STREAMINFO) {
    const auto& si = m->data.stream_info;
    if (si.sample_rate != 0) {
      // The duration is in milliseconds: 441000 samples at 44100 Hz give 10000, capped at
      // INT32_MAX. A zero sample rate leaves time unchanged.
      const uint64_t ms = si.total_samples * 1000 / si.sample_rate;
      c->tags->time = static_cast<int32_t>(std::min<uint64_t>(ms, INT32_MAX));
    }
  } else if (m->type == FLAC__METADATA_TYPE_VORBIS_COMMENT) {
    const auto& vc = m->data.vorbis_comment;
    for (FLAC__uint32 i = 0; i < vc.num_comments; ++i) {
      const auto& e = vc.comments[i];
      if (e.entry == nullptr) continue;
      ApplyFlacComment(std::string_view(reinterpret_cast<const char*>(e.entry), e.length), *c->tags, c->sink);
    }
  }
}

// Decoder errors are ignored, and metadata already delivered stays applied.
void ErrorCb(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {}

// Walks the metadata block chain before libFLAC reads it, so that a lying
// size never makes the library allocate for data the file does not hold.
// Returns false when the file does not start (after an ID3v2 tag) with
// "fLaC". limit is where the library's view of the file ends: at the header
// of the first block that runs past the end of the file. comments_ok tells
// whether the comment block's counts fit its size.
bool PrecheckMetadata(TextFileReader& file, int64_t& limit, bool& comments_ok, TrackTags& tags, TagContentSink* sink) {
  // comments_ok stays false unless a comment block's count is found to fit its size.
  comments_ok = false;
  const int64_t size = file.Size();
  limit = size;
  std::vector<uint8_t> b;
  int64_t pos = 0;
  if (!ReadBytesAt(file, 0, 10, b)) return false;
  if (const size_t tag = Id3v2TagSize(b)) {
    // A leading ID3v2 tag is skipped only when its size field is syncsafe; otherwise the file is
    // not read at all.
    if (!Id3v2SizeIsSyncsafe(b)) return false;
    pos = static_cast<int64_t>(tag);
    if (!ReadBytesAt(file, pos, 4, b)) return false;
  }
  if (std::memcmp(b.data(), "fLaC", 4) != 0) return false;
  pos += 4;
  for (;;) {
    // A header that cannot be read is treated as the end of the chain, and limit stays at the file
    // size.
    if (!ReadBytesAt(file, pos, 4, b)) return true;
    const bool last = b[0] & 0x80;
    const int type = b[0] & 0x7F;
    const int64_t length = (int64_t{b[1]} << 16) | (int64_t{b[2]} << 8) | b[3];
    if (length > size - pos - 4) {
      // For example, a header at 8000 claiming 20000 bytes in a 10000-byte file sets limit to
      // 8000. libFLAC then sees the file end before that header.
      limit = pos;
      return true;
    }
    if (type == FLAC__METADATA_TYPE_PICTURE && length > 0) {
      // Pictures are read here rather than by the library: their inner sizes
      // are checked against the block before anything is handed on.
      std::vector<uint8_t> block;
      if (ReadBytesAt(file, pos + 4, static_cast<uint64_t>(length), block)) {
        const std::span<const uint8_t> image = FlacPictureImage(block);
        if (!image.empty()) {
          tags.flag |= kFlagEmbeddedPicture;
          if (sink) sink->Picture(image.data(), image.size());
        }
      }
    }
    // The comment block is a vendor length, the vendor string, then a 32-bit count, and each
    // comment needs at least its 4-byte length. A 100-byte block with a 20-byte vendor allows at
    // most (100-8-20)/4 = 18 comments.
    if (type == FLAC__METADATA_TYPE_VORBIS_COMMENT && length >= 8 && ReadBytesAt(file, pos + 4, 4, b)) {
      const int64_t vendor = Le32(b.data());
      if (vendor <= length - 8 && ReadBytesAt(file, pos + 8 + vendor, 4, b)) {
        comments_ok = Le32(b.data()) <= (length - 8 - vendor) / 4;
      }
    }
    if (last) return true;
    pos += 4 + length;
  }
}

struct DecoderDeleter {
  // Deletes through the loaded library. A decoder is only ever created after Flac() has been
  // checked to be non-null.
  void operator()(FLAC__StreamDecoder* d) const { Flac()->FLAC__stream_decoder_delete(d); }
};

}  // namespace

// Every comment first goes through the cue sheet check and ApplyOggContent. Then the first key
// matching as a case-insensitive prefix is applied and the function returns. If no '=' follows
// that key, the function returns without trying later keys.
void ApplyFlacComment(std::string_view comment, TrackTags& tags, TagContentSink* sink) {
  static constexpr std::string_view kCue = "cuesheet=";
  if (StartsWithIgnoringAsciiCase(comment, kCue)) {
    if (sink) {
      const std::string_view rest = comment.substr(kCue.size());
      sink->CueSheet(reinterpret_cast<const uint8_t*>(rest.data()), rest.size(), false);
    }
  }
  ApplyOggContent(comment, tags, sink);
  static constexpr std::string_view kKeys[] = {"Title",      "Artist",  "Album",      "GENRE",      "DATE",
                                               "TrackNumber", "COMMENT", "DESCRIPTION", "TRACKTOTAL", "TOTALTRACKS"};
  for (size_t k = 0; k < std::size(kKeys); ++k) {
    if (!StartsWithIgnoringAsciiCase(comment, kKeys[k])) continue;
    const size_t eq = comment.find('=', kKeys[k].size());
    if (eq == std::string_view::npos) return;
    const std::string_view value = comment.substr(eq + 1);
    auto text = [&](auto& field) {
      if (field.empty()) field = Utf8Text(value, kFlacTextUnits);
    };
    switch (k) {
      case 0: text(tags.title); break;
      case 1: text(tags.artist); break;
      case 2: text(tags.album); break;
      case 3: text(tags.genre); break;
      // DecimalPrefix keeps the leading number, so a date such as "1999-05-02" gives 1999.
      case 4: if (tags.year == 0) tags.year = DecimalPrefix(value); break;
      case 5:
        if (tags.track_index == 0) tags.track_index = DecimalPrefix(value);
        // "3/12" carries the total as well.
        if (const size_t slash = value.find('/'); slash != std::string_view::npos && tags.track_total == 0)
          tags.track_total = DecimalPrefix(value.substr(slash + 1));
        break;
      case 6:
      case 7: text(tags.comment); break;
      case 8:
      // TRACKTOTAL and TOTALTRACKS fill track_total only while it is 0, so a total already taken
      // from "3/12" is kept.
      case 9: if (tags.track_total == 0) tags.track_total = DecimalPrefix(value); break;
    }
    return;
  }
}

void ReadFlacTags(TextFileReader& file, TrackTags& tags, TagContentSink* sink) {
  if (!Flac()) return;  // the library is missing here
  int64_t limit = 0;
  bool comments_ok = false;
  // Pictures may already have reached the sink by the time this check fails, and that is the only
  // output a failing file produces.
  if (!PrecheckMetadata(file, limit, comments_ok, tags, sink)) return;
  std::unique_ptr<FLAC__StreamDecoder, DecoderDeleter> decoder(Flac()->FLAC__stream_decoder_new());
  if (!decoder) return;
  Flac()->FLAC__stream_decoder_set_md5_checking(decoder.get(), false);
  // Without this call the decoder reports only stream info, so comments reach MetadataCb only when
  // their count was found to fit.
  if (comments_ok) Flac()->FLAC__stream_decoder_set_metadata_respond(decoder.get(), FLAC__METADATA_TYPE_VORBIS_COMMENT);
  Context context{&file, &tags, sink, limit};
  // PrecheckMetadata left the file position elsewhere, and ReadCb reads from the current position,
  // so decoding must restart at byte 0.
  if (!file.Seek(0)) return;
  if (Flac()->FLAC__stream_decoder_init_stream(decoder.get(), ReadCb, SeekCb, TellCb, LengthCb, EofCb, WriteCb,
                                               MetadataCb, ErrorCb, &context) != FLAC__STREAM_DECODER_INIT_STATUS_OK) {
    return;
  }
  // The result is not checked, because each block has already been applied to tags by MetadataCb
  // as it was parsed.
  Flac()->FLAC__stream_decoder_process_until_end_of_metadata(decoder.get());
  Flac()->FLAC__stream_decoder_finish(decoder.get());
}

}  // namespace lyravox
