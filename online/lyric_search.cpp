/*
 * Runs the lyric search dialog's network work off the UI thread. Search copies the typed texts and
 * starts a worker that asks every configured source. SelectRow starts a worker that fetches a
 * candidate's lyric and pictures through the shared PreviewFiles cache, and Download hands the
 * chosen row to ApplyMatch. All dialog state sits behind lock_, and two generation counters let a
 * finished worker tell whether its result is still wanted. A stale worker drops its result without
 * calling the change callback.
 */
#include "online/lyric_search.h"

#include <unistd.h>

#include "online/lyric_sources.h"
#include "online/temp_files.h"
#include "platform/fs/paths.h"
#include "platform/ui/url_opener.h"

namespace lyravox {

PreviewFiles::~PreviewFiles() { Clear(); }

PreviewFiles& PreviewFiles::Instance() {
  static PreviewFiles files;
  return files;
}

// The cache is checked under the lock, but the download runs with the lock released so other
// previews are not held up. Two callers may therefore both download one URL; the emplace below
// settles which file is kept.
std::optional<fs::path> PreviewFiles::Fetch(const std::u16string& url, std::string_view extension,
                                            uint64_t max_bytes) {
  if (url.empty()) return std::nullopt;
  {
    std::lock_guard lock(mutex_);
    if (auto it = files_.find(url); it != files_.end()) return it->second;
  }
  // counter_ gives each fetch its own running number, so parallel downloads never share a file
  // name, even for the same URL.
  auto file = ReserveTempFile("~LV", counter_.fetch_add(1), 6, extension);
  if (!file) return std::nullopt;
  Downloader downloader(CancelOnStop());
  downloader.SetAbortFlag(OnlineStopFlag());
  downloader.SetAttempts(1);
  downloader.SetMaxBytes(max_bytes);
  // A failed or oversized download leaves nothing cached, so a later Fetch of the same URL tries
  // again.
  if (!downloader.Download(url, U16FromPath(*file))) {
    RemoveDownload(*file);
    return std::nullopt;
  }
  std::lock_guard lock(mutex_);
  // Two previews of one URL at once keep the first file.
  auto [it, inserted] = files_.emplace(url, *file);
  if (!inserted) RemoveDownload(*file);
  return it->second;
}

void PreviewFiles::Clear() {
  std::lock_guard lock(mutex_);
  for (const auto& [url, file] : files_) RemoveDownload(file);
  files_.clear();
}

size_t PreviewFiles::Count() {
  std::lock_guard lock(mutex_);
  return files_.size();
}

bool OpenUploadPage(std::u16string_view title, std::u16string_view artist, std::u16string_view album,
                    const std::function<bool(const std::string&)>& opener) {
  const std::string base = ServiceBase();
  if (base.empty()) return false;
  const std::string url = UploadPageUrl(base, title, artist, album);
  return opener ? opener(url) : OpenUrlInBrowser(url);
}

// Without a previews argument the process-wide instance is used, so files fetched in one dialog
// are reused when it is opened again.
LyricSearch::LyricSearch(std::function<void()> changed, UrlOpener opener, PreviewFiles* previews)
    : changed_(std::move(changed)), opener_(std::move(opener)), previews_(previews ? previews : &PreviewFiles::Instance()) {}

// Waiting here keeps workers from touching lock_, view_ or changed_ after they are destroyed.
LyricSearch::~LyricSearch() { workers_.WaitAll(); }

void LyricSearch::Changed() {
  if (changed_) changed_();
}

void LyricSearch::SetTypedTexts(std::u16string title, std::u16string artist) {
  std::lock_guard lock(lock_);
  typed_title_ = std::move(title);
  typed_artist_ = std::move(artist);
}

bool LyricSearch::Search(const std::u16string& album, int32_t duration_ms) {
  SongQuery query;
  uint64_t generation = 0;
  const LyricSources sources = CurrentLyricSources();
  {
    std::lock_guard lock(lock_);
    if (!view_.search_enabled) return false;
    // Download stays disabled until a worker publishes matches, while "not found" is offered
    // whenever a service base is set, even during the search.
    view_.download_enabled = false;
    view_.not_found_enabled = !sources.service_base.empty();
    view_.matches.clear();
    // The rows go, and with them the preview of one of them.
    ++preview_generation_;
    preview_ = Preview();
    query = {typed_title_, typed_artist_, album};
    generation = ++search_generation_;
    // With no source set the text appears at once and the search button stays enabled, since no
    // worker will run to enable it again.
    if (!sources.Any()) {
      view_.text = kNoSourceText;
      return true;
    }
    view_.search_enabled = false;
    view_.text = kSearchingText;
  }
  workers_.Start([this, query, duration_ms, sources, generation] {
    LyricLookup lookup = FindLyricMatches(query, duration_ms, sources, /*all_sources=*/true);
    {
      std::lock_guard lock(lock_);
      if (generation != search_generation_) return;  // the dialog was opened anew meanwhile
      view_.search_enabled = true;
      // Matches are shown only if the edit fields still hold the searched texts; otherwise the
      // user is asked to search again.
      if (typed_title_ != query.title || typed_artist_ != query.artist) {
        view_.text = kTextsChangedText;
      } else if (lookup.status == LyricLookup::kFound) {
        view_.text.clear();
        view_.matches = std::move(lookup.matches);
        view_.download_enabled = true;
      } else if (lookup.status == LyricLookup::kFailed) {
        view_.text = kNoConnectionText;
      } else {
        view_.text = kNothingFoundText;
      }
    }
    Changed();
  });
  return true;
}

void LyricSearch::Reset() {
  {
    std::lock_guard lock(lock_);
    ++search_generation_;
    ++preview_generation_;
    view_ = View();
    preview_ = Preview();
  }
  Changed();
}

LyricSearch::View LyricSearch::CurrentView() {
  std::lock_guard lock(lock_);
  return view_;
}

bool LyricSearch::SelectRow(int row) {
  SongMatch match;
  uint64_t generation = 0;
  {
    std::lock_guard lock(lock_);
    if (row < 0 || row >= static_cast<int>(view_.matches.size())) return false;
    match = view_.matches[row];
    generation = ++preview_generation_;
    preview_ = Preview();
    preview_.row = row;
  }
  // The three files are fetched one after another, and an empty URL returns nothing at once. An
  // LRCLIB row with no lrc URL therefore previews only its lyrics_text.
  workers_.Start([this, match, generation, row] {
    Preview result;
    result.row = row;
    result.done = true;
    result.lyrics_text = match.lyrics_text;
    if (auto f = previews_->Fetch(match.lrc, ".LRC", kMaxLyricFileBytes)) result.lyrics = U16FromPath(*f);
    if (auto f = previews_->Fetch(match.album_pic, ".JPG", kMaxPictureBytes)) result.album_picture = U16FromPath(*f);
    if (auto f = previews_->Fetch(match.artist_pic, ".JPG", kMaxPictureBytes)) result.artist_picture = U16FromPath(*f);
    {
      std::lock_guard lock(lock_);
      if (generation != preview_generation_) return;  // another row was chosen meanwhile
      preview_ = std::move(result);
    }
    Changed();
  });
  return true;
}

LyricSearch::Preview LyricSearch::CurrentPreview() {
  std::lock_guard lock(lock_);
  return preview_;
}

bool LyricSearch::Download(int row, const TrackItem& track, const DownloadOptions& options,
                           const MatchTargets& targets) {
  SongMatch match;
  {
    std::lock_guard lock(lock_);
    // Download needs a finished search with matches, and the row is checked against the rows
    // currently shown.
    if (!view_.download_enabled || row < 0 || row >= static_cast<int>(view_.matches.size())) return false;
    match = view_.matches[row];
  }
  // The lambda captures copies and not this, so ApplyMatch does not read the dialog's state; the
  // destructor still waits for it.
  workers_.Start([track, match, options, targets] { ApplyMatch(track, match, options, targets); });
  return true;
}

bool LyricSearch::NotFound(const std::u16string& album) {
  std::u16string title, artist;
  {
    std::lock_guard lock(lock_);
    if (!view_.not_found_enabled) return false;
    title = typed_title_;
    artist = typed_artist_;
  }
  return OpenUploadPage(title, artist, album, opener_);
}

}  // namespace lyravox
