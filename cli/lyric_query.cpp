/*
 * Turns the lyric commands' options into a LyricRequest and formats a found candidate as JSON. The
 * caller's extra names are accepted, any other unknown name is refused, and the duration is
 * checked and converted to milliseconds. The lyric sources come from the configuration only when
 * the command line leaves one out. A source given on the command line replaces the configured one
 * after trimming.
 */
#include "cli/lyric_query.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "config/configuration.h"
#include "config/data_folder.h"
#include "online/lrclib_client.h"
#include "online/online_settings.h"
#include "platform/fs/paths.h"
#include "platform/text/encoding.h"

namespace lyravox::cli {
namespace {

// The sources the program would use: the settings in the configuration of the
// data folder in force, trimmed as the program trims them.
LyricSources ConfiguredSources() {
  // Uses the data root found from the default and portable locations, else the default. Its
  // configuration is applied through the program's own online settings before the sources are read
  // back.
  const fs::path folder = FindDataRoot(DefaultDataRoot(), PortableDataRoot()).value_or(DefaultDataRoot());
  Configuration config;
  ReadConfigurationFile(folder / kConfigurationFileName, config);  // missing: the defaults
  ApplyOnlineSettings(config.options);
  return CurrentLyricSources();
}

std::string Trimmed(std::string s) {
  // Bytes up to and including space are cut from both ends, and the unsigned cast keeps UTF-8
  // bytes above 0x7F. "  base\t" becomes "base"; an all-blank string becomes empty.
  size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return s.substr(b, e - b);
}

// Milliseconds as seconds ("233", "233.5"), null when unknown.
std::string Seconds(int32_t ms) {
  if (ms < 0) return "null";
  // 233500 gives "233" plus ".500", trimmed to "233.5"; 233050 gives "233.05"; 233000 stays "233".
  // A nonzero remainder always has a nonzero digit, so trimming stops before the dot.
  std::string text = std::to_string(ms / 1000);
  if (ms % 1000) {
    char frac[8];
    std::snprintf(frac, sizeof frac, ".%03d", ms % 1000);
    std::string f = frac;
    while (f.back() == '0') f.pop_back();
    text += f;
  }
  return text;
}

}  // namespace

std::optional<LyricRequest> ParseLyricRequest(const std::vector<std::string>& args,
                                              const std::vector<std::string>& extra) {
  std::vector<std::string> names = {"--title", "--artist", "--album", "--duration", "--service", "--lrclib"};
  names.insert(names.end(), extra.begin(), extra.end());
  const Options o = ParseOptions(args, names);
  if (!o.positional.empty() || !o.Has("--title") || !o.Has("--artist")) return std::nullopt;
  for (const auto& [name, value] : o.named) {
    bool known = false;
    for (const auto& n : names) known |= n == name;
    if (!known) return std::nullopt;
  }
  LyricRequest r;
  r.query = {U16(o.Get("--title")), U16(o.Get("--artist")), U16(o.Get("--album"))};
  if (o.Has("--duration")) {
    const std::string text = o.Get("--duration");
    char* end = nullptr;
    const double seconds = std::strtod(text.c_str(), &end);
    // strtod must consume the whole text, and the value must be finite and within 0 to 86400
    // seconds. "233.5" becomes 233500 ms after rounding.
    if (text.empty() || *end || !std::isfinite(seconds) || seconds < 0 || seconds > 24 * 3600) return std::nullopt;
    r.duration_ms = static_cast<int32_t>(std::llround(seconds * 1000));
  }
  // The configuration is read only when at least one source is missing from the command line.
  if (!o.Has("--service") || !o.Has("--lrclib")) r.sources = ConfiguredSources();
  if (o.Has("--service")) r.sources.service_base = Trimmed(o.Get("--service"));
  if (o.Has("--lrclib")) r.sources.lrclib_base = Trimmed(o.Get("--lrclib"));
  r.out = o.Get("--out");
  return r;
}

std::string MatchJson(const SongMatch& m) {
  return JsonObject()
      .Add("source", m.source == MatchSource::kLrclib ? "lrclib" : "service")
      .Add("title", m.title)
      .Add("artist", m.artist)
      .Add("album", m.album)
      .Raw("duration", Seconds(m.duration_ms))
      // The service serves LRC files, which are time-tagged.
      .Add("synced", m.source == MatchSource::kLrclib ? m.synced : !m.lrc.empty())
      .Add("instrumental", m.instrumental)
      .Add("lrc", m.lrc)
      .Add("lrc_length", m.lrc_length)
      .Add("album_pic", m.album_pic)
      .Add("artist_pic", m.artist_pic)
      .Raw("distance", JsonArray({Json(int64_t(m.title_distance)), Json(int64_t(m.artist_distance)),
                                  Json(int64_t(m.album_distance))}))
      .Str();
}

}  // namespace lyravox::cli
