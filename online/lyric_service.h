#pragma once
// The lyric and picture service: building the song information request,
// fetching it, and reading and ranking the candidates of its reply.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lyravox {

struct SongQuery {
  std::u16string title;
  std::u16string artist;
  std::u16string album;
};

// Where a candidate came from: the lyric service (files fetched by URL) or the
// open lyric database LRCLIB (the text comes with the answer).
enum class MatchSource : uint8_t { kService, kLrclib };

struct SongMatch {
  MatchSource source = MatchSource::kService;
  std::u16string title;
  std::u16string album;
  std::u16string artist;
  std::u16string lrc;  // lyric file URL
  int32_t lrc_length = 0;
  std::u16string album_pic;  // empty when none
  int32_t album_pic_length = 0;
  std::u16string artist_pic;  // empty when none
  int32_t artist_pic_length = 0;
  int32_t title_distance = 0;
  int32_t artist_distance = 0;
  int32_t album_distance = 0;
  // LRCLIB's candidates.
  int64_t lrclib_id = 0;
  int32_t duration_ms = -1;    // the recording's length, -1 unknown
  bool synced = false;         // lyrics_text has time tags
  bool instrumental = false;   // the recording has no words (lyrics_text empty)
  std::u16string lyrics_text;  // time-tagged or plain lyrics
};

// The service base URL (the part before "/api/?"), from the `service_base`
// setting. Empty by default, and while it is empty no request is made.
void SetServiceBase(std::string base);
std::string ServiceBase();

// Query normalisation: titles and artists lose bracketed parts, a leading track
// number, traditional characters, punctuation, outer blanks and lower-case
// ASCII; albums only the last three.
std::u16string NormaliseQueryText(std::u16string_view text);
std::u16string NormaliseQueryAlbum(std::u16string_view text);
SongQuery NormaliseQuery(const SongQuery& query);

// UTF-8 with every byte written as "%" and two lower-case hex digits.
std::string PercentEncodeAll(std::u16string_view value);
std::string PercentEncodeAll(std::string_view utf8);

// Lower-case hex MD5 of the UTF-8 title, artist and album (already normalised)
// followed by the machine code.
std::string RequestKey(const SongQuery& normalised, std::string_view machine_code);

// The song information request for a query (normalised here).
std::string SongInfoUrl(std::string_view base, const SongQuery& query, std::string_view machine_code);
// The page where users report songs the service lacks (opened in a browser).
std::string UploadPageUrl(std::string_view base, std::u16string_view title, std::u16string_view artist,
                          std::u16string_view album);

// Downloads the song information reply into a new temporary file and returns
// its path (the caller deletes it), or nothing: no service base, or the
// download failed.
std::optional<std::filesystem::path> FetchSongInfo(const SongQuery& query);
std::optional<std::filesystem::path> FetchSongInfo(const SongQuery& query, std::string_view base);

// The candidates of a reply, best first; empty when the file is no reply. At
// most 200 are taken from one reply, and texts are cut to 1024 UTF-16 units.
std::vector<SongMatch> ParseSongInfo(const std::filesystem::path& file, const SongQuery& query);

// Edit distance over UTF-16 units where two swapped neighbours cost 1 from the
// third character on.
int32_t EditDistance(std::u16string_view a, std::u16string_view b);
// The smaller of the distance between the texts and between their cleaned
// forms, over the first 256 UTF-16 units of each text.
int32_t MatchDistance(std::u16string_view a, std::u16string_view b);
// Ascending title + artist distance, then album distance.
void RankMatches(std::vector<SongMatch>& matches);

}  // namespace lyravox
