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

int64_t MediaGraph::CurrentPositionLocked() {
  if (!running_ || !routed_) return start_position_;
  const int64_t duration = Duration();
  if (renderer_->Completed() && !renderer_->DeviceFailed() && duration > 0) return duration;
  const int64_t position = std::max<int64_t>(0, renderer_->Position());
  return duration > 0 ? std::min(position, duration) : position;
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

HRESULT MediaGraph::SetPositions(int64_t current) {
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
    renderer_->Stop(/*let_finish=*/false);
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
  }
  if (running) {
    renderer_->Start(current);
    StartStreaming();
  }
  return hr;
}

HRESULT MediaGraph::PutVolume(int32_t hundredths_db) {
  if (!renderer_) return kENoInterface;
  return renderer_->PutVolume(std::clamp(hundredths_db, -10000, 0));
}

void MediaGraph::StartStreaming() {
  stop_streaming_ = false;
  clock_.AddParticipant();
  streaming_ = std::thread([this] {
    StreamingThread();
    clock_.RemoveParticipant();
  });
}

void MediaGraph::StopStreaming() {
  if (!streaming_.joinable()) return;
  stop_streaming_ = true;
  renderer_->Interrupt();
  streaming_.join();
}

void MediaGraph::StreamingThread() {
  pthread_setname_np(pthread_self(), "lv-stream");
  source_->OnThreadStartPlay();
  int empty_in_a_row = 0;
  while (!stop_streaming_) {
    sample_.Reset();
    if (source_->FillBuffer(&sample_) != kSOk) break;
    if (sample_.ActualDataLength() <= 0) {
      if (++empty_in_a_row > 1000) break;  // a source that never delivers has ended
      continue;
    }
    empty_in_a_row = 0;
    if (scope_connected_) scope_->Transform(&sample_);
    if (!renderer_->Receive(sample_)) return;
  }
  if (!stop_streaming_) renderer_->EndOfStream();
}

}  // namespace lyravox
