/*
 * Prints every lyric candidate found for a song in the configured sources as one JSON array,
 * without choosing among them.
 */
#include <iostream>

#include "cli/cli.h"
#include "cli/lyric_query.h"
#include "online/lyric_sources.h"

namespace lyravox::cli {
namespace {

constexpr const char* kUsage =
    "lyrics-search --title T --artist A [--album B] [--duration SECONDS] [--service BASE] [--lrclib BASE]";

// Every candidate of every source: the service's ranked, then LRCLIB's ranked.
int RunLyricsSearch(const std::vector<std::string>& args) {
  const auto request = ParseLyricRequest(args, {});
  if (!request) return BadUsage(kUsage);
  if (!request->sources.Any())
    return Fail("no lyric source: set service_base or lrclib_base in the configuration, or pass --service/--lrclib");
  // Passes true where lyrics-get passes false, and prints lookup.matches in the order they come
  // instead of choosing one.
  const LyricLookup lookup = FindLyricMatches(request->query, request->duration_ms, request->sources, true);
  if (lookup.status == LyricLookup::kFailed) return Fail(lookup.error);
  std::vector<std::string> items;
  // An empty match list still exits 0.
  for (const auto& m : lookup.matches) items.push_back(MatchJson(m));
  std::cout << JsonArray(items) << "\n";
  return 0;
}

const Registration kLyricsSearch("lyrics-search", kUsage, RunLyricsSearch);

}  // namespace
}  // namespace lyravox::cli
