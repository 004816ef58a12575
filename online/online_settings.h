#pragma once
// The settings the online code works with, handed over from the configuration
// (read on any thread), and the stop signal that ends running downloads at
// shutdown.
#include <string>

#include "online/downloader.h"

namespace lyravox {

struct Options;

// What ApplyMatch fetches and changes.
struct DownloadOptions {
  bool download_lyrics = true;
  bool download_album_picture = true;
  bool download_artist_picture = true;
  bool modify_info_after_download = false;
};

// Takes the service and LRCLIB bases, auto_download_info and the download options from the
// configuration's options (at start-up and after the settings dialog).
void ApplyOnlineSettings(const Options& options);

DownloadOptions CurrentDownloadOptions();
void SetDownloadOptions(const DownloadOptions& options);
bool AutoDownloadEnabled();
void SetAutoDownloadEnabled(bool enabled);

// Makes every running and later download of the online workers give up at its
// next progress point (shutdown); ResumeOnlineWork undoes it (tests).
void CancelOnlineWork();
void ResumeOnlineWork();
bool OnlineWorkCancelled();
// A Downloader callback that cancels once CancelOnlineWork was called.
Downloader::Callback CancelOnStop();
// The flag CancelOnlineWork sets, for Downloader::SetAbortFlag: it also ends a
// transfer that is waiting for a silent server.
const std::atomic<bool>* OnlineStopFlag();

}  // namespace lyravox
