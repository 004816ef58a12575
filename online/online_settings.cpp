/*
 * Keeps the online settings in process-wide globals that any thread may read while
 * ApplyOnlineSettings writes them: the download options behind a mutex, the auto-download switch
 * and the cancel flag as atomics. CancelOnStop and OnlineStopFlag both read that one cancel flag,
 * so a single CancelOnlineWork reaches every downloader using either.
 */
#include "online/online_settings.h"

#include <atomic>
#include <mutex>

#include "config/options.h"
#include "online/lrclib_client.h"
#include "online/lyric_service.h"
#include "platform/text/encoding.h"

namespace lyravox {
namespace {

std::mutex g_mutex;
DownloadOptions g_download;
std::atomic<bool> g_auto_download{true};
std::atomic<bool> g_cancelled{false};

std::string TrimmedUtf8(const std::u16string& text) {
  std::string s = Utf16ToUtf8(text);
  size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return s.substr(b, e - b);
}

}  // namespace

void ApplyOnlineSettings(const Options& options) {
  SetServiceBase(TrimmedUtf8(options.service_base));
  SetLrclibBase(TrimmedUtf8(options.lrclib_base));
  SetAutoDownloadEnabled(options.auto_download_info);
  SetDownloadOptions({options.download_lyrics, options.download_album_picture, options.download_artist_picture,
                      options.modify_info_after_download});
}

DownloadOptions CurrentDownloadOptions() {
  std::lock_guard lock(g_mutex);
  return g_download;
}

void SetDownloadOptions(const DownloadOptions& options) {
  std::lock_guard lock(g_mutex);
  g_download = options;
}

bool AutoDownloadEnabled() { return g_auto_download.load(); }
void SetAutoDownloadEnabled(bool enabled) { g_auto_download.store(enabled); }

void CancelOnlineWork() { g_cancelled.store(true); }
void ResumeOnlineWork() { g_cancelled.store(false); }
bool OnlineWorkCancelled() { return g_cancelled.load(); }

const std::atomic<bool>* OnlineStopFlag() { return &g_cancelled; }

Downloader::Callback CancelOnStop() {
  // True lets the download go on; false once the flag is set. The three progress arguments are
  // ignored.
  return [](uint32_t, uint64_t, uint64_t) { return !g_cancelled.load(); };
}

}  // namespace lyravox
