/*
 * Loads lyrics and pictures for the requested track on its own thread and publishes them as
 * serial-numbered InfoContent snapshots. Request, Refresh and Post set pending_ under mutex_ and
 * wake the thread; Run copies the request, runs posted tasks, then loads unless suspended, with
 * the lock released. Readers poll TakeNewer with the serial they hold.
 */
#include "views/info/info_loader.h"

#include <utility>

#include "lyrics/lyrics_holder.h"
#include "lyrics/picture_holder.h"

namespace lyravox {

std::shared_ptr<const InfoContent> EmptyInfoContent() {
  auto empty = std::make_shared<InfoContent>();
  empty->lyrics = std::make_shared<Lyrics>();
  return empty;
}

InfoLoader::InfoLoader() {
  latest_ = EmptyInfoContent();
  thread_ = std::thread([this] { Run(); });
}

InfoLoader::~InfoLoader() {
  {
    std::lock_guard lock(mutex_);
    // Cleared under the lock so Run cannot miss the change between its check and its sleep.
    running_ = false;
  }
  wake_.notify_all();
  thread_.join();
}

void InfoLoader::Request(const TrackItem* track, bool renew) {
  std::lock_guard lock(mutex_);
  // Same when both are absent, or both present and SameTrack; asking again for the same track with
  // renew false does nothing.
  const bool same = track ? (requested_ && SameTrack(*requested_, *track)) : !requested_;
  // Back from a suspension: what changed meanwhile was not looked at.
  if (std::exchange(suspended_, false)) renew = true;
  if (same && !renew) return;
  if (track) requested_ = *track;
  else requested_.reset();
  pending_ = forced_ = true;
  wake_.notify_all();
}

void InfoLoader::Refresh() {
  std::lock_guard lock(mutex_);
  pending_ = forced_ = true;
  wake_.notify_all();
}

void InfoLoader::Suspend() {
  std::lock_guard lock(mutex_);
  suspended_ = true;
}

void InfoLoader::Post(std::function<void()> task) {
  std::lock_guard lock(mutex_);
  tasks_.push_back(std::move(task));
  pending_ = forced_ = true;
  wake_.notify_all();
}

std::shared_ptr<const InfoContent> InfoLoader::TakeNewer(uint64_t serial) {
  std::lock_guard lock(mutex_);
  // Null when the caller already holds this serial or a later one, so polling each tick is cheap.
  if (!latest_ || latest_->serial <= serial) return nullptr;
  return latest_;
}

void InfoLoader::WaitIdle() {
  std::unique_lock lock(mutex_);
  // busy_ covers the time after Run clears pending_ but is still loading, so the wait does not
  // return early.
  idle_.wait(lock, [this] { return !pending_ && !busy_; });
}

void InfoLoader::Run() {
  std::unique_lock lock(mutex_);
  while (running_) {
    // Asked, never polled: a download that stored a file is announced like a read.
    wake_.wait(lock, [this] { return pending_ || !running_; });
    if (!running_) break;
    const std::optional<TrackItem> track = requested_;
    const bool forced = forced_;
    // Moved out so tasks posted while these run go to the next round.
    std::vector<std::function<void()>> tasks = std::move(tasks_);
    tasks_.clear();
    const bool look = !suspended_;
    pending_ = forced_ = false;
    busy_ = true;
    lock.unlock();
    for (auto& task : tasks) task();
    // Tasks run before the load, so a file one of them stores is seen by this load.
    if (look) Load(track, forced);
    lock.lock();
    busy_ = false;
    if (!pending_) idle_.notify_all();
  }
}

void InfoLoader::Load(const std::optional<TrackItem>& track, bool announce) {
  Lyrics& document = LyricsHolder::Instance().CurrentLyrics(track ? &*track : nullptr);
  PictureHolder::Copies copies = PictureHolder::Instance().CurrentPictureCopies(track ? &*track : nullptr);
  // Unasked checks hand over only what visibly changed.
  const int stamps = document.StampCount(), pictures = static_cast<int>(copies.pictures.size());
  // With 12 stamps and 2 pictures both unchanged since the last load, an unforced run publishes
  // nothing.
  if (!announce && stamps == last_stamps_ && pictures == last_pictures_) return;
  last_stamps_ = stamps, last_pictures_ = pictures;

  auto content = std::make_shared<InfoContent>();
  content->track = track;
  content->lyrics = std::make_shared<Lyrics>();
  content->lyrics->Assign(document.Snapshot());
  content->lyrics->SetCorrection(document.Correction());
  content->lyrics->SetLength(document.Length());
  content->pictures = std::move(copies.pictures);
  std::lock_guard lock(mutex_);
  // Taken under the lock, so each later snapshot carries a larger serial for TakeNewer.
  content->serial = ++serial_;
  latest_ = std::move(content);
}

}  // namespace lyravox
