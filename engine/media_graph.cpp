#include "engine/media_graph.h"

#include <pthread.h>

#include <algorithm>

namespace lyravox {

MediaGraph::MediaGraph(Clock& clock, AudioOutput& output) : clock_(clock), output_(output) {}

MediaGraph::~MediaGraph() {
  std::lock_guard control(control_);
  StopStreaming();
  if (renderer_) renderer_->Stop(/*let_finish=*/true);
}

HRESULT MediaGraph::SetProperties(const AllocatorProperties& request, AllocatorProperties* actual) {
  constexpr int32_t kMaxBuffer = 1 << 20;
  *actual = request;
  actual->buffers = 1;
  actual->buffer_size = std::clamp(request.buffer_size, 1, kMaxBuffer);
  sample_ = MediaSample(actual->buffer_size);
  return kSOk;
}

HRESULT MediaGraph::Render() {
  if (!source_ || !renderer_) return kEFail;
  MediaType type;
  if (Failed(source_->GetMediaType(0, &type)) || Failed(source_->CheckMediaType(type))) return kEFail;
  scope_connected_ = false;
  if (scope_ && Succeeded(scope_->CheckInputType(type)) && Succeeded(renderer_->CheckMediaType(type))) {
    scope_->SetMediaType(type);
    scope_connected_ = true;
  }
  if (Failed(renderer_->SetMediaType(type))) return kEFail;
  AllocatorProperties request;
  if (Failed(source_->DecideBufferSize(this, &request))) return kEFail;
  rate_ = type.format.samples_per_sec;
  block_ = type.format.block_align;
  routed_ = true;
  return kSOk;
}

int64_t MediaGraph::Duration() { return source_ ? std::max<int64_t>(0, source_->Duration()) : 0; }

HRESULT MediaGraph::Run() {
  std::lock_guard control(control_);
  {
    std::lock_guard state(state_);
    if (running_) return kSOk;
  }
  if (routed_) {
    if (!source_positioned_) {
      // The source read ahead of what was heard before the stop: go back. A
      // source that could only start again from the beginning is there now.
      if (source_->ChangeStart(start_position_) == kSFalse) {
        std::lock_guard state(state_);
        start_position_ = 0;
      }
      source_positioned_ = true;
    }
    renderer_->Start(start_position_);
    StartStreaming();
  }
  std::lock_guard state(state_);
  running_ = true;
  return kSOk;
}

HRESULT MediaGraph::Stop() {
  std::lock_guard control(control_);
  {
    std::lock_guard state(state_);
    if (!running_) return kSOk;
    start_position_ = CurrentPositionLocked();
    running_ = false;
    source_positioned_ = false;
  }
  StopStreaming();
  if (renderer_) renderer_->Stop(/*let_finish=*/false);
  return kSOk;
}

HRESULT MediaGraph::WaitForCompletion(int32_t) {
  std::lock_guard state(state_);
  if (!running_) return kEWrongState;
  if (!routed_ || renderer_->Completed()) return kSOk;
  return kEAbort;
}

bool MediaGraph::DeviceFailed() {
  std::lock_guard state(state_);
  return running_ && routed_ && renderer_->DeviceFailed();
}

bool MediaGraph::SourceEnded() {
  std::lock_guard state(state_);
  return running_ && (!routed_ || source_ended_);
}

bool MediaGraph::Overran() {
  std::lock_guard state(state_);
  const int64_t limit = StopLimitLocked();
  return running_ && routed_ && limit >= 0 && delivered_ > limit;
}

int64_t MediaGraph::CurrentPositionLocked() {
  if (!running_ || !routed_) return start_position_;
  const int64_t duration = Duration();
  // A run that stops early ends at its stop position.
  const int64_t end = stop_ >= 0 && (duration <= 0 || stop_ < duration) ? stop_ : duration;
  if (renderer_->Completed() && !renderer_->DeviceFailed() && end > 0) return end;
  const int64_t position = std::max<int64_t>(0, renderer_->Position());
  return end > 0 ? std::min(position, end) : position;
}

int64_t MediaGraph::StopLimitLocked() const {
  if (stop_ < 0 || rate_ <= 0) return -1;
  // Frame numbers as the sources count them when they seek.
  return std::max<int64_t>(0, rate_ * stop_ / 10000000 - rate_ * run_start_ / 10000000);
}

HRESULT MediaGraph::GetCurrentPosition(int64_t* position) {
  if (!position) return kEInvalidArg;
  std::lock_guard state(state_);
  *position = CurrentPositionLocked();
  return kSOk;
}

HRESULT MediaGraph::GetPositions(int64_t* current, int64_t* stop) {
  if (current) GetCurrentPosition(current);
  if (stop) *stop = Duration();
  return kSOk;
}

HRESULT MediaGraph::CheckCapabilities(uint32_t* capabilities) {
  if (!capabilities) return kEInvalidArg;
  const uint32_t asked = *capabilities;
  const uint32_t offered = source_ ? source_->SeekingCapabilities() : 0;
  *capabilities = asked & offered;
  if (*capabilities == asked) return kSOk;
  return *capabilities ? kSFalse : kEFail;
}

HRESULT MediaGraph::SetPositions(int64_t current) { return Reposition(current, false, -1, false); }

HRESULT MediaGraph::SetPositions(int64_t current, int64_t stop, bool after_previous) {
  return Reposition(current, true, stop, after_previous);
}

HRESULT MediaGraph::Reposition(int64_t current, bool set_stop, int64_t stop, bool after_previous) {
  if (!source_) return kENotImpl;
  std::lock_guard control(control_);
  bool running;
  int64_t before;
  {
    std::lock_guard state(state_);
    running = running_ && routed_;
    before = CurrentPositionLocked();
  }
  if (running) {
    StopStreaming();
    // The renderer's next run decides: an ended run is kept ahead of it
    // (after_previous), anything else is cut.
    if (!after_previous) renderer_->Stop(/*let_finish=*/false);
  }
  // kSFalse: the source could not go there and started again from the
  // beginning (an MPEG decoder replaced by a fresh one), so that is where we are.
  HRESULT hr = source_->ChangeStart(current);
  if (hr == kSFalse) {
    current = 0;
  } else if (Failed(hr)) {
    // A refused seek leaves the position.
    current = source_->ChangeStart(before) == kSFalse ? 0 : before;
  }
  {
    std::lock_guard state(state_);
    start_position_ = current;
    source_positioned_ = true;
    if (set_stop) stop_ = stop;
  }
  if (running) {
    renderer_->Start(current, after_previous);
    StartStreaming();
  }
  return hr;
}

void MediaGraph::SetStop(int64_t stop) {
  std::lock_guard control(control_);
  bool resume;
  {
    std::lock_guard state(state_);
    stop_ = stop;
    const int64_t limit = StopLimitLocked();
    resume = running_ && routed_ && ended_at_stop_ && (limit < 0 || limit > delivered_);
  }
  if (!resume) return;
  // The run ended at the old stop: wait for its streaming thread to finish
  // telling so, then take the end back and go on from the held frames. When
  // the device already has the run's last frame, a new run follows it.
  if (streaming_.joinable()) streaming_.join();
  if (!renderer_->Continue()) {
    int64_t origin;
    {
      std::lock_guard state(state_);
      origin = run_start_ + (rate_ > 0 ? delivered_ * 10000000 / rate_ : 0);
    }
    renderer_->Start(origin, /*after_previous=*/true);
  }
  StartStreaming(/*resume=*/true);
}

HRESULT MediaGraph::PutVolume(int32_t hundredths_db) {
  if (!renderer_) return kENoInterface;
  return renderer_->PutVolume(std::clamp(hundredths_db, -10000, 0));
}

void MediaGraph::StartStreaming(bool resume) {
  {
    std::lock_guard state(state_);
    if (!resume) {
      run_start_ = start_position_;
      delivered_ = 0;
      held_.clear();
    }
    source_ended_ = false;
    ended_at_stop_ = false;
  }
  stop_streaming_ = false;
  clock_.AddParticipant();
  streaming_ = std::thread([this, resume] {
    StreamingThread(resume);
    clock_.RemoveParticipant();
  });
}

void MediaGraph::StopStreaming() {
  if (!streaming_.joinable()) return;
  stop_streaming_ = true;
  renderer_->Interrupt();
  streaming_.join();
}

bool MediaGraph::Deliver() {
  if (block_ > 0) {
    const int64_t frames = sample_.ActualDataLength() / block_;
    int64_t keep = frames;
    {
      std::lock_guard state(state_);
      const int64_t limit = StopLimitLocked();
      if (limit >= 0 && delivered_ + frames > limit) keep = std::max<int64_t>(0, limit - delivered_);
      delivered_ += keep;
    }
    if (keep < frames) {
      // The stop lies in this buffer: the rest waits for a later stop.
      const uint8_t* rest = sample_.Pointer() + keep * block_;
      held_.assign(rest, rest + (frames - keep) * block_);
      int64_t t0 = 0, t1 = 0;
      held_timed_ = Succeeded(sample_.GetMediaTime(&t0, &t1));
      held_time_start_ = t0 + keep;
      held_time_end_ = t1;
      if (held_timed_) sample_.SetMediaTime(t0, t0 + keep);
      sample_.SetActualDataLength(static_cast<int32_t>(keep * block_));
      if (keep == 0) return true;
    }
  }
  if (scope_connected_) scope_->Transform(&sample_);
  return renderer_->Receive(sample_);
}

void MediaGraph::StreamingThread(bool resume) {
  pthread_setname_np(pthread_self(), "lv-stream");
  if (!resume) source_->OnThreadStartPlay();
  int empty_in_a_row = 0;
  while (!stop_streaming_) {
    {
      // The run ends at its stop. Decided here, before anything that could
      // wait, so that SetStop either moves the stop first or finds the run
      // ended and waits only for the end to be told.
      std::lock_guard state(state_);
      const int64_t limit = StopLimitLocked();
      if (limit >= 0 && delivered_ >= limit) {
        ended_at_stop_ = true;
        break;
      }
    }
    sample_.Reset();
    if (!held_.empty()) {
      // What was read past an earlier stop goes on: no discontinuity.
      std::copy(held_.begin(), held_.end(), sample_.Pointer());
      sample_.SetActualDataLength(static_cast<int32_t>(held_.size()));
      sample_.SetSyncPoint(true);
      if (held_timed_) sample_.SetMediaTime(held_time_start_, held_time_end_);
      held_.clear();
    } else {
      if (source_->FillBuffer(&sample_) != kSOk) break;
      if (sample_.ActualDataLength() <= 0) {
        if (++empty_in_a_row > 1000) break;  // a source that never delivers has ended
        continue;
      }
      empty_in_a_row = 0;
    }
    if (!Deliver()) return;
  }
  if (stop_streaming_) return;
  renderer_->EndOfStream();
  std::lock_guard state(state_);
  source_ended_ = true;
}

}  // namespace lyravox
