#include "media/mpeg_tag_reader.h"

#include <mpg123.h>
#include <sys/types.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include "io/text_file_reader.h"
#include "media/genre_table.h"
#include "media/id3v2_header.h"
#include "media/id3v2_pictures.h"
#include "media/tag_bytes.h"
#include "media/tag_content_sink.h"
#include "platform/text/encoding.h"
#include "media/codec_libraries.h"

namespace lyravox {

namespace {

// What the library reads: the file's first ID3v2 tag, repaired for reading,
// then the file from the end of the last of the ID3v2 tags that follow one
// another at its start. A second tag there would otherwise be read over the
// first, and its bytes counted as audio.
class TagStream {
 public:
  explicit TagStream(TextFileReader& file) : file_(file) {
    std::vector<uint8_t> h;
    if (!ReadBytesAt(file, 0, 10, h)) return;
    const size_t tag = Id3v2TagSize(h);
    // A tag whose size is not syncsafe is refused by the library unread.
    if (tag == 0 || !Id3v2SizeIsSyncsafe(h)) return;
    // The library allocates what the header states before it reads, so a tag
    // that claims more than the file holds is skipped unread.
    fits_ = static_cast<int64_t>(tag) <= file.Size();
    if (!fits_ || !ReadBytesAt(file, 0, tag, h)) return;
    head_ = Id3v2ForReading(std::move(h));
    h.clear();
    audio_start_ = static_cast<int64_t>(tag);
    while (ReadBytesAt(file, audio_start_, 10, h) && Id3v2SizeIsSyncsafe(h)) {
      const size_t next = Id3v2TagSize(h);
      if (next == 0 || audio_start_ + static_cast<int64_t>(next) > file.Size()) break;
      audio_start_ += static_cast<int64_t>(next);
    }
  }

  bool leading_tag_fits() const { return fits_; }
  int64_t audio_start() const { return audio_start_; }
  int64_t Size() const { return static_cast<int64_t>(head_.size()) + file_.Size() - audio_start_; }

  size_t Read(void* buffer, size_t n) {
    auto* out = static_cast<uint8_t*>(buffer);
    size_t done = 0;
    const int64_t head = static_cast<int64_t>(head_.size());
    if (position_ < head) {
      done = static_cast<size_t>(std::min<int64_t>(head - position_, static_cast<int64_t>(n)));
      std::memcpy(out, head_.data() + position_, done);
      position_ += static_cast<int64_t>(done);
    }
    if (done < n && file_.Seek(audio_start_ + position_ - head)) {
      const size_t got = file_.Read(out + done, n - done);
      position_ += static_cast<int64_t>(got);
      done += got;
    }
    return done;
  }

  // Like a disk file, a position past the end is taken (reads there give nothing).
  bool Seek(int64_t offset, int whence) {
    const int64_t base = whence == SEEK_CUR ? position_ : whence == SEEK_END ? Size() : 0;
    if (offset < -base) return false;
    position_ = base + offset;
    return true;
  }
  int64_t Tell() const { return position_; }

 private:
  TextFileReader& file_;
  std::vector<uint8_t> head_;
  int64_t audio_start_ = 0;
  int64_t position_ = 0;
  bool fits_ = true;
};

ssize_t ReadCb(void* handle, void* buffer, size_t n) {
  return static_cast<ssize_t>(static_cast<TagStream*>(handle)->Read(buffer, n));
}

off_t SeekCb(void* handle, off_t offset, int whence) {
  auto* stream = static_cast<TagStream*>(handle);
  if (!stream->Seek(offset, whence)) return -1;
  return static_cast<off_t>(stream->Tell());
}

std::string_view Text(const mpg123_string* s) {
  if (s == nullptr || s->p == nullptr || s->fill == 0) return {};
  return std::string_view(s->p, strnlen(s->p, s->fill));
}

bool Usable(std::string_view text) { return !text.empty() && static_cast<uint8_t>(text[0]) > 0x1F; }

// One library handle per thread, reopened for every file: creating one costs
// more than reading a small tag.
class Handle {
 public:
  Handle() {
    if (!Mpg123()) return;  // the library is missing here: no tags
    static std::once_flag init;
    std::call_once(init, [] { Mpg123()->mpg123_init(); });
    mh_ = Mpg123()->mpg123_new(nullptr, nullptr);
    if (!mh_) return;
    Mpg123()->mpg123_param(mh_, MPG123_RESYNC_LIMIT, -1, 0.0);
    double unused = 0;
    Mpg123()->mpg123_getparam(mh_, MPG123_FLAGS, &base_flags_, &unused);
    if (Mpg123()->mpg123_replace_reader_handle(mh_, ReadCb, SeekCb, nullptr) != MPG123_OK) {
      Mpg123()->mpg123_delete(mh_);
      mh_ = nullptr;
    }
  }
  ~Handle() {
    if (mh_) Mpg123()->mpg123_delete(mh_);
  }
  mpg123_handle* get() const { return mh_; }
  long base_flags() const { return base_flags_; }

 private:
  mpg123_handle* mh_ = nullptr;
  long base_flags_ = 0;
};

class OpenStream {
 public:
  OpenStream(const Handle& handle, TagStream& stream) : mh_(handle.get()) {
    if (!mh_) return;
    const long flags = handle.base_flags() | MPG123_QUIET |
                       (stream.leading_tag_fits() ? MPG123_STORE_RAW_ID3 : MPG123_SKIP_ID3V2);
    Mpg123()->mpg123_param(mh_, MPG123_FLAGS, flags, 0.0);
    ok_ = Mpg123()->mpg123_open_handle(mh_, &stream) == MPG123_OK;
  }
  ~OpenStream() {
    if (ok_) Mpg123()->mpg123_close(mh_);
  }
  bool ok() const { return ok_; }

