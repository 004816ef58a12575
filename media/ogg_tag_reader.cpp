#include "media/ogg_tag_reader.h"

#include <vorbis/vorbisfile.h>

#include <cstdio>

#include "io/text_file_reader.h"
#include "media/tag_bytes.h"
#include "platform/text/encoding.h"
#include "media/codec_libraries.h"

namespace lyravox {

namespace {

size_t ReadCb(void* ptr, size_t size, size_t count, void* source) {
  if (size == 0) return 0;
  return static_cast<TextFileReader*>(source)->Read(ptr, size * count) / size;
}

int SeekCb(void* source, ogg_int64_t offset, int whence) {
  const SeekOrigin origin = whence == SEEK_CUR ? SeekOrigin::kCurrent
                            : whence == SEEK_END ? SeekOrigin::kEnd
                                                 : SeekOrigin::kBegin;
  return static_cast<TextFileReader*>(source)->Seek(offset, origin) ? 0 : -1;
}

long TellCb(void* source) { return static_cast<long>(static_cast<TextFileReader*>(source)->Tell()); }

}  // namespace

void ApplyOggComment(std::string_view comment, TrackTags& tags) {
  const size_t eq = comment.substr(0, 256).find('=');
  if (eq == std::string_view::npos) return;
  const std::string_view name = comment.substr(0, eq);
  const std::string_view value = comment.substr(eq + 1);
  auto is = [&](std::string_view n) { return EqualsIgnoringAsciiCase(name, n); };
  auto text = [&](auto& field) {
    if (field.empty()) field = Utf8Text(value);
  };
  auto number = [&](int16_t& field) {
    if (field == 0) field = DecimalPrefix(value);
  };
  if (is("TITLE")) text(tags.title);
  else if (is("ARTIST")) text(tags.artist);
  else if (is("ALBUM")) text(tags.album);
  else if (is("GENRE")) text(tags.genre);
  else if (is("DATE")) number(tags.year);
  else if (is("TRACKNUMBER")) number(tags.track_index);
  else if (is("TOTALTRACKS")) number(tags.track_total);
}

void ReadOggTags(TextFileReader& file, TrackTags& tags) {
  if (!VorbisFile()) return;  // the library is missing here
  if (!file.Seek(0)) return;
  OggVorbis_File vf;
  const ov_callbacks callbacks = {ReadCb, SeekCb, nullptr, TellCb};
  if (VorbisFile()->ov_open_callbacks(&file, &vf, nullptr, 0, callbacks) != 0) return;
  if (const vorbis_comment* vc = VorbisFile()->ov_comment(&vf, -1)) {
    for (int i = 0; i < vc->comments; ++i) {
      if (vc->user_comments[i] == nullptr || vc->comment_lengths[i] < 0) continue;
      ApplyOggComment(std::string_view(vc->user_comments[i], static_cast<size_t>(vc->comment_lengths[i])), tags);
    }
  }
  VorbisFile()->ov_clear(&vf);
}

}  // namespace lyravox
