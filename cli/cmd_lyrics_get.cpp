/*
 * Looks up lyrics for a song in the configured sources, picks the match the automatic download
 * would pick, and writes its lyric file as UTF-8 to --out. An LRCLIB match carries its text, while
 * a service match is downloaded to a temporary file and decoded line by line. The target is
 * replaced only by a rename, and the match is then printed as JSON.
 */
#include <unistd.h>

#include <fstream>
#include <iostream>

#include "cli/cli.h"
#include "cli/lyric_query.h"
#include "io/text_file_reader.h"
#include "online/apply_match.h"
#include "online/downloader.h"
#include "online/lrclib_answer.h"
#include "online/lyric_sources.h"
#include "online/online_settings.h"
#include "online/temp_files.h"
#include "platform/fs/paths.h"
#include "platform/text/encoding.h"

namespace lyravox::cli {
namespace {

constexpr const char* kUsage =
    "lyrics-get --title T --artist A [--album B] [--duration SECONDS] [--service BASE] [--lrclib BASE] --out FILE.lrc";

// The service's lyric file, in whatever encoding it came, as UTF-8 lines.
std::optional<std::string> FetchServiceLyrics(const SongMatch& match, std::string& error) {
  // If no temp name can be reserved, this returns nullopt and leaves error empty, so the caller
  // falls back to its generic message.
  auto temp = ReserveTempFile("~LV", TickCount(), 1, ".LRC");
  if (!temp) return std::nullopt;
  Downloader downloader(CancelOnStop());
  downloader.SetAttempts(2);
  downloader.SetMaxBytes(kMaxLyricFileBytes);
  std::optional<std::string> text;
  if (downloader.Download(match.lrc, U16FromPath(*temp))) {
    TextFileReader reader;
    if (reader.Open(U16FromPath(*temp))) {
      text.emplace();
      std::u16string line;
      while (reader.ReadLine(line)) *text += Utf16ToUtf8(line) + "\n";
    }
  } else {
    error = "the lyric file could not be downloaded (error " + std::to_string(downloader.Error()) + ")";
  }
  // The temp file is removed on success and on failure alike.
  RemoveDownload(*temp);
  return text;
}

// Replaces path with text in one rename.
bool WriteAtomically(const fs::path& path, const std::string& text) {
  fs::path temp = path;
  // The partial file sits beside the target, for example song.lrc.part1234, so the rename stays
  // within one directory, and the pid keeps two runs apart.
  temp += ".part" + std::to_string(::getpid());
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.close();
    if (out.fail()) {
      std::error_code ec;
      fs::remove(temp, ec);
      return false;
    }
  }
  std::error_code ec;
  fs::rename(temp, path, ec);
  // A failed rename leaves the target as it was and removes the partial copy.
  if (ec) fs::remove(temp, ec);
  return !ec;
}

// The match that the automatic download would store, written as UTF-8.
int RunLyricsGet(const std::vector<std::string>& args) {
  const auto request = ParseLyricRequest(args, {"--out"});
  if (!request || request->out.empty()) return BadUsage(kUsage);
  if (!request->sources.Any())
    return Fail("no lyric source: set service_base or lrclib_base in the configuration, or pass --service/--lrclib");
  const LyricLookup lookup = FindLyricMatches(request->query, request->duration_ms, request->sources, false);
  if (lookup.status == LyricLookup::kFailed) return Fail(lookup.error);
  const auto match = ChooseLyricMatch(lookup, request->query, request->duration_ms);
  if (!match) {
    // Finding no match is reported as "not found" on stderr rather than through Fail.
    std::cerr << "not found\n";
    return 1;
  }
  std::string error;
  const auto text = match->source == MatchSource::kLrclib ? std::optional(LyricFileText(*match))
                                                           : FetchServiceLyrics(*match, error);
  if (!text) return Fail(error.empty() ? "the lyric file could not be read" : error);
  if (!WriteAtomically(PathFromU16(U16(request->out)), *text)) return Fail("cannot write " + request->out);
  std::cout << MatchJson(*match) << "\n";
  return 0;
}

const Registration kLyricsGet("lyrics-get", kUsage, RunLyricsGet);

}  // namespace
}  // namespace lyravox::cli
