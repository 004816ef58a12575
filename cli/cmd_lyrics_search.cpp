#include <filesystem>
#include <iostream>

#include "cli/cli.h"
#include "config/configuration.h"
#include "config/data_folder.h"
#include "online/lyric_service.h"
#include "online/online_settings.h"
#include "platform/fs/paths.h"
#include "platform/text/encoding.h"

namespace lyravox::cli {
namespace {

constexpr const char* kUsage = "lyrics-search --title T --artist A [--album B] [--service BASE]";

// The service base that the program would use: the setting in the
// configuration of the data folder in force, trimmed as the program trims it.
std::string ConfiguredServiceBase() {
  const fs::path folder = FindDataRoot(DefaultDataRoot(), PortableDataRoot()).value_or(DefaultDataRoot());
  Configuration config;
  if (!ReadConfigurationFile(folder / kConfigurationFileName, config)) return {};
  ApplyOnlineSettings(config.options);
  return ServiceBase();
}

int RunLyricsSearch(const std::vector<std::string>& args) {
  const Options o = ParseOptions(args, {"--title", "--artist", "--album", "--service"});
  if (!o.positional.empty() || !o.Has("--title") || !o.Has("--artist")) return BadUsage(kUsage);
  for (const auto& [name, value] : o.named)
    if (name != "--title" && name != "--artist" && name != "--album" && name != "--service") return BadUsage(kUsage);
  const std::string base = o.Has("--service") ? o.Get("--service") : ConfiguredServiceBase();
  if (base.empty()) return Fail("no service base: set service_base in the configuration or pass --service BASE");
  const SongQuery query{U16(o.Get("--title")), U16(o.Get("--artist")), U16(o.Get("--album"))};
  auto reply = FetchSongInfo(query, base);
  if (!reply) return Fail("the song information request failed");
  const auto matches = ParseSongInfo(*reply, query);
  std::error_code ec;
  std::filesystem::remove(*reply, ec);
  std::vector<std::string> items;
  for (const auto& m : matches) {
    items.push_back(JsonObject()
                        .Add("title", m.title)
                        .Add("artist", m.artist)
                        .Add("album", m.album)
                        .Add("lrc", m.lrc)
                        .Add("lrc_length", m.lrc_length)
                        .Add("album_pic", m.album_pic)
                        .Add("artist_pic", m.artist_pic)
                        .Raw("distance", JsonArray({Json(int64_t(m.title_distance)), Json(int64_t(m.artist_distance)),
                                                    Json(int64_t(m.album_distance))}))
                        .Str());
  }
  std::cout << JsonArray(items) << "\n";
  return 0;
}

const Registration kLyricsSearch("lyrics-search", kUsage, RunLyricsSearch);

}  // namespace
}  // namespace lyravox::cli
