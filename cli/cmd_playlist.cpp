/*
 * Reads one playlist file into a fresh Playlist and prints the reader's result code together with
 * each entry read, as one JSON line.
 */
#include <iostream>

#include "cli/cli.h"
#include "platform/text/encoding.h"
#include "playlist/foreign_playlist.h"
#include "playlist/playlist.h"

namespace lyravox::cli {

// One entry as the playlist commands print it.
std::string EntryJson(const PlaylistEntry& e) {
  // EntryJson sits outside the anonymous namespace, so other commands can link to it. Times and
  // order are printed as stored in the entry.
  return JsonObject()
      .Add("path", e.path)
      .Add("package", e.package)
      .Add("title", e.title)
      .Add("artist", e.artist)
      .Add("album", e.album)
      .Add("time", e.time)
      .Add("time_begin", e.time_begin)
      .Add("time_end", e.time_end)
      .Add("order", e.order)
      .Str();
}

namespace {

constexpr const char* kUsage = "playlist FILE";

int RunPlaylist(const std::vector<std::string>& args) {
  const Options o = ParseOptions(args, {});
  if (o.positional.size() != 1 || !o.named.empty()) return BadUsage(kUsage);
  Playlist list;
  // The result code is printed as it is, and the command exits 0 whatever its value, listing
  // whatever entries were read.
  const int result = ReadPlaylistFile(list, U16(o.positional[0]));
  std::vector<std::string> entries;
  for (const PlaylistEntry& e : list.Snapshot()) entries.push_back(EntryJson(e));
  std::cout << JsonObject().Add("result", result).Raw("entries", JsonArray(entries)).Str() << "\n";
  return 0;
}

const Registration kPlaylist("playlist", kUsage, RunPlaylist);

}  // namespace
}  // namespace lyravox::cli
