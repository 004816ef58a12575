/*
 * Reads lyrics and pictures out of a track's tags by running the tag reader on a copy of the
 * track, with callbacks that parse or decode what each tag hands over.
 */
#include "lyrics/embedded_content.h"

#include "lyrics/picture_decoding.h"
#include "media/tag_reader.h"

namespace lyravox {

bool ReadTagLyrics(const TrackItem& track, LyricsContent& content) {
  bool found = false;
  TagContentCallbacks sink;
  // Each handover is a whole lyric text: the last one read is what stays.
  sink.lyrics_bytes = [&](const uint8_t* bytes, size_t size) {
    // A parse that fails leaves the content from an earlier handover in place.
    LyricsContent parsed;
    if (ReadLrcTagBytes(bytes, size, parsed)) {
      parsed.path = kTagLyricsName;
      content = std::move(parsed);
      found = true;
    }
  };
  sink.lyrics_text = [&](const char16_t* text, size_t count) {
    LyricsContent parsed;
    if (ReadLrcTagText(text, count, parsed)) {
      parsed.path = kTagLyricsName;
      content = std::move(parsed);
      found = true;
    }
  };
  // The tag reader runs on a local copy, never on the caller's const track.
  TrackItem item = track;
  ReadTags(false, item, &sink);
  return found;
}

std::vector<Surface> ReadTagPictures(const TrackItem& track, size_t max_count, std::string* first_image) {
  std::vector<Surface> pictures;
  TagContentCallbacks sink;
  sink.picture = [&](const uint8_t* bytes, size_t size) {
    // Once max_count pictures are kept, later ones are ignored. Pictures that fail to decode are
    // skipped and do not count, and first_image is filled only while pictures is still empty.
    if (pictures.size() >= max_count) return;
    if (auto picture = DecodePictureBytes({bytes, size})) {
      if (first_image && pictures.empty()) first_image->assign(reinterpret_cast<const char*>(bytes), size);
      pictures.push_back(std::move(*picture));
    }
  };
  TrackItem item = track;
  ReadTags(false, item, &sink);
  return pictures;
}

}  // namespace lyravox