 private:
  mpg123_handle* mh_;
  bool ok_ = false;
};

// The year of a recording time (ID3v2.4 TDRC, "yyyy-MM-ddTHH:mm:ss" cut
// anywhere after the year): its leading four digits, 0 without them.
int16_t RecordingYear(std::string_view time) {
  if (time.size() < 4 || !std::all_of(time.begin(), time.begin() + 4, [](char c) { return c >= '0' && c <= '9'; }))
    return 0;
  return DecimalPrefix(time.substr(0, 4));
}

void ReadId3v2(mpg123_handle* mh, const mpg123_id3v2* v2, TrackTags& tags, TagContentSink* sink) {
  const bool usable = Usable(Text(v2->title));
  if (usable) {
    tags.title = Utf8Text(Text(v2->title));
    tags.album = Utf8Text(Text(v2->album));
    tags.artist = Utf8Text(Text(v2->artist));
    tags.year = DecimalPrefix(Text(v2->year));
    tags.genre = Id3GenreName(Utf8Text(Text(v2->genre)));
    tags.comment = Utf8Text(Text(v2->comment));
  }
  bool title_replaced = false;
  for (size_t i = 0; i < v2->texts; ++i) {
    const mpg123_text& t = v2->text[i];
    if (std::memcmp(t.id, "TRCK", 4) == 0) {
      const std::string_view track = Text(&t.text);
      tags.track_index = DecimalPrefix(track);
      // "3/12" carries the total as well.
      if (const size_t slash = track.find('/'); slash != std::string_view::npos)
        tags.track_total = DecimalPrefix(track.substr(slash + 1));
    } else if (!title_replaced && std::memcmp(t.id, "TIT2", 4) == 0 && Usable(Text(&t.text))) {
      tags.title = Utf8Text(Text(&t.text));
      title_replaced = true;
    } else if (usable && tags.year == 0 && std::memcmp(t.id, "TDRC", 4) == 0) {
      // The library's year is TYER's, which ID3v2.4 replaced by TDRC.
      tags.year = RecordingYear(Text(&t.text));
    }
  }
  for (size_t i = 0; i < v2->extras; ++i) {
    const mpg123_text& t = v2->extra[i];
    const std::string_view description = Text(&t.description);
    if (description.size() > 5 && StartsWithIgnoringAsciiCase(description, "LYRICS")) {
      tags.flag |= kFlagEmbeddedLyrics;
      if (sink) {
        const std::string_view value = Text(&t.text);
        sink->LyricsBytes(reinterpret_cast<const uint8_t*>(value.data()), value.size());
      }
    }
  }
  unsigned char* raw_v1 = nullptr;
  unsigned char* raw_v2 = nullptr;
  size_t v1_size = 0;
  size_t v2_size = 0;
  if (Mpg123()->mpg123_id3_raw(mh, &raw_v1, &v1_size, &raw_v2, &v2_size) != MPG123_OK || !raw_v2) return;
  ForEachId3v2Picture({raw_v2, v2_size}, [&](std::span<const uint8_t> image) {
    tags.flag |= kFlagEmbeddedPicture;
    if (sink && !image.empty()) sink->Picture(image.data(), image.size());
  });
}

}  // namespace

void ParseId3v1Block(const uint8_t* b, TrackTags& tags) {
  auto field = [&](size_t offset, size_t n) { return AnsiText(std::string_view(reinterpret_cast<const char*>(b + offset), n)); };
  tags.title = field(3, 30);
  tags.album = field(63, 30);
  tags.artist = field(33, 30);
  tags.comment = field(97, 30);
  tags.year = DecimalPrefix(std::string_view(reinterpret_cast<const char*>(b + 93), 4));
  if (b[125] == 0) tags.track_index = b[126];
  if (b[127] < kGenreCount) tags.genre = GenreName(b[127]);
}

void ReadMpegTags(TextFileReader& file, bool with_duration, int64_t audio_end, TrackTags& id3v2, TrackTags& id3v1,
                  TagContentSink* sink) {
  thread_local Handle handle;
  mpg123_handle* mh = handle.get();
  TagStream tag_stream(file);
  OpenStream stream(handle, tag_stream);
  if (!stream.ok()) return;
  long rate = 0;
  int channels = 0;
  int encoding = 0;
  Mpg123()->mpg123_getformat(mh, &rate, &channels, &encoding);
  if (with_duration) {
    // Without a Xing/LAME frame count the library estimates the length from
    // the byte count: only the audio's, not the tags' at either end.
    if (audio_end > tag_stream.audio_start()) Mpg123()->mpg123_set_filesize(mh, audio_end - tag_stream.audio_start());
    const off_t samples = Mpg123()->mpg123_length(mh);
    if (samples > 0 && rate > 0) {
      const int64_t ms = static_cast<int64_t>(samples) * 1000 / rate;
      id3v2.time = id3v1.time = static_cast<int32_t>(std::min<int64_t>(ms, INT32_MAX));
    }
  }
  if (!(Mpg123()->mpg123_meta_check(mh) & MPG123_ID3)) return;
  mpg123_id3v1* v1 = nullptr;
  mpg123_id3v2* v2 = nullptr;
  if (Mpg123()->mpg123_id3(mh, &v1, &v2) != MPG123_OK) return;
  if (v2) ReadId3v2(mh, v2, id3v2, sink);
  if (v1 && std::memcmp(v1->tag, "TAG", 3) == 0) ParseId3v1Block(reinterpret_cast<const uint8_t*>(v1), id3v1);
}

}  // namespace lyravox
