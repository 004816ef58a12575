#pragma once
// CUE sheets: parsing a sheet (on disk, in an archive or registered in memory)
// and turning its tracks into playlist entries that cut their audio file.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lyravox {

class Playlist;

struct CueTrack {
  int16_t number = 0;
  int16_t count = 0;    // the highest TRACK number of the sheet
  int32_t pregap = 0;   // INDEX 00, ms
  int32_t start = 0;    // INDEX 01, ms
  std::u16string performer;
  std::u16string title;
  std::u16string file;  // the FILE in force at the TRACK line
  int32_t begin = 0;
  int32_t end = -1;     // the next track's start in the same file, else -1
};

struct CueSheet {
  std::u16string title;
  std::u16string performer;
  std::vector<CueTrack> tracks;
};

// The name under which a sheet taken from a file's tags is read.
inline constexpr std::u16string_view kEmbeddedCueName = u"LYRAVOX.CORE.CUE";

// Splits at spaces outside double quotes; quotes around a token are removed.
// A line of more than eight tokens gives none.
std::vector<std::u16string> TokeniseCueLine(std::u16string_view line);
// mm:ss:ff (75 frames a second) in ms, rounded down.
int32_t ParseCueTime(std::u16string_view text);

// Parses the lines of a sheet.
CueSheet ParseCueLines(const std::vector<std::u16string>& lines);
// Reads a sheet through the text file reader; nothing when it cannot be opened.
std::optional<CueSheet> ParseCueSheet(std::u16string_view path, std::u16string_view archive = {});

// Adds the tracks of a sheet; returns the first index added or found, -1 when
// none. With audio_path every track is cut from that file; otherwise each
// track's FILE is looked up next to the sheet, or among the archive's members
// (members: the archive's audio and sheet names; listed when not given).
int AddCueSheet(Playlist& list, std::u16string_view cue_path, std::u16string_view package,
                std::u16string_view audio_path, const std::vector<std::u16string>* members = nullptr);

// A sheet embedded in a file's tags: is_text marks an APE item flagged as
// UTF-8 text. The tracks are cut from audio_path (in package when given).
// Returns the first index, or -1 (also when the sheet is larger than 32 KB).
int AddEmbeddedCueSheet(Playlist& list, std::string_view sheet, bool is_text, std::u16string_view package,
                        std::u16string_view audio_path);

// The audio file a track's FILE names, next to the sheet on disk.
std::optional<std::u16string> ResolveCueAudio(std::u16string_view sheet_path, std::u16string_view file);
// The member a track's FILE names inside an archive (sheet_member is the sheet's
// own member name).
std::optional<std::u16string> ResolveCueMember(std::u16string_view sheet_member, std::u16string_view file,
                                               const std::vector<std::u16string>& members);

// The sheet names a walk over one folder found there, so that looking for each
// file's sheet costs no disk access.
class FolderSheets {
 public:
  void Add(std::u16string name) { names_.push_back(std::move(name)); }
  // The sheet called name: the same letter case first, else any.
  const std::u16string* Find(std::u16string_view name) const;

 private:
  std::vector<std::u16string> names_;
};

// The sheet of an audio file: "song.flac.cue", else "song.cue" beside it, letter
// case ignored. listed: the sheets of the file's folder when the caller has
// listed them.
std::optional<std::u16string> FindCueForAudio(std::u16string_view audio_path, const FolderSheets* listed = nullptr);

}  // namespace lyravox
