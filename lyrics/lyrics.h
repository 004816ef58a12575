#pragma once
// The lyric document: the timed lines of the current track's LRC lyrics, and
// the lookup of the line that belongs to a play position.
#include <cstdint>
#include <string>
#include <string_view>

#include "lyrics/lrc_parser.h"
#include "media/track.h"
#include "platform/spin_flag.h"

namespace lyravox {

class Lyrics {
 public:
  Lyrics() = default;
  Lyrics(const Lyrics&) = delete;
  Lyrics& operator=(const Lyrics&) = delete;

  // The program's one document (its lyric holder fills it).
  static Lyrics& Instance();

  // Empties tags, lines and stamps, offset 0, view state reset; correction and
  // length stay.
  void Clear();

  // Takes the track's time and lyrics_offset as length and correction, then
  // loads the lyric file that the local lookup finds; false (and an empty
  // document) when there is none.
  bool LoadForTrack(const TrackItem& track);

  // Clears, then parses the file when its name ends in ".lrc" (any case).
  // True when the file could be opened, even without stamps.
  bool LoadFile(std::u16string_view path, std::u16string_view archive = {});

  // Lyrics stored in a tag, parsed like a file named "LYRAVOX.LRC".
  bool LoadFromTagText(const char16_t* text, size_t count);
  bool LoadFromTagBytes(const uint8_t* bytes, size_t size);

  // Replaces tags, lines and stamps with content parsed elsewhere (a worker
  // parses into its own content and hands it over in one step).
  void Assign(LyricsContent content);

  int StampCount() const;
  std::u16string LineText(int i) const;
  int32_t StampTime(int i) const;
  // The line that stamp i belongs to, -1 for an index outside the list.
  int StampLine(int i) const;
  int32_t NextStampTime(int i) const;
  // The time of the first stamp after time t (as stamps are stored), -1 when none.
  int64_t StampTimeAfter(int64_t t) const;
  // Lines written without a time (LyricsContent::untimed).
  int UntimedCount() const;
  std::u16string UntimedLine(int i) const;

  // The stamp index current at a play position in ms (correction and offset
  // applied), -1 when none is. Also kept as CurrentIndex().
  int Locate(int32_t position);
  int CurrentIndex() const;

  int32_t Correction() const;
  void SetCorrection(int32_t correction);
  int32_t Length() const;
  void SetLength(int32_t length);
  int32_t Offset() const;

  // A consistent copy of the document's content for readers off the lock.
  LyricsContent Snapshot() const;

 private:
  friend class LyricsHolder;
  void ClearLocked();
  int32_t NextStampTimeLocked(int i) const;
  bool LoadFileLocked(std::u16string_view path, std::u16string_view archive);

  mutable SpinFlag lock_;
  LyricsContent content_;
  int32_t correction_ = 0;
  int32_t length_ = 0;
  int current_ = -1;  // view state: the line Locate found last
};

// Time beside the lyrics: "0:ss.mmm" under a minute, "h:mm:ss.mmm" from an hour
// on, else "m:ss.mmm". Negative times show as 0.
std::u16string LyricTimeText(int32_t ms);

}  // namespace lyravox
