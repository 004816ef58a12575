/*
 * Reads the Vorbis comments of an Ogg file through libvorbisfile, with callbacks that send the
 * library's reads, seeks and tells to a TextFileReader instead of a C stream. ReadOggTags rewinds
 * the reader, opens the stream and takes the comment list. It passes each comment to
 * ApplyOggComment, which fills text and number fields, and to ApplyOggContent, which flags lyrics
 * and pictures and hands them to the sink. Both split a comment at its first "=" and compare the
 * name without letter case.
 */
#include "media/ogg_tag_reader.h"

#include <vorbis/vorbisfile.h>

#include <cstdio>

#include "io/text_file_reader.h"
#include "media/tag_bytes.h"
#include "media/tag_content_sink.h"
#include "platform/text/encoding.h"
#include "media/codec_libraries.h"

namespace lyravox {

namespace {

// Turns the byte count into whole elements, as fread does. For example, size 4, count 3 and 10
// bytes read gives 2. A size of 0 returns 0 before the division can happen.
size_t ReadCb(void* ptr, size_t size, size_t count, void* source) {
  if (size == 0) return 0;
  return static_cast<TextFileReader*>(source)->Read(ptr, size * count) / size;
}

// Any whence other than SEEK_CUR or SEEK_END is taken as from the beginning. Success returns 0 and
// failure -1, as the ov_callbacks seek slot expects.
int SeekCb(void* source, ogg_int64_t offset, int whence) {
  const SeekOrigin origin = whence == SEEK_CUR ? SeekOrigin::kCurrent
                            : whence == SEEK_END ? SeekOrigin::kEnd
                                                 : SeekOrigin::kBegin;
  return static_cast<TextFileReader*>(source)->Seek(offset, origin) ? 0 : -1;
}

long TellCb(void* source) { return static_cast<long>(static_cast<TextFileReader*>(source)->Tell()); }

}  // namespace

void ApplyOggComment(std::string_view comment, TrackTags& tags) {
  // Only the first 256 characters are searched for "=", so a comment whose name is longer than
  // that is ignored.
  const size_t eq = comment.substr(0, 256).find('=');
  if (eq == std::string_view::npos) return;
  const std::string_view name = comment.substr(0, eq);
  const std::string_view value = comment.substr(eq + 1);
  auto is = [&](std::string_view n) { return EqualsIgnoringAsciiCase(name, n); };
  // The first value wins: a text already filled by an earlier comment stays. The numbers below
  // keep the same rule, with 0 meaning unset.
  auto text = [&](auto& field) {
    if (field.empty()) field = Utf8Text(value);
  };
  auto number_of = [](int16_t& field, std::string_view digits) {
    if (field == 0) field = DecimalPrefix(digits);
  };
  auto number = [&](int16_t& field) { number_of(field, value); };
  if (is("TITLE")) text(tags.title);
  else if (is("ARTIST")) text(tags.artist);
  else if (is("ALBUM")) text(tags.album);
  else if (is("GENRE")) text(tags.genre);
  else if (is("COMMENT") || is("DESCRIPTION")) text(tags.comment);
  else if (is("DATE")) number(tags.year);
  else if (is("TRACKNUMBER")) {
    // For "3/12", DecimalPrefix stops at the slash and gives 3; the text after the slash gives 12
    // for track_total, if that is still 0.
    number(tags.track_index);
    // "3/12" carries the total as well.
    if (const size_t slash = value.find('/'); slash != std::string_view::npos) number_of(tags.track_total, value.substr(slash + 1));
  } else if (is("TOTALTRACKS") || is("TRACKTOTAL")) number(tags.track_total);
}

void ApplyOggContent(std::string_view comment, TrackTags& tags, TagContentSink* sink) {
  const size_t eq = comment.substr(0, 256).find('=');
  if (eq == std::string_view::npos) return;
  const std::string_view name = comment.substr(0, eq);
  const std::string_view value = comment.substr(eq + 1);
  auto is = [&](std::string_view n) { return EqualsIgnoringAsciiCase(name, n); };
  if (is("LYRICS") || is("UNSYNCEDLYRICS")) {
    tags.flag |= kFlagEmbeddedLyrics;
    // The flag is set even when there is no sink. The value's bytes go out unconverted.
    if (sink) sink->LyricsBytes(reinterpret_cast<const uint8_t*>(value.data()), value.size());
  } else if (is("METADATA_BLOCK_PICTURE") || is("COVERART")) {
    // A FLAC picture block, or (the older way) the image itself, in base64.
    const std::optional<std::vector<uint8_t>> bytes = Base64Decode(value);
    // Base64 that cannot be decoded drops the comment without setting the picture flag.
    if (!bytes) return;
    // COVERART holds the image itself, while METADATA_BLOCK_PICTURE is parsed down to its data
    // part. The span points into bytes, so it is used only inside this block.
    const std::span<const uint8_t> image = is("COVERART") ? std::span<const uint8_t>(*bytes) : FlacPictureImage(*bytes);
    if (image.empty()) return;
    tags.flag |= kFlagEmbeddedPicture;
    if (sink) sink->Picture(image.data(), image.size());
  }
}

bool ReadOggTags(TextFileReader& file, TrackTags& tags, TagContentSink* sink) {
  if (!VorbisFile()) return false;  // the library is missing here
  // Opening reads the stream headers from the reader's current position, so an earlier reader's
  // position must not carry over.
  if (!file.Seek(0)) return false;
  OggVorbis_File vf;
  // The close slot is null, so ov_clear leaves the reader open and it stays owned by the caller.
  const ov_callbacks callbacks = {ReadCb, SeekCb, nullptr, TellCb};
  // A non-zero result means the library did not take the stream; the false return lets ReadFile
  // fall back to TagLib.
  if (VorbisFile()->ov_open_callbacks(&file, &vf, nullptr, 0, callbacks) != 0) return false;
  // Link -1 asks for the comments of the current logical stream.
  if (const vorbis_comment* vc = VorbisFile()->ov_comment(&vf, -1)) {
    for (int i = 0; i < vc->comments; ++i) {
      // Entries with no text or a negative length are skipped rather than turned into a view.
      if (vc->user_comments[i] == nullptr || vc->comment_lengths[i] < 0) continue;
      const std::string_view comment(vc->user_comments[i], static_cast<size_t>(vc->comment_lengths[i]));
      ApplyOggComment(comment, tags);
      ApplyOggContent(comment, tags, sink);
    }
  }
  // Frees the library's decoder state; it is reached on every path after a successful open.
  VorbisFile()->ov_clear(&vf);
  return true;
}

}  // namespace lyravox
