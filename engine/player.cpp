#include "engine/player.h"

#include <pthread.h>

#include <algorithm>

#include "playlist/playlist.h"

namespace lyravox {
namespace {

constexpr int64_t kSwitchAhead = 1570000;  // 157 ms in 100-ns units
constexpr int32_t kPrepareAheadMs = 10000;

bool SameFile(const TrackItem& a, const TrackItem& b) { return a.path == b.path && a.package == b.package; }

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
  thread_ = std::thread([this] {
    ThreadMain();
    thread_done_ = true;
    clock_.RemoveParticipant();
  });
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
      SeekTo(seek);
      pending_seek_.compare_exchange_strong(seek, -1);
    }
    int32_t command = command_;
    if (command == kNone) {
      AudioGraph* g = current_;
      idle_ = !g || !g->IsOpen();
      if (sleep_ms > 0) {
        std::unique_lock lock(wake_lock_);
        if (command_ == kNone && pending_seek_ < 0 && running_) {
          clock_.WaitUntilUs(wake_, lock, clock_.NowUs() + int64_t{sleep_ms} * 1000);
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

void Player::Notify(uint32_t msg) {
  const WindowId window = notify_window_;
  if (window != kNoWindow) SendMessage(window, msg);
}

int32_t Player::Poll() {
  AudioGraph* g = current_;
  if (!g || !g->IsOpen()) return 10;
  if (g->DeviceFailed()) {
    // The sound device went away: stop; a later play opens it again.
    DoStop();
    return 10;
  }
  const int32_t begin = time_begin_;
  const bool cut = begin >= 0;
  const int64_t p = PositionTime();
  const int64_t length = LengthTime();
  const bool complete = g->IsComplete();
  if ((p > 0 && p + kSwitchAhead >= length) || complete) {
    // Without a prepared hand-off, the track plays to its last frame first.
    if (!complete && !(cut && p >= length) && PlaysOut()) {
      return static_cast<int32_t>(std::clamp<int64_t>((length - p + 9999) / 10000, 1, 50));
    }
    DoAdvance(false);
    return 0;
  }
  const int32_t l = Length();
  if (l > 0 && list_) {
    const int index = list_.load()->CurrentIndex();
    if (auto entry = list_.load()->CopyAt(index); entry && entry->time != l && SameTrack(*entry, current_track_)) {
      list_.load()->SetTime(*entry, l);
      list_.load()->InvalidateTotal();
      Notify(MSG_ENTRY_CHANGED);
    }
  }
  const int32_t left = l - Position() - 1;
  return left >= 0 && left <= 50 ? left : 50;
}

bool Player::PlaysOut() {
  if (prepared_) return false;  // the prepared graph (or the same file) continues at once
  if (!list_) return true;
  auto next = list_.load()->Next(repeat_, random_, false);
  if (!next) return true;  // the list ends: let the last track finish
  // The next cut of the same file continues in the running stream.
  return !(SameFile(*next, current_track_) && !SameTrack(*next, current_track_));
}

void Player::PrepareNext() {
  AudioGraph* g = current_;
  if (!gapless_ || !list_ || !g || !g->IsOpen() || repeat_ == 2) return;
  const int32_t position = Position();
  if (position == 0 || position + kPrepareAheadMs < Length()) return;
  auto next = list_.load()->Next(repeat_, random_, false);
  if (!next) return;
  if (next->unplayable) {
    prepared_ = nullptr;
    return;
  }
  if (prepared_) {
    if (SameTrack(next_track_, *next)) return;
    Other(g)->Close();
    prepared_ = nullptr;
    return;
  }
  next_track_ = *next;
  if (SameFile(*next, current_track_)) {
    prepared_ = g;
    return;
  }
  prepared_ = Other(g);
  const bool ok = prepared_->Open(next->path, next->package);
  if (ok == next->unplayable) {
    list_.load()->SetUnplayable(*next, !ok);
    Notify(MSG_ENTRY_CHANGED);
  }
  // Nothing is prepared when the file would not open: the advance then passes
  // over the dead entry instead of switching to a closed graph and stopping.
  if (!ok) prepared_ = nullptr;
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

void Player::OpenCurrentEntry(bool advance_on_failure) {
  if (!current_) current_ = &a_;
  AudioGraph* g = current_;
  if (g->IsOpen() || !list_) return;
  const int index = list_.load()->CurrentIndex();
  if (index < 0) return;
  auto entry = list_.load()->CopyAt(index);
  if (!entry) return;
  SetCurrentTrack(*entry);
  const bool ok = g->Open(entry->path, entry->package);
  if (ok && entry->time_begin > 0) g->Seek(int64_t{entry->time_begin} * 10000);
  if (ok == entry->unplayable) {
    list_.load()->SetUnplayable(*entry, !ok);
    Notify(MSG_ENTRY_CHANGED);
    if (!ok && advance_on_failure) DoAdvance(false);
  }
}

void Player::DoPlay() {
  OpenCurrentEntry(true);
  if (AudioGraph* g = current_; g && g->IsOpen()) {
    g->SetVolume(CurrentVolume());
    g->Run();
  }
  Notify(MSG_PLAYER_STATE);
}

void Player::DoPause() {
  if (AudioGraph* g = current_) g->Stop();
}

void Player::DoStop() {
  a_.Close();
  b_.Close();
  current_ = nullptr;
  prepared_ = nullptr;
  Notify(MSG_PLAYER_STATE);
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

void Player::DoAdvance(bool forced) {
  const int32_t p = Position();
  const int32_t l = Length();
  if (!forced && repeat_ == 2 && l > 0 && p >= l) {
    // The track finished: start it again.
    SeekTo(0);
    DoPlay();
  } else if (!list_) {
    DoStop();
  } else {
    for (;;) {
      auto entry = list_.load()->Next(repeat_, random_, forced);
      if (!entry) {
        DoStop();
        break;
      }
      if (!prepared_) {
        AudioGraph* g = current_;
        if (!entry->unplayable || (forced && !(g && g->IsOpen()))) {
          SwitchTo(*entry);
          break;
        }
        // An entry known to be dead: try it again after a pause.
        clock_.SleepMs(100);
        AudioGraph* target = !a_.IsOpen() ? &a_ : &b_;
        target->Close();
        current_ = target;
        SetCurrentTrack(*entry);
        list_.load()->SetCurrentTo(*entry);
        OpenCurrentEntry(false);
        if (!target->IsOpen()) continue;  // still dead: the list answers from this entry
        SwitchTo(*entry);
        break;
      }
      if (!SameTrack(next_track_, *entry)) {
        SwitchTo(*entry);
        break;
      }
      // The user asked for the next track: the old one ends now rather than
      // playing out what it has buffered ahead of the new one.
      if (forced && prepared_ != current_ && current_) current_.load()->Stop();
      prepared_->Seek(int64_t{std::max(entry->time_begin, 0)} * 10000);
      current_ = prepared_;
      SetCurrentTrack(next_track_);
      Notify(MSG_PLAYER_SWITCHING);
      list_.load()->SetCurrentTo(*entry);
      DoPlay();
      Notify(MSG_PLAYER_STATE);
      break;
    }
  }
  Notify(MSG_ENTRY_CHANGED);
  const int32_t left = l - p;
  clock_.SleepMs(left >= 0 && left <= 350 ? left + 1 : 350);
  CloseOther();
}

void Player::SwitchTo(const PlaylistEntry& entry) {
  Notify(MSG_PLAYER_SWITCHING);
  list_.load()->SetCurrentTo(entry);
  if (current_) {
    if (!SameFile(entry, current_track_)) {
      DoStop();
    } else {
      SetCurrentTrack(entry);
      SeekTo(0);
    }
  }
  DoPlay();
  Notify(MSG_PLAYER_STATE);
}

void Player::DoPrevious() {
  if (list_) {
    if (auto entry = list_.load()->Previous(repeat_, random_)) SwitchTo(*entry);
  }
  Notify(MSG_ENTRY_CHANGED);
  CloseOther();
}

void Player::DoPlayCurrent() {
  std::optional<PlaylistEntry> entry;
  if (list_) entry = list_.load()->CopyAt(list_.load()->CurrentIndex());
  AudioGraph* g = current_;
  if (g && g->IsOpen() && entry && SameFile(*entry, current_track_)) {
    Notify(MSG_PLAYER_SWITCHING);
    SetCurrentTrack(*entry);
    g->Seek(int64_t{std::max(entry->time_begin, 0)} * 10000);
    g->SetVolume(CurrentVolume());
    g->Run();
    Notify(MSG_PLAYER_STATE);
    Notify(MSG_ENTRY_CHANGED);
  } else {
    DoStop();
    DoPlay();
    Notify(MSG_ENTRY_CHANGED);
  }
}

}  // namespace lyravox
