#pragma once
// Our media graph: a source filter, the in-place ScopeFilter and the audio
// renderer, with one streaming thread while the graph runs. The operations and
// results follow the graph interfaces the player relies on: Run, Stop (keeps
// the position, so Run resumes there, with a fresh fade-in), completion,
// positions and length in 100-ns units, seeking capabilities and absolute
// seeks, and the volume in hundredths of a decibel.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "engine/audio_renderer.h"
#include "engine/media_types.h"
#include "engine/scope_filter.h"
#include "engine/source_filter.h"
#include "platform/clock.h"

namespace lyravox {

class MediaGraph : private SampleAllocator {
 public:
  MediaGraph(Clock& clock, AudioOutput& output);
  // Stops streaming; a run whose source already ended and that another graph's
  // run follows still plays out its last frames.
  ~MediaGraph() override;
  MediaGraph(const MediaGraph&) = delete;
  MediaGraph& operator=(const MediaGraph&) = delete;

  // Building. The graph owns what is added.
  void AddScopeFilter(std::unique_ptr<ScopeFilter> scope) { scope_ = std::move(scope); }
  void AddRenderer() { renderer_ = std::make_unique<AudioRenderer>(output_); }
  void AddSource(std::unique_ptr<SourceFilter> source) { source_ = std::move(source); }
  ScopeFilter* scope() { return scope_.get(); }
  SourceFilter* source() { return source_.get(); }
  AudioRenderer* renderer() { return renderer_.get(); }

  // Connects the source through the scope filter to the renderer; when the
  // scope filter refuses the stream, straight to the renderer (no fades). The
  // scope filter stays in use only when connected. Fails when nothing connects.
  HRESULT Render();
  bool ScopeConnected() const { return scope_connected_; }
  bool Routed() const { return routed_; }

  // Control.
  HRESULT Run();
  HRESULT Stop();
  // kEAbort while running and not finished, kSOk when the run has finished,
  // kEWrongState when the graph does not run. Only a zero wait is offered.
  HRESULT WaitForCompletion(int32_t timeout_ms);
  bool DeviceFailed();

  // Seeking, 100-ns units.
  HRESULT GetCurrentPosition(int64_t* position);
  HRESULT GetPositions(int64_t* current, int64_t* stop);
  // kSOk when every bit asked for is offered, kSFalse when some are, else kEFail.
  HRESULT CheckCapabilities(uint32_t* capabilities);
  HRESULT SetPositions(int64_t current);

  // -10000 (silence) to 0.
  HRESULT PutVolume(int32_t hundredths_db);

 private:
  HRESULT SetProperties(const AllocatorProperties& request, AllocatorProperties* actual) override;
  int64_t Duration();
  int64_t CurrentPositionLocked();
  void StartStreaming();
  void StopStreaming();
  void StreamingThread();

  Clock& clock_;
  AudioOutput& output_;
  std::unique_ptr<SourceFilter> source_;
  std::unique_ptr<ScopeFilter> scope_;
  std::unique_ptr<AudioRenderer> renderer_;
  bool scope_connected_ = false;
  bool routed_ = false;
  MediaSample sample_;

  std::mutex control_;  // one control operation at a time
  std::mutex state_;    // the fields below, briefly
  bool running_ = false;
  int64_t start_position_ = 0;
  bool source_positioned_ = true;

  std::atomic<bool> stop_streaming_{false};
  std::thread streaming_;
};

}  // namespace lyravox
