#include "engine/player.h"

#include <pthread.h>

#include <algorithm>
#include <filesystem>

#include "platform/fs/paths.h"
#include "playlist/playlist.h"

namespace lyravox {

namespace {

// Why an entry would not open, as far as the file system tells: its file (or
// the archive holding it) is gone, or it is there and could not be decoded.
UnplayableReason WhyUnplayable(const TrackItem& t) {
  std::error_code ec;
  const std::u16string_view file = t.package.empty() ? std::u16string_view(t.path) : t.package.view();
  return std::filesystem::exists(PathFromU16(file), ec) ? UnplayableReason::kUndecodable
                                                         : UnplayableReason::kFileMissing;
}

constexpr int64_t kSwitchAhead = 1570000;  // 157 ms in 100-ns units
constexpr int32_t kPrepareAheadMs = 10000;

constexpr int64_t kDeadRetryPauseUs = 100000;  // between tries of entries known dead

bool SameFile(const TrackItem& a, const TrackItem& b) { return a.path == b.path && a.package == b.package; }

// The 100-ns range of the file that an entry plays.
int64_t BeginOf(const PlaylistEntry& e) { return int64_t{std::max(e.time_begin, 0)} * 10000; }
int64_t StopOf(const PlaylistEntry& e) { return e.time_begin >= 0 && e.time_end >= 0 ? int64_t{e.time_end} * 10000 : -1; }

// b is the cut of the same file that begins where cut a ends: the stream runs
// on from one into the other.
bool Continues(const PlaylistEntry& a, const PlaylistEntry& b) {
  return a.time_begin >= 0 && a.time_end >= 0 && b.time_begin == a.time_end && SameFile(a, b);
}

}  // namespace

Player::Player(Clock& clock, AudioOutput& output) : clock_(clock), a_(clock, output), b_(clock, output) {}

Player::~Player() { StopThread(); }

Player& Player::Instance() {
  static Player* player = new Player(RealClock(), AudioOutput::Default());
  return *player;
}

// ---------------------------------------------------------------------------
// Calls from other threads

void Player::Post(int32_t command, bool flag) {
  command_flag_ = flag;
  command_arg_ = 0;
  command_ = command;
  idle_ = false;
  std::lock_guard lock(wake_lock_);
  clock_.Notify(wake_);
}

void Player::SetMute(bool on) {
  mute_ = on;
  if (AudioGraph* g = current_) g->SetVolume(CurrentVolume());
}

void Player::SetVolume(int32_t index) {
  volume_ = std::clamp(index, 0, 100);
  if (AudioGraph* g = current_) g->SetVolume(CurrentVolume());
}

void Player::Seek(int32_t ms) {
  if (ms < 0) return;
  pending_seek_ = ms;
  idle_ = false;
  std::lock_guard lock(wake_lock_);
  clock_.Notify(wake_);
}

bool Player::IsOpen() {
  AudioGraph* g = current_;
  return g && g->IsOpen();
}

bool Player::IsPlaying() {
  const int32_t command = command_;
  if (command == kPlay || command == kPlayCurrent) return true;
  if (command == kPause) return false;
  return a_.IsRunning() || b_.IsRunning();
}

int64_t Player::PositionTime() {
  AudioGraph* g = current_;
  if (!g) return 0;
  const int32_t begin = time_begin_;
  int64_t p = g->Position();
  if (begin >= 0) p -= int64_t{begin} * 10000;
  return std::max<int64_t>(p, 0);
}

int64_t Player::LengthTime() {
  AudioGraph* g = current_;
  if (!g) return 0;
  const int32_t begin = time_begin_;
  const int32_t end = time_end_;
  if (begin < 0) return g->Length();
  // A cut without an end runs to the end of the file.
  if (end < 0) return std::max<int64_t>(0, g->Length() - int64_t{begin} * 10000);
  return int64_t{end - begin} * 10000;
}

int32_t Player::Position() { return static_cast<int32_t>(PositionTime() / 10000); }
int32_t Player::Length() { return static_cast<int32_t>(LengthTime() / 10000); }

StreamInfo Player::CurrentStreamInfo() {
  AudioGraph* g = current_;
  if (!g) return StreamInfo();
  return g->CurrentStreamInfo();
}

// ---------------------------------------------------------------------------
// The thread

void Player::StartThread() {
  if (running_) return;
  if (thread_.joinable()) thread_.join();
  running_ = true;
  thread_done_ = false;
  clock_.AddParticipant();
  try {
    thread_ = std::thread([this] {
      ThreadMain();
      thread_done_ = true;
      clock_.RemoveParticipant();
    });
  } catch (...) {
    // No thread: StopThread must not wait for one.
    running_ = false;
    thread_done_ = true;
    clock_.RemoveParticipant();
    throw;
  }
}

void Player::StopThread() {
  // The thread may hold the flag while it waits for the user-interface thread
  // to handle a notification (an advance from the poll): keep dispatching.
  while (!spin_.try_lock()) {
    if (IsUiThread()) DispatchMessages();
    RealClock().SleepMs(1);
  }
  running_ = false;
  spin_.unlock();
  {
    std::lock_guard lock(wake_lock_);
    clock_.Notify(wake_);
  }
  while (!thread_done_) {
    if (IsUiThread()) DispatchMessages();
    RealClock().SleepMs(1);
  }
  if (thread_.joinable()) thread_.join();
  a_.Close();
  b_.Close();
  current_ = nullptr;
  prepared_ = nullptr;
}

void Player::ThreadMain() {
  pthread_setname_np(pthread_self(), "lv-player");
  while (running_) {
    ++wakeups_;
    int32_t sleep_ms;
    int32_t seek;
    {
      std::lock_guard lock(spin_);
      if (!running_) break;
      sleep_ms = Poll();
      PrepareNext();
      seek = pending_seek_;
    }
    if (seek >= 0) {
      if (walk_ == Walk::kNone) SeekTo(seek);  // during a walk nothing plays that it could move
      pending_seek_.compare_exchange_strong(seek, -1);
    }
    int32_t command = command_;
    if (command == kNone) {
      if (walk_ != Walk::kNone) {
        // One step of the walk over dead entries per pass; a command given
        // meanwhile ends the walk before it runs.
        idle_ = false;
        if (walk_ == Walk::kAdvance || clock_.NowUs() >= walk_retry_at_us_) {
          WalkStep();
        } else {
          std::unique_lock lock(wake_lock_);
          if (command_ == kNone && pending_seek_ < 0 && running_) clock_.WaitUntilUs(wake_, lock, walk_retry_at_us_);
        }
        continue;
      }
      AudioGraph* g = current_;
      idle_ = !g || !g->IsOpen();
      // A command posted after command_ was read above cleared idle_ before
      // this line set it: looking again keeps a waiting command from reading as
      // the end of playback.
      if (command_ != kNone || pending_seek_ >= 0) idle_ = false;
      if (sleep_ms != 0) {
        std::unique_lock lock(wake_lock_);
        if (command_ == kNone && pending_seek_ < 0 && running_) {
          clock_.WaitUntilUs(wake_, lock, sleep_ms < 0 ? Clock::kForever : clock_.NowUs() + int64_t{sleep_ms} * 1000);
        }
      }
      continue;
    }
    const bool flag = command_flag_;
    RunCommand(command, flag);
    // A command that arrived while this one ran stays for the next pass.
    command_.compare_exchange_strong(command, kNone);
  }
}

template <typename Event>
void Player::Notify() {
  if (notify_) Events<Event>().Send({});
}

int32_t Player::Poll() {
  if (walk_ != Walk::kNone) return 10;
  AudioGraph* g = current_;
  if (!g || !g->IsOpen()) return -1;  // nothing plays: only a command has work here
  if (g->DeviceFailed()) {
    // The sound device went away: stop; a later play opens it again.
    DoStop();
    return 10;
  }
  // A paused player stays paused, however close to the end it stands; only the
  // device's health is looked at now and then.
  if (g->IsPaused()) return 500;
  const int32_t begin = time_begin_;
  const bool cut = begin >= 0;
  const int64_t p = PositionTime();
  const int64_t length = LengthTime();
  const bool complete = g->IsComplete();
  if ((p > 0 && p + kSwitchAhead >= length) || complete) {
    // A command that waits (a pause, a stop) is carried out before the advance.
    if (command_ != kNone) return 0;
    // The switch comes early only when nothing of this track is lost by it;
    // otherwise the track plays to its last frame first.
    if (!complete && !HandOffReady()) {
      if (!(cut && p >= length)) return static_cast<int32_t>(std::clamp<int64_t>((length - p + 9999) / 10000, 1, 50));
      // The cut's end is reached but its run goes on (it overran a stop that
      // was moved back): what follows is not this track's, so it ends here.
      g->Stop();
    }
    StartFresh(false);
    DoAdvance(false);
    return 0;
  }
  const int32_t l = Length();
  if (l > 0 && list_) {
    const int index = list_.load()->CurrentIndex();
    if (auto entry = list_.load()->CopyAt(index); entry && entry->time != l && SameTrack(*entry, current_track_)) {
      list_.load()->SetTime(*entry, l);
      list_.load()->InvalidateTotal();
      Notify<EntryChanged>();
    }
  }
  const int32_t position = Position();
  const int32_t left = l - position - 1;
  if (left >= 0 && left <= 50) return left;
  // Until the last seconds, where the next track is prepared and a change of
  // the list must be seen at once, only the device's health is due: four
  // looks a second are enough.
  if (const int64_t until_prepare = int64_t{l} - kPrepareAheadMs - position; until_prepare > 50)
    return static_cast<int32_t>(std::min<int64_t>(until_prepare, 250));
  return 50;
}

// Whether the advance may come now, before the track's end: the prepared
// graph (or the next cut in this one) takes over right after the last frame
// of this track, which is already queued for output (its source has ended),
// or the next cut continues this very stream.
bool Player::HandOffReady() {
  AudioGraph* g = current_;
  if (g->Overran()) return false;  // what is queued goes past the track's end
  if (prepared_) {
    if (prepared_ == g && Continues(current_track_, next_track_)) return true;
    return g->SourceEnded();
  }
  if (!list_) return false;
  auto next = list_.load()->Next(repeat_, random_, false);
  if (!next || !SameFile(*next, current_track_)) return false;  // the list ends, or the next file opens after the end
  return Continues(current_track_, *next) || g->SourceEnded();
}

void Player::PrepareNext() {
  AudioGraph* g = current_;
  if (walk_ != Walk::kNone || !g || !g->IsOpen()) return;
  if (repeat_ == 2) {
    // Repeat one never prepares; what was prepared before it was chosen goes.
    if (prepared_) DropPrepared();
    return;
  }
  if (!gapless_ || !list_) return;
  const int32_t position = Position();
  if (position == 0 || position + kPrepareAheadMs < Length()) return;
  auto next = list_.load()->Next(repeat_, random_, false);
  if (!next || next->unplayable) {
    if (prepared_) DropPrepared();
    return;
  }
  if (prepared_) {
    if (SameTrack(next_track_, *next)) return;
    DropPrepared();
    return;
  }
  next_track_ = *next;
  if (SameFile(*next, current_track_)) {
    prepared_ = g;
    // The next cut begins where this one ends: the stream runs on into it.
    if (Continues(current_track_, *next)) g->SetStop(StopOf(*next));
    return;
  }
  prepared_ = Other(g);
  const bool ok = prepared_->Open(next->path, next->package);
  if (ok == next->unplayable) {
    list_.load()->SetUnplayable(*next, !ok, ok ? UnplayableReason::kUnknown : WhyUnplayable(*next));
    Notify<EntryChanged>();
  }
  // Nothing is prepared when the file would not open: the advance then passes
  // over the dead entry instead of switching to a closed graph and stopping.
  if (!ok) prepared_ = nullptr;
}

// Forgets the prepared track: the other graph closes, or this graph stops
// again at the end of its own track.
void Player::DropPrepared() {
  AudioGraph* g = current_;
  if (prepared_ && prepared_ == g) {
    g->SetStop(StopOf(current_track_));
  } else if (prepared_ && g) {
    Other(g)->Close();
  }
  prepared_ = nullptr;
}

void Player::SetCurrentTrack(const PlaylistEntry& entry) {
  current_track_ = entry;
  time_begin_ = entry.time_begin;
  time_end_ = entry.time_end;
}

void Player::SeekTo(int32_t ms) {
  AudioGraph* g = current_;
  if (!g) return;
  int64_t t = ms;
  if (current_track_.time_begin > 0) t += current_track_.time_begin;
  g->Seek(t * 10000);
}

void Player::RunCommand(int32_t command, bool flag) {
  // A command from the user ends a walk over dead entries.
  StartFresh(command == kNext && flag);
  switch (command) {
    case kPlay: DoPlay(); break;
    case kPause: DoPause(); break;
    case kPrevious: DoPrevious(); break;
    case kNext: DoAdvance(flag); break;
    case kStop: DoStop(); break;
    case kPlayCurrent: DoPlayCurrent(); break;
    default: break;
  }
}

// Opens the entry in g and sets it to the entry's range.
bool Player::OpenEntry(AudioGraph* g, const PlaylistEntry& entry) {
  if (!g->Open(entry.path, entry.package)) return false;
  if (entry.time_begin > 0) g->SeekRange(BeginOf(entry), StopOf(entry), /*by_rule=*/false, /*after_previous=*/false);
  else g->SetStop(StopOf(entry));
  return true;
}

void Player::OpenCurrentEntry(bool advance_on_failure) {
  if (!current_) current_ = &a_;
  AudioGraph* g = current_;
  if (g->IsOpen() || !list_) return;
  const int index = list_.load()->CurrentIndex();
  if (index < 0) return;
  auto entry = list_.load()->CopyAt(index);
  if (!entry) return;
  SetCurrentTrack(*entry);
  const bool ok = OpenEntry(g, *entry);
  if (ok == entry->unplayable) {
    list_.load()->SetUnplayable(*entry, !ok, ok ? UnplayableReason::kUnknown : WhyUnplayable(*entry));
    Notify<EntryChanged>();
    // A newly dead entry is passed over: the walk goes on from the thread's
    // loop, not from here, so that no stack grows with the dead entries.
    if (!ok && advance_on_failure) EntryFailed();
  }
}

void Player::DoPlay() {
  OpenCurrentEntry(true);
  if (AudioGraph* g = current_; g && g->IsOpen()) {
    g->SetVolume(CurrentVolume());
    g->Run();
  }
  Notify<PlayerState>();
}

void Player::DoPause() {
  AudioGraph* g = current_;
  if (!g) return;
  g->Stop();
  // The windows poll the state, but the desktop's media controls wait to be told.
  Notify<PlayerState>();
}

void Player::DoStop() {
  a_.Close();
  b_.Close();
  current_ = nullptr;
  prepared_ = nullptr;
  Notify<PlayerState>();
}

void Player::CloseOther() {
  AudioGraph* g = current_;
  if (g) Other(g)->Close();
  else {
    a_.Close();
    b_.Close();
  }
  prepared_ = nullptr;
}

// ---------------------------------------------------------------------------
// The walk over dead entries

void Player::StartFresh(bool forced) {
  walk_ = Walk::kNone;
  walk_forced_ = forced;
  walk_tried_ = 0;
}

// The entry the player was to play would not open. The walk moves on to the
// entry after it, unless a whole lap of the list has been tried.
void Player::EntryFailed() {
  ++walk_tried_;
  Playlist* list = list_;
  if (!list || walk_tried_ >= list->Count()) {
    walk_ = Walk::kNone;
    DoStop();
    return;
  }
  walk_ = Walk::kAdvance;
}

void Player::WalkStep() {
  const Walk step = walk_;
  walk_ = Walk::kNone;  // a failure sets it again
  if (step == Walk::kRetry) {
    RetryDeadEntry();
  } else if (!walk_forced_ && repeat_ == 2) {
    // Repeat one on an entry that will not open: the player stops on it
    // rather than trying it again for ever.
    DoStop();
    Notify<EntryChanged>();
  } else {
    DoAdvance(walk_forced_, /*in_walk=*/true);
  }
}

// An entry known to be dead, tried again after the pause: it becomes the
// current entry either way, so the walk goes on from it.
void Player::RetryDeadEntry() {
  const PlaylistEntry entry = walk_entry_;
  if (!list_) {
    DoStop();
    return;
  }
  AudioGraph* target = !a_.IsOpen() ? &a_ : &b_;
  target->Close();
  current_ = target;
  prepared_ = nullptr;
  SetCurrentTrack(entry);
  list_.load()->SetCurrentTo(entry);
  const bool ok = OpenEntry(target, entry);
  if (ok == entry.unplayable) {
    list_.load()->SetUnplayable(entry, !ok, ok ? UnplayableReason::kUnknown : WhyUnplayable(entry));
    Notify<EntryChanged>();
  }
  if (ok) SwitchTo(entry, false);
  else EntryFailed();
  Notify<EntryChanged>();
  CloseOther();
}

// ---------------------------------------------------------------------------
// Track changes

void Player::DoAdvance(bool forced, bool in_walk) {
  const int32_t p = Position();
  const int32_t l = Length();
  AudioGraph* g = current_;
  if (!forced && repeat_ == 2 && l > 0 && p >= l) {
    // The track finished: start it again.
    if (g) g->SeekRange(BeginOf(current_track_), StopOf(current_track_), /*by_rule=*/false, /*after_previous=*/true);
    DoPlay();
  } else if (!list_) {
    DoStop();
  } else if (auto entry = list_.load()->Next(repeat_, random_, forced); !entry) {
    DoStop();
  } else if (prepared_ && SameTrack(next_track_, *entry)) {
    HandOff(*entry, forced);
  } else if (!entry->unplayable || (forced && !in_walk && !(g && g->IsOpen()))) {
    SwitchTo(*entry, !forced);
  } else {
    // An entry known to be dead: tried again after a pause, during which the
    // thread serves its mailbox.
    walk_ = Walk::kRetry;
    walk_entry_ = *entry;
    walk_retry_at_us_ = clock_.NowUs() + kDeadRetryPauseUs;
  }
  Notify<EntryChanged>();
  const int32_t left = l - p;
  clock_.SleepMs(left >= 0 && left <= 350 ? left + 1 : 350);
  CloseOther();
}

// The prepared graph takes over. Without forced, the current track's last
// frames stay queued ahead of the next one: the next run follows them.
void Player::HandOff(const PlaylistEntry& entry, bool forced) {
  AudioGraph* target = prepared_;
  AudioGraph* g = current_;
  if (target == g) {
    if (!forced && Continues(current_track_, entry)) {
      target->SetStop(StopOf(entry));  // the stream runs on: no seek
    } else {
      target->SeekRange(BeginOf(entry), StopOf(entry), /*by_rule=*/false, /*after_previous=*/!forced);
    }
  } else {
    // The user asked for the next track: the old one ends now rather than
    // playing out what it has buffered ahead of the new one.
    if (forced && g) g->Stop();
    if (entry.time_begin > 0) target->SeekRange(BeginOf(entry), StopOf(entry), /*by_rule=*/false, /*after_previous=*/false);
    else target->SetStop(StopOf(entry));
  }
  current_ = target;
  SetCurrentTrack(next_track_);
  Notify<PlayerSwitching>();
  list_.load()->SetCurrentTo(entry);
  DoPlay();
  Notify<PlayerState>();
}

void Player::SwitchTo(const PlaylistEntry& entry, bool ended) {
  Notify<PlayerSwitching>();
  list_.load()->SetCurrentTo(entry);
  if (AudioGraph* g = current_) {
    if (!SameFile(entry, current_track_)) {
      DoStop();
    } else {
      const bool continues = ended && Continues(current_track_, entry);
      SetCurrentTrack(entry);
      if (continues) g->SetStop(StopOf(entry));
      else g->SeekRange(BeginOf(entry), StopOf(entry), /*by_rule=*/false, /*after_previous=*/ended);
    }
  }
  DoPlay();
  Notify<PlayerState>();
}

void Player::DoPrevious() {
  if (list_) {
    if (auto entry = list_.load()->Previous(repeat_, random_)) SwitchTo(*entry, false);
  }
  Notify<EntryChanged>();
  CloseOther();
}

void Player::DoPlayCurrent() {
  std::optional<PlaylistEntry> entry;
  if (list_) entry = list_.load()->CopyAt(list_.load()->CurrentIndex());
  AudioGraph* g = current_;
  if (g && g->IsOpen() && entry && SameFile(*entry, current_track_)) {
    Notify<PlayerSwitching>();
    SetCurrentTrack(*entry);
    g->SeekRange(BeginOf(*entry), StopOf(*entry), /*by_rule=*/true, /*after_previous=*/false);
    g->SetVolume(CurrentVolume());
    g->Run();
    Notify<PlayerState>();
    Notify<EntryChanged>();
  } else {
    DoStop();
    DoPlay();
    Notify<EntryChanged>();
  }
}

}  // namespace lyravox
