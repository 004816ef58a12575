/*
 * Turns CUE sheet text into tracks, and tracks into playlist entries that each cut a span of one
 * audio file. TokeniseCueLine splits the lines and ParseCueLines folds them into a CueSheet,
 * filling each track's begin, end, performer and count after the last line. AddCueSheet finds each
 * track's audio (given, among archive members, or beside the sheet) and hands it to AddCueTrack.
 * FindCueForAudio goes the other way, from an audio file to its sheet.
 */
#include "playlist/cue_sheet.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <system_error>
#include <unordered_map>

#include "io/archive_member.h"
#include "io/memory_file_registry.h"
#include "io/text_file_reader.h"
#include "platform/fs/paths.h"
#include "platform/text/encoding.h"
#include "playlist/duration_scan.h"
#include "playlist/file_adder.h"
#include "playlist/location.h"
#include "playlist/playlist.h"

namespace lyravox {

namespace {

// Skips leading blanks and control characters, takes one sign, then reads digits up to the first
// non-digit, capped at INT32_MAX: "  -12x" gives -12, and an empty or non-numeric text gives 0.
int32_t ParseInt(std::u16string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] <= u' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
  int64_t value = 0;
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) value = std::min<int64_t>(value * 10 + (text[i] - u'0'), INT32_MAX);
  return static_cast<int32_t>(negative ? -value : value);
}

// Values outside int16 are clamped rather than wrapped: "40000" gives 32767.
int16_t ParseInt16(std::u16string_view text) {
  return static_cast<int16_t>(std::clamp<int32_t>(ParseInt(text), INT16_MIN, INT16_MAX));
}

bool Is(const std::u16string& token, std::u16string_view keyword) { return EqualsIgnoringAsciiCase(token, keyword); }

}  // namespace

std::vector<std::u16string> TokeniseCueLine(std::u16string_view line) {
  std::vector<std::u16string> tokens;
  std::u16string current;
  bool quoted = false;
  // Quote characters stay in current while a token is built, and finish strips one from each end.
  // So FILE "My Song.wav" WAVE gives FILE, My Song.wav and WAVE, while a quote inside a token
  // stays.
  auto finish = [&] {
    std::u16string t = TrimControlAndSpace(current);
    current.clear();
    if (t.empty()) return;  // runs of blanks separate, they make no tokens
    if (t.back() == u'"') t.pop_back();
    if (!t.empty() && t.front() == u'"') t.erase(0, 1);
    tokens.push_back(TrimControlAndSpace(t));
  };
  for (char16_t c : line) {
    if (c == u'"') quoted = !quoted;
    // Only the space character separates; a tab stays part of the token. The count is checked as
    // tokens appear, so an overlong line stops early.
    if (c == u' ' && !quoted) {
      finish();
      if (tokens.size() > 8) return {};
      continue;
    }
    current.push_back(c);
  }
  finish();
  if (tokens.size() > 8) return {};
  return tokens;
}

int32_t ParseCueTime(std::u16string_view text) {
  int64_t field[3] = {0, 0, 0};
  int at = 0;
  for (char16_t c : text) {
    if (c >= u'0' && c <= u'9') {
      // Each field is capped at one billion so a long run of digits cannot overflow; characters
      // other than digits and colons are ignored.
      field[at] = std::min<int64_t>(field[at] * 10 + (c - u'0'), 1000000000);
    } else if (c == u':') {
      if (++at == 3) break;
    }
  }
  // Minutes, seconds and 75ths of a second: "03:25:37" gives 180000 + 25000 + 493 = 205493 ms, and
  // "1:2" gives 62000.
  const int64_t ms = field[0] * 60000 + field[1] * 1000 + field[2] * 1000 / 75;
  return static_cast<int32_t>(std::min<int64_t>(ms, INT32_MAX));
}

