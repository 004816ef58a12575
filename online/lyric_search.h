#pragma once
// The worker side of the lyric search dialog: the search on a worker thread
// and the state of the list it fills, previews of a chosen match (each file
// fetched once per run), downloading the chosen match, and the page where
// users report songs the service does not know.
#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "lyrics/worker_threads.h"
#include "media/track.h"
#include "online/apply_match.h"
#include "online/lyric_service.h"
#include "platform/spin_flag.h"

namespace lyravox {

inline constexpr std::u16string_view kSearchingText = u"正在访问服务器 ...";
inline constexpr std::u16string_view kNothingFoundText = u"\n\n\n没有找到歌词\n\n请修改歌名或歌手后重新搜索";
inline constexpr std::u16string_view kNoConnectionText = u"\n\n\n无法连接服务器\n\n请检查网络后重新搜索";
inline constexpr std::u16string_view kNoSourceText = u"\n\n\n没有设置歌词服务器";
inline constexpr std::u16string_view kTextsChangedText = u"\n\n\n歌名或歌手已修改\n\n请重新搜索";

// Preview files, one per URL for the whole run, in the temporary folder as
// "~LV%06x.LRC" / "~LV%06x.JPG" with a running number.
class PreviewFiles {
 public:
  PreviewFiles() = default;
  ~PreviewFiles();  // deletes the files
  PreviewFiles(const PreviewFiles&) = delete;
  PreviewFiles& operator=(const PreviewFiles&) = delete;

  static PreviewFiles& Instance();

  // The file fetched for the URL (downloaded now with one attempt when it was
  // not fetched yet); nothing when the download failed.
  std::optional<std::filesystem::path> Fetch(const std::u16string& url, std::string_view extension,
                                             uint64_t max_bytes);
  // Deletes every file and forgets them.
  void Clear();
  size_t Count();

 private:
  std::mutex mutex_;
  std::map<std::u16string, std::filesystem::path> files_;
  std::atomic<uint64_t> counter_{0};
};

// The upload page for the typed title and artist and the track's album,
// opened with opener (the browser by default). False without a service base
// (LRCLIB has no such page).
bool OpenUploadPage(std::u16string_view title, std::u16string_view artist, std::u16string_view album,
                    const std::function<bool(const std::string&)>& opener = {});

class LyricSearch {
 public:
  // What the dialog shows: the list's text (in place of rows when there are no
  // matches) or its rows, and which buttons are enabled.
  struct View {
    std::u16string text;
    std::vector<SongMatch> matches;
    bool search_enabled = true;
    bool download_enabled = false;
    bool not_found_enabled = false;
  };

  // The files of the match being previewed (empty where there is none or its
  // download failed); done when its worker has finished.
  struct Preview {
    int row = -1;
    std::u16string lyrics;       // a lyric file
    std::u16string lyrics_text;  // or the text that came with the candidate
    std::u16string album_picture;
    std::u16string artist_picture;
    bool done = false;
  };

  using UrlOpener = std::function<bool(const std::string& url)>;

  // changed runs on a worker after the view or the preview changed (the
  // dialog posts itself a repaint); opener opens the upload page.
  explicit LyricSearch(std::function<void()> changed = {}, UrlOpener opener = {}, PreviewFiles* previews = nullptr);
  ~LyricSearch();  // waits for its workers
  LyricSearch(const LyricSearch&) = delete;
  LyricSearch& operator=(const LyricSearch&) = delete;

  // The edit fields' texts, kept up to date by the dialog.
  void SetTypedTexts(std::u16string title, std::u16string artist);
  // "搜索歌词" with the typed texts and the track's album and length; false
  // while the search button is disabled. The search always ends: with the
  // candidates, or a text saying that none were found, that no server could
  // be reached or that no server is set; the button is enabled again.
  bool Search(const std::u16string& album, int32_t duration_ms = -1);
  View CurrentView();
  // The dialog opened anew: an empty list, the search button enabled, no
  // preview; what searches and previews still running find is dropped.
  void Reset();

  // Selecting a row starts its preview.
  bool SelectRow(int row);
  Preview CurrentPreview();

  // "下载": ApplyMatch for the selected row on a worker.
  bool Download(int row, const TrackItem& track, const DownloadOptions& options, const MatchTargets& targets);
  // "歌词没找到".
  bool NotFound(const std::u16string& album);

  void WaitForWorkers() { workers_.WaitAll(); }

 private:
  void Changed();

  std::function<void()> changed_;
  UrlOpener opener_;
  PreviewFiles* previews_;
  SpinFlag lock_;  // the job record: typed texts, view, preview
  std::u16string typed_title_, typed_artist_;
  View view_;
  Preview preview_;
  uint64_t preview_generation_ = 0;
  uint64_t search_generation_ = 0;  // changes with every search and reset
  WorkerThreads workers_;
};

}  // namespace lyravox
