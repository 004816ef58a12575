#pragma once
// Reading LRC lyrics: tags, time stamps of every accepted form, several stamps
// on one line, and the ordering of the stamps by time.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lyravox {

struct LyricStamp {
  int32_t time = 0;   // ms from the start of the track, as written (offset not applied)
  int32_t line = 0;   // index into the lines
  int32_t width = -1; // text width in the lyric font; -1 until measured
};

// What one LRC source holds.
struct LyricsContent {
  std::u16string artist;
  std::u16string title;
  std::u16string album;
  std::u16string by;
  int32_t offset = 0;
  std::u16string archive;  // archive holding the lyric file, empty for a plain file
  std::u16string path;     // the lyric file (member name when archive is set)
  std::vector<std::u16string> lines;
  std::vector<LyricStamp> stamps;
  // The text of lines with neither a stamp nor a known tag, in file order:
  // lyrics written without times (a plain-text download) are shown as they are.
  std::vector<std::u16string> untimed;
};

// No more untimed lines than this are kept (a text file is not a lyric file).
inline constexpr size_t kMaxUntimedLines = 2000;

// Scans one source line: tags update content, each valid time stamp appends a
// stamp, and a line with at least one stamp appends its text after the last "]";
// a line with neither goes to the untimed lines.
void ParseLrcLine(std::u16string_view line, LyricsContent& content);

// Orders stamps by time exactly as the exchange sort the program has always
// used, so that stamps of equal time keep that sort's (unstable) order, but in
// O(n log n).
void SortLyricStamps(std::vector<LyricStamp>& stamps);

// True for names ending in "." and "lrc" (any letter case) with something
// before the extension.
bool HasLrcName(std::u16string_view name);

// Reads the source through TextFileReader (disk, archive member or registered
// memory file), every line through ParseLrcLine, then sorts the stamps. False
// when the source cannot be opened; content is left as it was then.
bool ReadLrcSource(std::u16string_view path, std::u16string_view archive, LyricsContent& content);

// Lyrics handed over by a tag reader, parsed as if they were a file: registered
// under the in-memory name "LYRAVOX.LRC" for the parse. The text form gets a
// byte order mark; the byte form keeps its bytes and the reader detects their
// encoding. Parses are serialised because the name is process-wide.
bool ReadLrcTagText(const char16_t* text, size_t count, LyricsContent& content);
bool ReadLrcTagBytes(const uint8_t* bytes, size_t size, LyricsContent& content);

inline constexpr char16_t kTagLyricsName[] = u"LYRAVOX.LRC";

}  // namespace lyravox