CueSheet ParseCueLines(const std::vector<std::u16string>& lines) {
  CueSheet sheet;
  std::u16string current_file;
  bool started = false;
  std::optional<CueTrack> track;
  bool indexed = false;  // the track being built has had its INDEX 01
  for (const std::u16string& line : lines) {
    const std::vector<std::u16string> tok = TokeniseCueLine(line);
    if (tok.empty()) continue;
    const std::u16string& key = tok[0];
    auto arg = [&tok](size_t i) -> std::u16string { return i < tok.size() ? tok[i] : std::u16string(); };
    if (Is(key, u"FILE")) {
      current_file = arg(1);
      // Rippers that append gaps to the previous file write the next FILE
      // between a track's INDEX 00 and INDEX 01: the track starts in the new file.
      if (track && !indexed) track->file = current_file;
      continue;
    }
    if (Is(key, u"TRACK")) {
      started = true;
      // A TRACK line closes the track being built; the last one is closed after the loop.
      if (track) sheet.tracks.push_back(std::move(*track));
      track.emplace();
      track->file = current_file;
      track->number = ParseInt16(arg(1));
      indexed = false;
      continue;
    }
    // Before the first TRACK only the album's PERFORMER and TITLE are kept. After it, track always
    // holds a value, since started and track are set together.
    if (!started) {
      if (Is(key, u"PERFORMER")) sheet.performer = arg(1);
      else if (Is(key, u"TITLE")) sheet.title = arg(1);
      continue;
    }
    if (Is(key, u"TITLE")) {
      track->title = arg(1);
    } else if (Is(key, u"PERFORMER")) {
      track->performer = arg(1);
    } else if (Is(key, u"INDEX")) {
      // Index numbers are compared as written, so only "00" and "01" count and other INDEX lines
      // are ignored; the pregap does not move begin.
      if (arg(1) == u"00") {
        track->pregap = ParseCueTime(arg(2));
      } else if (arg(1) == u"01") {
        track->start = ParseCueTime(arg(2));
        indexed = true;
      }
    }
  }
  if (track) sheet.tracks.push_back(std::move(*track));

  int16_t count = 0;
  // count is the highest TRACK number, not the number of tracks: a sheet with tracks 1, 2 and 5
  // gives 5 to each.
  for (const CueTrack& t : sheet.tracks) count = std::max(count, t.number);
  for (size_t i = 0; i < sheet.tracks.size(); ++i) {
    CueTrack& t = sheet.tracks[i];
    if (t.file.empty()) t.file = current_file;
    t.begin = t.start;
    t.end = -1;
    if (t.performer.empty()) t.performer = sheet.performer;
    t.count = count;
  }
  for (size_t i = 0; i + 1 < sheet.tracks.size(); ++i) {
    CueTrack& t = sheet.tracks[i];
    const CueTrack& next = sheet.tracks[i + 1];
    // A track ends where the next starts only when both cut the same file. Tracks 1 at 0 and 2 at
    // 205493 in a.wav give track 1 the end 205493, and the last track of each file keeps -1.
    if (next.file == t.file) t.end = next.start;
  }
  return sheet;
}

std::optional<CueSheet> ParseCueSheet(std::u16string_view path, std::u16string_view archive) {
  TextFileReader reader;
  if (!reader.Open(path, archive)) return std::nullopt;
  std::vector<std::u16string> lines;
  std::u16string line;
  while (reader.ReadLine(line)) lines.push_back(line);
  return ParseCueLines(lines);
}

namespace {

// Adds one track of a sheet cut from audio (in package when given).
int AddCueTrack(Playlist& list, std::u16string_view audio, std::u16string_view package, const CueTrack& track,
                const std::u16string& album) {
  PlaylistEntry e;
  e.path = audio;
  e.package = package;
  // The location is the archive's for an archive track.
  if (e.package.empty()) e.path = ResolveLocation(e.path, {});
  else e.package = ResolveLocation(e.package, {});
  // An entry FindCut finds for this path, package and begin is returned instead of appending
  // another, so adding a sheet twice does not duplicate it.
  const int found = list.FindCut(e.path, e.package, track.begin);
  if (found >= 0) return found;
  e.title = track.title;
  e.artist = track.performer;
  e.album = album;
  e.track_index = track.number;
  e.track_total = track.count;
  e.time_begin = track.begin;
  e.time_end = track.end;
  e.time = 0;
  // With a known end the length is the span; otherwise the whole file is measured now. Begin
  // 205493 in a 300000 ms file gives time_end 300000 and time 94507. If measuring fails, time
  // stays 0 and time_end keeps the sheet's end.
  if (track.begin < track.end) {
    e.time = track.end - track.begin;
  } else {
    const int32_t length = MeasureDurationNow(e);
    if (length >= 0) {
      e.time_end = length;
      if (length > track.begin) e.time = length - track.begin;
    }
  }
  if (e.title.empty()) {
    char buffer[32];
    // Track 3 of 12 without a TITLE is named "Track 03/12", and an album left empty then takes the
    // audio file's stem.
    std::snprintf(buffer, sizeof buffer, "Track %02d/%02d", track.number, track.count);
    e.title = U16(buffer);
    if (e.album.empty()) e.album = StemPart(e.path);
  }
  e.order = list.MaxOrder() + 1;
  const int index = list.Append(e, false);
  NotifyEntriesAdded(list);
  return index;
}

bool IsAudioName(std::u16string_view name) { return IsSupportedAudio(name); }

// A FILE line names a file on the machine that wrote the sheet, so its letter
// case may differ from the name here.
std::optional<std::u16string> ExistingAudioIgnoringCase(std::u16string_view path) {
  if (!IsAudioName(path)) return std::nullopt;
  std::optional<std::u16string> found = ExistingPathIgnoringCase(path);
  if (!found || !IsExistingFile(*found)) return std::nullopt;
  return found;
}

}  // namespace

