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
#include <vector>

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

  // The run's source has ended (at its stop or at the end of the file): what
  // is left of the run is queued for output. Also true for a silent run.
  bool SourceEnded();
  // The run has handed on frames past its stop (the stop was moved back after
  // they were read): they are not the track's and must not be played out.
  bool Overran();

  // Seeking, 100-ns units.
  HRESULT GetCurrentPosition(int64_t* position);
  HRESULT GetPositions(int64_t* current, int64_t* stop);
  // kSOk when every bit asked for is offered, kSFalse when some are, else kEFail.
  HRESULT CheckCapabilities(uint32_t* capabilities);
  // Keeps the stop position.
  HRESULT SetPositions(int64_t current);
  // Sets the stop position too. With after_previous, a run whose source has
  // ended plays to its last frame and the new run follows on the next frame
  // (a run still mid-stream is cut as by any seek).
  HRESULT SetPositions(int64_t current, int64_t stop, bool after_previous);
  // The stop position (a CUE track's end), -1 for the end of the file: the
  // frames from there on are not played and the run ends there as at the end
  // of the file; what the source read past it is kept. A later stop given
  // after the run ended at the earlier one continues the run seamlessly from
  // the frame where it ended (no seek and no fade-in); an earlier one than
  // what was already played ends the run as soon as it can.
  void SetStop(int64_t stop);

  // -10000 (silence) to 0.
  HRESULT PutVolume(int32_t hundredths_db);

 private:
  HRESULT SetProperties(const AllocatorProperties& request, AllocatorProperties* actual) override;
  int64_t Duration();
  int64_t CurrentPositionLocked();
  HRESULT Reposition(int64_t current, bool set_stop, int64_t stop, bool after_previous);
  // Frames the run may hand on, counted from run_start_; -1 without a stop.
  int64_t StopLimitLocked() const;
  // resume: go on after the frames already handed on (the held ones first).
  void StartStreaming(bool resume = false);
  void StopStreaming();
  void StreamingThread(bool resume);
  // Hands sample_ on as far as the stop allows, keeping the rest in held_;
  // false when the renderer refused it (the run was stopped).
  bool Deliver();

  Clock& clock_;
  AudioOutput& output_;
  std::unique_ptr<SourceFilter> source_;
  std::unique_ptr<ScopeFilter> scope_;
  std::unique_ptr<AudioRenderer> renderer_;
  bool scope_connected_ = false;
  bool routed_ = false;
  int64_t rate_ = 0;   // frames per second of the routed stream
  int32_t block_ = 0;  // bytes per frame
  MediaSample sample_;

  std::mutex control_;  // one control operation at a time
  std::mutex state_;    // the fields below, briefly
  bool running_ = false;
  int64_t start_position_ = 0;
  bool source_positioned_ = true;
  int64_t stop_ = -1;
  int64_t run_start_ = 0;        // the source's position when the streaming run began
  int64_t delivered_ = 0;        // frames handed on since then
  bool source_ended_ = false;    // the run's end was told to the renderer
  bool ended_at_stop_ = false;   // ... because it reached the stop

  // Frames the source read past the stop, not yet handed on (the streaming
  // thread's, and the control operations' while that thread is not running).
  std::vector<uint8_t> held_;
  bool held_timed_ = false;
  int64_t held_time_start_ = 0, held_time_end_ = 0;

  std::atomic<bool> stop_streaming_{false};
  std::thread streaming_;
};

}  // namespace lyravox
