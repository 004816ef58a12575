/*
 * Holds the lyric document: one LyricsContent plus the track length, the correction and the last
 * located index. Every public method takes the spin flag, and the *Locked helpers assume it is
 * already held, so a loader can clear and refill in one critical section. Each loader clears
 * first, so a failed load leaves an empty document while correction and length are kept.
 * StampTimeAfter and Locate use binary searches that need stamps sorted by time; ReadLrcSource
 * sorts them.
 */
#include "lyrics/lyrics.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

#include "lyrics/lyric_file_finder.h"
#include "platform/text/encoding.h"

namespace lyravox {

Lyrics& Lyrics::Instance() {
  static Lyrics lyrics;
  return lyrics;
}

// Correction and length are left alone because they come from the track, not from the lyric file.
void Lyrics::ClearLocked() {
  content_ = LyricsContent();
  current_ = -1;
}

void Lyrics::Clear() {
  std::lock_guard lock(lock_);
  ClearLocked();
}

bool Lyrics::LoadForTrack(const TrackItem& track) {
  {
    // Length and correction are set before the lookup; FindLyricFile touches the disk, so it runs
    // without the lock held.
    std::lock_guard lock(lock_);
    length_ = track.time;
    correction_ = track.lyrics_offset;
  }
  // LoadFile takes the lock again and clears first, so a file that is found but cannot be read
  // still leaves an empty document.
  if (auto found = FindLyricFile(track)) return LoadFile(found->path, found->archive);
  Clear();
  return false;
}

bool Lyrics::LoadFileLocked(std::u16string_view path, std::u16string_view archive) {
  ClearLocked();
  // A name without the ".lrc" ending is rejected before any read, and the document stays empty.
  if (!HasLrcName(path)) return false;
  // Parsing into a local copy and moving it in only on success means content_ never holds a partly
  // read source.
  LyricsContent parsed;
  if (!ReadLrcSource(path, archive, parsed)) return false;
  parsed.path = path;
  parsed.archive = archive;
  content_ = std::move(parsed);
  return true;
}

bool Lyrics::LoadFile(std::u16string_view path, std::u16string_view archive) {
  std::lock_guard lock(lock_);
  return LoadFileLocked(path, archive);
}

bool Lyrics::LoadFromTagText(const char16_t* text, size_t count) {
  std::lock_guard lock(lock_);
  ClearLocked();
  LyricsContent parsed;
  if (!ReadLrcTagText(text, count, parsed)) return false;
  // The in-memory name marks these lyrics as coming from a tag rather than from a disk file.
  parsed.path = kTagLyricsName;
  content_ = std::move(parsed);
  return true;
}

bool Lyrics::LoadFromTagBytes(const uint8_t* bytes, size_t size) {
  std::lock_guard lock(lock_);
  ClearLocked();
  LyricsContent parsed;
  if (!ReadLrcTagBytes(bytes, size, parsed)) return false;
  parsed.path = kTagLyricsName;
  content_ = std::move(parsed);
  return true;
}

// The content is taken as given; Locate and StampTimeAfter assume its stamps are already sorted by
// time.
void Lyrics::Assign(LyricsContent content) {
  std::lock_guard lock(lock_);
  ClearLocked();
  content_ = std::move(content);
}

int Lyrics::StampCount() const {
  std::lock_guard lock(lock_);
  return static_cast<int>(content_.stamps.size());
}

std::u16string Lyrics::LineText(int i) const {
  std::lock_guard lock(lock_);
  if (i < 0 || static_cast<size_t>(i) >= content_.lines.size()) return {};
  return content_.lines[static_cast<size_t>(i)];
}

int Lyrics::UntimedCount() const {
  std::lock_guard lock(lock_);
  return static_cast<int>(content_.untimed.size());
}

std::u16string Lyrics::UntimedLine(int i) const {
  std::lock_guard lock(lock_);
  if (i < 0 || static_cast<size_t>(i) >= content_.untimed.size()) return {};
  return content_.untimed[static_cast<size_t>(i)];
}

int64_t Lyrics::StampTimeAfter(int64_t t) const {
  std::lock_guard lock(lock_);
  const auto& stamps = content_.stamps;
  // Finds the first stamp later than t. With times 1000, 2000, 2000, 5000: t=2000 gives 5000, and
  // t=5000 gives -1.
  const auto after = std::upper_bound(stamps.begin(), stamps.end(), t,
                                      [](int64_t v, const LyricStamp& s) { return v < s.time; });
  return after == stamps.end() ? -1 : after->time;
}

int32_t Lyrics::StampTime(int i) const {
  std::lock_guard lock(lock_);
  // An index outside the list gives the track length, which reads as the end of the last span.
  if (i < 0 || static_cast<size_t>(i) >= content_.stamps.size()) return length_;
  return content_.stamps[static_cast<size_t>(i)].time;
}

int Lyrics::StampLine(int i) const {
  std::lock_guard lock(lock_);
  if (i < 0 || static_cast<size_t>(i) >= content_.stamps.size()) return -1;
  return content_.stamps[static_cast<size_t>(i)].line;
}

// The end of stamp i's span. An index of -1 gives the first stamp's time, and the last index gives
// the larger of the length and the last time. With times 1000 and 3000 and length 2500, index 1
// ends at 3000. An empty list gives 0.
int32_t Lyrics::NextStampTimeLocked(int i) const {
  const auto& stamps = content_.stamps;
  const int n = static_cast<int>(stamps.size());
  if (n == 0) return 0;
  if (i >= -1 && i < n - 1) return stamps[static_cast<size_t>(i + 1)].time;
  return std::max(length_, stamps.back().time);
}

int32_t Lyrics::NextStampTime(int i) const {
  std::lock_guard lock(lock_);
  return NextStampTimeLocked(i);
}

int Lyrics::Locate(int32_t position) {
  std::lock_guard lock(lock_);
  // A stamp is current while time - offset <= position + correction < the next
  // stamp's time - offset. The stamps are sorted, so the candidate is the last
  // stamp at or before the adjusted position; only the last stamp has an end
  // (the track length) that can rule it out. Equal times leave the earlier
  // stamp an empty span, so the later one wins, as it must.
  const auto& stamps = content_.stamps;
  // Computed in 64 bits so that the sum cannot overflow. Stored times are unadjusted, so the
  // offset goes on the position side: position 4000 with offset 500 gives q=4500.
  const int64_t q = int64_t{position} + correction_ + content_.offset;
  const auto after = std::upper_bound(stamps.begin(), stamps.end(), q,
                                      [](int64_t t, const LyricStamp& s) { return t < s.time; });
  // The result is -1 when every stamp is later than q.
  int index = static_cast<int>(after - stamps.begin()) - 1;
  // With stamps at 1000 and 3000 and length 4000, q=3500 keeps index 1, while q=4500 is past the
  // end and gives -1.
  if (index >= 0 && after == stamps.end() && q >= NextStampTimeLocked(index)) index = -1;
  current_ = index;
  return index;
}

int Lyrics::CurrentIndex() const {
  std::lock_guard lock(lock_);
  return current_;
}

int32_t Lyrics::Correction() const {
  std::lock_guard lock(lock_);
  return correction_;
}

void Lyrics::SetCorrection(int32_t correction) {
  std::lock_guard lock(lock_);
  correction_ = correction;
}

int32_t Lyrics::Length() const {
  std::lock_guard lock(lock_);
  return length_;
}

void Lyrics::SetLength(int32_t length) {
  std::lock_guard lock(lock_);
  length_ = length;
}

int32_t Lyrics::Offset() const {
  std::lock_guard lock(lock_);
  return content_.offset;
}

LyricsContent Lyrics::Snapshot() const {
  std::lock_guard lock(lock_);
  return content_;
}

std::u16string LyricTimeText(int32_t ms) {
  const int32_t t = std::max(ms, 0);
  // For example, 3723456 ms is 3723 s and 456 ms, which prints as "1:02:03.456"; 75000 ms prints
  // as "1:15.000".
  const int millis = t % 1000;
  const int seconds = t / 1000;
  char text[48];
  if (seconds < 60) {
    std::snprintf(text, sizeof text, "0:%02d.%03d", seconds, millis);
  } else if (seconds >= 3600) {
    std::snprintf(text, sizeof text, "%d:%02d:%02d.%03d", seconds / 3600, seconds / 60 % 60, seconds % 60, millis);
  } else {
    std::snprintf(text, sizeof text, "%d:%02d.%03d", seconds / 60, seconds % 60, millis);
  }
  return U16(text);
}

}  // namespace lyravox