std::optional<std::u16string> ResolveCueAudio(std::u16string_view sheet_path, std::u16string_view file) {
  if (file.empty() || !IsCueFile(sheet_path)) return std::nullopt;
  const std::u16string folder = FolderPart(sheet_path).empty() ? u"." : std::u16string(FolderPart(sheet_path));
  if (file.size() > 2) {
    // A drive of the machine that wrote the sheet is not here: the file is
    // looked for by its name beside the sheet.
    const std::u16string candidate =
        ResolveLocation(IsWindowsDrivePath(file) ? NamePart(file) : file, folder);
    if (auto found = ExistingAudioIgnoringCase(candidate)) return found;
  }
  // The same name with any extension (album.flac for a FILE line naming
  // album.wav); a name in the sheet's letter case comes first.
  const std::u16string stem(StemPart(file));
  std::optional<std::u16string> other_case;
  std::error_code ec;
  fs::directory_iterator it(PathFromU16(folder), ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    const std::u16string name = U16FromPath(it->path().filename());
    // Only audio names that begin with the stem followed by a dot qualify: for FILE album.wav,
    // album.flac and Album.ape do, album2.flac does not.
    if (name.size() <= stem.size() || name[stem.size()] != u'.' || !IsAudioName(name)) continue;
    const std::u16string_view name_stem = std::u16string_view(name).substr(0, stem.size());
    const bool exact = name_stem == stem;
    if (!exact && !NamesEqualIgnoringCase(name_stem, stem)) continue;
    const std::u16string full = U16FromPath(it->path());
    if (!IsExistingFile(full)) continue;
    // A name in the sheet's exact letter case returns at once; otherwise the first other-case
    // match in directory order is kept. An error while listing ends the loop and keeps what was
    // found.
    if (exact) return full;
    if (!other_case) other_case = full;
  }
  return other_case;
}

std::optional<std::u16string> ResolveCueMember(std::u16string_view sheet_member, std::u16string_view file,
                                               const std::vector<std::u16string>& members) {
  if (file.empty() || !IsCueFile(sheet_member)) return std::nullopt;
  const std::u16string folder = ForwardSlashes(FolderPart(sheet_member));
  const std::u16string wanted = ForwardSlashes(file);
  std::u16string candidate;
  // A FILE path starting with a slash or a drive is taken as a full member name; any other is
  // relative to the sheet's own folder inside the archive.
  if (wanted.size() > 2) candidate = (wanted[0] == u'/' || IsWindowsDrivePath(wanted)) ? wanted : folder + wanted;
  // Member names are matched as the archive reader finds them: letter case ignored.
  if (!candidate.empty() && IsAudioName(candidate)) {
    for (const std::u16string& m : members)
      if (MemberNamesEqual(m, candidate)) return m;
  }
  // Failing a direct match, the first audio member, in members order, whose name begins with the
  // sheet's folder and the FILE's stem is taken.
  const std::u16string prefix = folder + std::u16string(StemPart(wanted));
  for (const std::u16string& m : members) {
    if (m.size() < prefix.size() || !MemberNamesEqual(std::u16string_view(m).substr(0, prefix.size()), prefix)) continue;
    if (IsAudioName(m)) return m;
  }
  return std::nullopt;
}

int AddCueSheet(Playlist& list, std::u16string_view cue_path, std::u16string_view package,
                std::u16string_view audio_path, const std::vector<std::u16string>* members) {
  std::optional<CueSheet> sheet = ParseCueSheet(cue_path, package);
  if (!sheet) return -1;
  std::vector<std::u16string> listed;
  // Archive members are listed once for the whole sheet, not per track. A listing that fails
  // leaves members empty, so no track finds its audio.
  if (!package.empty() && audio_path.empty() && !members) {
    if (auto names = ListArchiveMembers(package)) listed = std::move(*names);
    members = &listed;
  }
  int result = -1;
  for (const CueTrack& track : sheet->tracks) {
    std::optional<std::u16string> audio;
    if (!audio_path.empty()) audio = std::u16string(audio_path);
    else if (!package.empty()) audio = ResolveCueMember(cue_path, track.file, *members);
    else audio = ResolveCueAudio(cue_path, track.file);
    if (!audio) continue;
    const int index = AddCueTrack(list, *audio, package, track, sheet->title);
    if (result < 0 && index >= 0) result = index;
  }
  return result;
}

