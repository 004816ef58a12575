#pragma once
// One media graph as the player sees it: open a file (the program's own
// decoder or the platform route), run, stop, seek, volume, position. The
// player owns two for gapless playback.
#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "engine/media_graph.h"
#include "engine/source_route.h"
#include "engine/stream_info.h"
#include "platform/messages.h"

namespace lyravox {

// Volume index 0..100 to hundredths of a decibel: floor(5000 log10(i + 1)) -
// 10000 up to 98, -12 at 99, 0 at 100.
const std::array<int32_t, 101>& VolumeTable();
int32_t VolumeFor(int index, bool mute);  // clamps the index; mute is -10000

class AudioGraph {
 public:
  AudioGraph(Clock& clock, AudioOutput& output) : clock_(clock), output_(output) {}
  ~AudioGraph() { Close(); }
  AudioGraph(const AudioGraph&) = delete;
  AudioGraph& operator=(const AudioGraph&) = delete;

  // Builds the graph for path (or the member path of the archive package).
  bool Open(const std::u16string& path, const std::u16string& package);
  // Safe on a closed graph.
  void Close();
  void Run();
  void Stop();
  bool IsOpen();
  // Runs and has not finished.
  bool IsRunning();
  // Runs and has finished (the last frame was heard).
  bool IsComplete();
  // Open and not running: paused (or built and not run yet).
  bool IsPaused();
  // Runs and its source has ended (at the stop or the end of the file): the
  // rest of the run is queued for output, so a run started after it follows
  // its last frame.
  bool SourceEnded();
  // Runs with frames queued past its stop (MediaGraph::Overran).
  bool Overran();
  // The sound device failed while this graph ran.
  bool DeviceFailed();

  // 100-ns time from the start of the file, by the seek rule.
  bool Seek(int64_t time);
  // Plays from time to stop (100 ns from the start of the file; stop -1: to
  // the end), for a track switch. With by_rule, a position close enough to
  // time by the seek rule is kept and only the stop changes; else the graph
  // goes exactly there. With after_previous, a run whose source has ended
  // plays to its last frame first (MediaGraph::SetPositions).
  bool SeekRange(int64_t time, int64_t stop, bool by_rule, bool after_previous);
  // Where the sound stops (a cut's end); -1: the end of the file. A later
  // stop continues a run that ended at the earlier one without a seek.
  void SetStop(int64_t stop);
  int64_t Position();
  int64_t Length();
  // Clamped to -10000..0.
  void SetVolume(int32_t value);

  StreamInfo& CurrentStreamInfo() { return info_; }
  bool AudioOnly() const { return true; }
  const std::u16string& TemporaryPath() const { return temporary_path_; }
  // Which route the open took: "own" or "platform" (empty when closed).
  const char* Route() const { return route_; }
  // The scope filter in use, or null (tests look at its counters).
  ScopeFilter* scope() { return graph_ && graph_->ScopeConnected() ? graph_->scope() : nullptr; }

 private:
  bool CloseEnoughLocked(int64_t time);

  Clock& clock_;
  AudioOutput& output_;
  std::mutex lock_;  // guards graph_ against readers on other threads
  std::unique_ptr<MediaGraph> graph_;
  std::u16string temporary_path_;
  StreamInfo info_;
  int64_t length_ = 0;
  const char* route_ = "";
};

// Opens path/package as a graph would, without playing, and answers the
// length in ms; -1 when it cannot be opened. The duration scan measures with it.
int32_t MeasureTrackDuration(const std::u16string& path, const std::u16string& package);
// Registers MeasureTrackDuration with the playlist's duration scan.
void RegisterDurationMeasurer();

}  // namespace lyravox
