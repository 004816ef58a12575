/*
 * Builds LRCLIB request addresses, fetches one answer through a Downloader into a temporary file,
 * and joins a search and an optional get request into one ranked list of candidates. The base
 * address sits in a mutex-guarded global, so any thread may set or read it. FetchLrclib sets up
 * the downloader with one attempt, the caller's time limits, a 1 MiB cap and same-host redirects.
 * It then reads the file, removes it and parses it. FindLrclibMatches runs the search first and
 * the get request second, then merges and ranks the candidates with the matching functions.
 */
#include "online/lrclib_client.h"

#include <chrono>
#include <cmath>
#include <mutex>

#include "io/version.h"
#include "online/downloader.h"
#include "online/lrclib_answer.h"
#include "online/lyric_matching.h"
#include "online/online_settings.h"
#include "online/temp_files.h"
#include "platform/fs/paths.h"
#include "platform/text/encoding.h"

namespace lyravox {
namespace {

// Guards g_base; LrclibBase returns a copy, so no caller holds a reference while another thread
// replaces it.
std::mutex g_base_mutex;
std::string g_base;

std::string TrimBase(std::string_view base) {
  while (!base.empty() && base.back() == '/') base.remove_suffix(1);
  return std::string(base);
}

// Trimmed before encoding, so leading or trailing spaces and controls never reach the query.
std::string Param(std::u16string_view value) { return PercentEncodeAll(TrimControlAndSpace(value)); }

// A steady clock, so the deadline does not move when the wall clock is changed.
int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// kNoError here means the callback returned false, through a cancel or through the deadline;
// timed_out is tested first to tell the two apart.
std::string FailureText(const Downloader& d, bool timed_out) {
  if (timed_out) return "the server did not answer in time";
  switch (d.Error()) {
    case Downloader::kNoError: return "cancelled";
    case Downloader::kConnectFailed: return "cannot connect to the server";
    case Downloader::kBadStatus: return "the server answered with status " + std::to_string(d.HttpStatus());
    case Downloader::kTooLarge: return "the answer is larger than 1 MiB";
    case Downloader::kRedirectRefused: return "the server redirected to another host";
    case Downloader::kAttemptsUsedUp: return "the server stopped answering";
    case Downloader::kBadArguments: return "not a usable address";
    default: return "the request failed (error " + std::to_string(d.Error()) + ")";
  }
}

bool HasSyncedSameSong(const std::vector<SongMatch>& matches, const SongQuery& query, int32_t duration_ms) {
  for (const SongMatch& m : matches)
    if (m.synced && IsSameSong(m, query, duration_ms)) return true;
  return false;
}

}  // namespace

void SetLrclibBase(std::string base) {
  std::lock_guard lock(g_base_mutex);
  g_base = std::move(base);
}

std::string LrclibBase() {
  std::lock_guard lock(g_base_mutex);
  return g_base;
}

std::string LrclibUserAgent() {
  return std::string(kProgramName) + "/" + ProgramVersion() + " (" + kProgramWebSite + ")";
}

std::string LrclibSearchUrl(std::string_view base, const SongQuery& query) {
  std::string url = TrimBase(base) + "/api/search?track_name=" + Param(query.title) +
                    "&artist_name=" + Param(query.artist);
  // The album parameter is left out when the album is blank after trimming.
  if (!TrimControlAndSpace(query.album).empty()) url += "&album_name=" + Param(query.album);
  return url;
}

// The length is rounded to whole seconds, half away from zero: 215400 ms gives 215, 215500 ms
// gives 216.
std::string LrclibGetUrl(std::string_view base, const SongQuery& query, int32_t duration_ms) {
  return TrimBase(base) + "/api/get?track_name=" + Param(query.title) + "&artist_name=" + Param(query.artist) +
         "&album_name=" + Param(query.album) + "&duration=" + std::to_string(std::lround(duration_ms / 1000.0));
}

LrclibReply FetchLrclib(const std::string& url, const LrclibLimits& limits, const std::atomic<bool>* abort) {
  LrclibReply reply;
  auto file = ReserveTempFile("~LVLRC", TickCount(), 1, ".TMP");
  // Downloader writes only to a file, so without a temporary file nothing can be fetched.
  if (!file) {
    reply.error = "no temporary file";
    return reply;
  }
  // The whole answer has a deadline too: a server trickling a byte now and
  // then never stalls long enough for the stall limit.
  const int64_t deadline = NowMs() + limits.total_ms;
  bool timed_out = false;
  // Returns false on a cancel or once the deadline has passed. timed_out stays set so that
  // FailureText can name the cause. The callback is asked at least every 100 ms, so a silent
  // server still meets the deadline.
  Downloader downloader([&](uint32_t, uint64_t, uint64_t) {
    if (OnlineWorkCancelled() || (abort && abort->load())) return false;
    if (NowMs() >= deadline) timed_out = true;
    return !timed_out;
  });
  // The online stop flag reaches the downloader directly, and the caller's abort flag through the
  // callback; either one ends the request as a cancel.
  downloader.SetAbortFlag(OnlineStopFlag());
  downloader.SetAttempts(1);
  downloader.SetTimeouts(limits.connect_ms, limits.stall_ms);
  downloader.SetMaxBytes(kMaxLrclibAnswerBytes);
  downloader.SetUserAgent(LrclibUserAgent());
  downloader.SetSameHostRedirectsOnly(true);
  const bool ok = downloader.Download(url, U16FromPath(*file));
  std::optional<std::string> body;
  // Read under the same cap; a failed read leaves body empty, which is reported below as not an
  // LRCLIB answer.
  if (ok) body = ReadWholeFile(*file, kMaxLrclibAnswerBytes);
  // Removed whether the download worked or not, before any return.
  RemoveDownload(*file);
  if (!ok) {
    // The get request's 404 means no such song: kNotFound with no error text.
    if (downloader.Error() == Downloader::kBadStatus && downloader.HttpStatus() == 404) {
      reply.status = LrclibReply::kNotFound;
      return reply;
    }
    reply.error = FailureText(downloader, timed_out);
    return reply;
  }
  auto matches = body ? ParseLrclibAnswer(*body) : std::nullopt;
  if (!matches) {
    reply.error = "the answer is not an LRCLIB answer";
    return reply;
  }
  reply.status = LrclibReply::kFound;
  reply.matches = std::move(*matches);
  return reply;
}

LrclibReply FindLrclibMatches(std::string_view base, const SongQuery& query, int32_t duration_ms,
                              const LrclibLimits& limits) {
  LrclibReply result;
  if (base.empty()) {
    result.error = "no LRCLIB address";
    return result;
  }
  bool answered = false;
  // The search comes first; its error is kept only in case no request gets an answer.
  LrclibReply search = FetchLrclib(LrclibSearchUrl(base, query), limits);
  if (search.status != LrclibReply::kFailed) {
    answered = true;
    result.matches = std::move(search.matches);
  } else {
    result.error = search.error;
  }
  // After a failed search the get request would only wait as long again.
  if (answered && duration_ms > 0 && !OnlineWorkCancelled() &&
      !HasSyncedSameSong(result.matches, query, duration_ms)) {
    LrclibReply got = FetchLrclib(LrclibGetUrl(base, query, duration_ms), limits);
    if (got.status != LrclibReply::kFailed) {
      answered = true;
      // The search may have listed the same record.
      for (SongMatch& m : got.matches) {
        bool listed = false;
        // Duplicates are matched by lrclib_id; an id of 0 never counts as listed, so records
        // without an id are always added.
        for (const SongMatch& known : result.matches) listed |= m.lrclib_id != 0 && known.lrclib_id == m.lrclib_id;
        if (!listed) result.matches.push_back(std::move(m));
      }
    }
  }
  // Reached only when the search failed, since the get request runs only after an answered search;
  // result.error holds the search's error.
  if (!answered) return result;
  result.status = result.matches.empty() ? LrclibReply::kNotFound : LrclibReply::kFound;
  // A failed get after an answered search leaves no trace in the reply.
  result.error.clear();
  RankLrclibMatches(result.matches, query, duration_ms);
  return result;
}

}  // namespace lyravox