int AddEmbeddedCueSheet(Playlist& list, std::string_view sheet, bool is_text, std::u16string_view package,
                        std::u16string_view audio_path) {
  constexpr size_t kLimit = 32768;
  std::string buffer;
  if (is_text) buffer = "\xEF\xBB\xBF";  // lets the text reader take it as UTF-8
  // The limit counts the three prefix bytes: a text sheet may be 32765 bytes, a binary one 32768.
  if (buffer.size() + sheet.size() > kLimit) return -1;
  buffer.append(sheet);
  // One process-wide name: adders on different threads take turns.
  static std::mutex embedded_mutex;
  std::lock_guard lock(embedded_mutex);
  // The buffer is registered under kEmbeddedCueName so AddCueSheet can open that name like a file;
  // buffer is declared before file and so outlives it.
  ScopedMemoryFile file(std::u16string(kEmbeddedCueName), buffer.data(), buffer.size());
  return AddCueSheet(list, kEmbeddedCueName, package, audio_path);
}

namespace {

// The sheet named name in folder, letter case ignored. Every audio file added
// from a folder asks this, so the folder's sheets are listed once and kept
// until the folder changes.
std::optional<fs::path> FindSheetIgnoringCase(const fs::path& folder, std::u16string_view name) {
  std::error_code ec;
  fs::path exact = folder / PathFromU16(name);
  if (fs::is_regular_file(exact, ec)) return exact;
  struct Listing {
    fs::path folder;
    fs::file_time_type mtime;
    std::unordered_map<std::u16string, fs::path> sheets;
  };
  // The cache is per thread, so threads adding different folders neither share nor lock it. It is
  // rebuilt when the folder or its modification time changes.
  thread_local std::optional<Listing> listing;
  const fs::file_time_type mtime = fs::last_write_time(folder, ec);
  if (ec) return std::nullopt;
  if (!listing || listing->folder != folder || listing->mtime != mtime) {
    listing.emplace();
    listing->folder = folder;
    listing->mtime = mtime;
    fs::directory_iterator it(folder, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
      const std::u16string file = U16FromPath(it->path().filename());
      // Keys are case-folded names; emplace keeps the first of two sheets that differ only in
      // case.
      if (IsCueFile(file)) listing->sheets.emplace(FoldNameCase(file), it->path());
    }
  }
  auto found = listing->sheets.find(FoldNameCase(name));
  if (found == listing->sheets.end()) return std::nullopt;
  return found->second;
}

}  // namespace

const std::u16string* FolderSheets::Find(std::u16string_view name) const {
  for (const std::u16string& n : names_)
    if (n == name) return &n;
  if (names_.empty()) return nullptr;
  const std::u16string folded = FoldNameCase(name);
  for (const std::u16string& n : names_)
    if (FoldNameCase(n) == folded) return &n;
  return nullptr;
}

std::optional<std::u16string> FindCueForAudio(std::u16string_view audio_path, const FolderSheets* listed) {
  if (audio_path.empty()) return std::nullopt;
  const std::u16string folder(FolderPart(audio_path));
  // "song.flac.cue" is tried before "song.cue". The result is the folder part joined directly to
  // the name as the listing wrote it.
  if (listed) {
    for (const std::u16string& name :
         {std::u16string(NamePart(audio_path)) + u".cue", std::u16string(StemPart(audio_path)) + u".cue"})
      if (const std::u16string* found = listed->Find(name)) return folder + *found;
    return std::nullopt;
  }
  const fs::path folder_path = PathFromU16(folder.empty() ? u"." : folder);
  for (const std::u16string& name :
       {std::u16string(NamePart(audio_path)) + u".cue", std::u16string(StemPart(audio_path)) + u".cue"}) {
    if (auto found = FindSheetIgnoringCase(folder_path, name)) {
      if (IsExistingFile(U16FromPath(*found))) return folder + U16FromPath(found->filename());
    }
  }
  return std::nullopt;
}

}  // namespace lyravox
