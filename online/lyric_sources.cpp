/*
 * Combines the lyric service and LRCLIB into one lookup and picks the candidate the automatic
 * download stores. FindLyricMatches asks the service first and then LRCLIB, appending LRCLIB's
 * candidates behind the service's. ChooseLyricMatch relies on that order.
 */
#include "online/lyric_sources.h"

#include "online/lrclib_client.h"
#include "online/lyric_matching.h"
#include "online/online_settings.h"
#include "online/temp_files.h"

namespace lyravox {

LyricSources CurrentLyricSources() { return {ServiceBase(), LrclibBase()}; }

LyricLookup FindLyricMatches(const SongQuery& query, int32_t duration_ms, const LyricSources& sources,
                             bool all_sources) {
  LyricLookup lookup;
  if (!sources.Any()) return lookup;
  bool answered = false;
  if (!sources.service_base.empty()) {
    if (auto reply = FetchSongInfo(query, sources.service_base)) {
      answered = true;
      lookup.matches = ParseSongInfo(*reply, query);
      RemoveDownload(*reply);
    } else {
      lookup.error = "the lyric service did not answer";
    }
  }
  // With all_sources false, LRCLIB is skipped whenever the service gave a candidate; a cancelled
  // run skips it too.
  const bool ask_lrclib = !sources.lrclib_base.empty() && (all_sources || lookup.matches.empty());
  if (ask_lrclib && !OnlineWorkCancelled()) {
    LrclibReply reply = FindLrclibMatches(sources.lrclib_base, query, duration_ms);
    if (reply.status == LrclibReply::kFailed) {
      // When both sources fail, the service's error is kept over LRCLIB's.
      if (lookup.error.empty()) lookup.error = reply.error;
    } else {
      answered = true;
      for (SongMatch& m : reply.matches) lookup.matches.push_back(std::move(m));
    }
  }
  if (!lookup.matches.empty()) lookup.status = LyricLookup::kFound;
  else lookup.status = answered ? LyricLookup::kNotFound : LyricLookup::kFailed;
  // An error is reported only with kFailed; a service that did not answer is not reported when
  // LRCLIB answered.
  if (lookup.status != LyricLookup::kFailed) lookup.error.clear();
  return lookup;
}

std::optional<SongMatch> ChooseLyricMatch(const LyricLookup& lookup, const SongQuery& query, int32_t duration_ms) {
  std::vector<SongMatch> lrclib;
  for (const SongMatch& m : lookup.matches) {
    if (m.source == MatchSource::kService) return m;  // ranked: the first is the best
    lrclib.push_back(m);
  }
  return ChooseLrclibMatch(lrclib, query, duration_ms);
}

}  // namespace lyravox
