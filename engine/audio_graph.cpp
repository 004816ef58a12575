/*
 * Wraps one MediaGraph per opened track: Open routes the file, builds the graph and records its
 * length and route. Every other call takes the mutex and forwards to the graph, so other threads
 * can ask for state and position while the player drives it. Close releases the graph outside the
 * lock and deletes any temporary file the routing left. The file also turns volume indexes into
 * hundredths of a decibel and lends Open to the playlist's duration scan.
 */
#include "engine/audio_graph.h"

#include <algorithm>
#include <cmath>

#include "engine/source_route.h"
#include "playlist/duration_scan.h"

namespace lyravox {
namespace {

constexpr int64_t kFiveSeconds = 50000000;

}  // namespace

const std::array<int32_t, 101>& VolumeTable() {
  static const std::array<int32_t, 101> table = [] {
    std::array<int32_t, 101> t{};
    // Index 0 gives -10000, index 9 gives 5000 − 10000 = −5000, and index 98 gives floor(9978.1) −
    // 10000 = −22.
    for (int i = 0; i <= 98; ++i) t[i] = static_cast<int32_t>(std::floor(5000.0 * std::log10(i + 1.0))) - 10000;
    t[99] = -12;
    t[100] = 0;
    return t;
  }();
  return table;
}

int32_t VolumeFor(int index, bool mute) {
  if (mute) return -10000;
  // Out-of-range indexes clamp, so −5 plays as silence and 150 as full volume.
  return VolumeTable()[static_cast<size_t>(std::clamp(index, 0, 100))];
}

bool AudioGraph::Open(const std::u16string& path, const std::u16string& package) {
  // Releases any previous graph and temporary file before the new open.
  Close();
  RoutedSource routed = OpenRoutedSource(path, package, &info_);
  // Kept even when routing fails, so that the Close below deletes it.
  temporary_path_ = routed.temporary_path;
  if (!routed.source) {
    Close();
    return false;
  }
  auto graph = std::make_unique<MediaGraph>(clock_, output_);
  graph->AddScopeFilter(std::make_unique<ScopeFilter>(&info_));
  // MIDI is rendered to PCM here, so it takes the same renderer as everything else.
  graph->AddRenderer();
  graph->AddSource(std::move(routed.source));
  graph->Render();  // a stream that cannot be routed opens, runs silent and ends at once

  int64_t stop = 0;
  // The stop position right after rendering serves as the track's length.
  graph->GetPositions(nullptr, &stop);
  if (graph->scope()) graph->scope()->SetStopTime(stop);
  // The graph is built outside the lock and only published under it, so readers are not held up
  // while it is built.
  std::lock_guard lock(lock_);
  graph_ = std::move(graph);
  length_ = stop;
  route_ = routed.route;
  return true;
}

void AudioGraph::Close() {
  std::unique_ptr<MediaGraph> graph;
  {
    std::lock_guard lock(lock_);
    info_.Reset();
    // Moved out under the lock and destroyed after it is released, so other threads are not held
    // up while the graph is torn down.
    graph = std::move(graph_);
    length_ = 0;
    route_ = "";
  }
  if (graph) {
    // A graph that stops here lets a finished run play out ahead of the next
    // graph's run (the gapless hand-off); otherwise its sound ends now.
    graph.reset();
  }
  // Deleted only after the graph that reads it is gone.
  DeleteTemporaryFile(temporary_path_);
  temporary_path_.clear();
}

void AudioGraph::Run() {
  std::lock_guard lock(lock_);
  if (graph_) graph_->Run();
}

void AudioGraph::Stop() {
  std::lock_guard lock(lock_);
  if (graph_) graph_->Stop();
}

bool AudioGraph::IsOpen() {
  std::lock_guard lock(lock_);
  return graph_ != nullptr;
}

bool AudioGraph::IsRunning() {
  std::lock_guard lock(lock_);
  // A zero-timeout wait tells the state apart: abort while running, success once complete,
  // wrong-state while paused.
  return graph_ && graph_->WaitForCompletion(0) == kEAbort;
}

bool AudioGraph::IsComplete() {
  std::lock_guard lock(lock_);
  return graph_ && graph_->WaitForCompletion(0) == kSOk;
}

bool AudioGraph::IsPaused() {
  std::lock_guard lock(lock_);
  return graph_ && graph_->WaitForCompletion(0) == kEWrongState;
}

bool AudioGraph::SourceEnded() {
  std::lock_guard lock(lock_);
  return graph_ && graph_->SourceEnded();
}

bool AudioGraph::Overran() {
  std::lock_guard lock(lock_);
  return graph_ && graph_->Overran();
}

bool AudioGraph::DeviceFailed() {
  std::lock_guard lock(lock_);
  return graph_ && graph_->DeviceFailed();
}

bool AudioGraph::CloseEnoughLocked(int64_t time) {
  // Tracks of five seconds or less always seek.
  if (length_ <= kFiveSeconds) return false;
  int64_t current = 0;
  graph_->GetCurrentPosition(&current);
  // Close enough already: a seek would only restart the fade-in.
  return current < time + 10000000 && time < current + 5000000;
}

bool AudioGraph::Seek(int64_t time) {
  std::lock_guard lock(lock_);
  if (!graph_) return false;
  if (CloseEnoughLocked(time)) return true;
  uint32_t caps = kFullSeeking;
  if (graph_->CheckCapabilities(&caps) != kSOk) return false;
  return Succeeded(graph_->SetPositions(time));
}

bool AudioGraph::SeekRange(int64_t time, int64_t stop, bool by_rule, bool after_previous) {
  std::lock_guard lock(lock_);
  if (!graph_) return false;
  if (by_rule && CloseEnoughLocked(time)) {
    graph_->SetStop(stop);
    return true;
  }
  uint32_t caps = kFullSeeking;
  if (graph_->CheckCapabilities(&caps) != kSOk) {
    // A graph that cannot seek still takes the new stop, so the cut ends in the right place.
    graph_->SetStop(stop);
    return false;
  }
  return Succeeded(graph_->SetPositions(time, stop, after_previous));
}

void AudioGraph::SetStop(int64_t stop) {
  std::lock_guard lock(lock_);
  if (graph_) graph_->SetStop(stop);
}

int64_t AudioGraph::Position() {
  std::lock_guard lock(lock_);
  int64_t position = 0;
  // A failed position query reads as 0, the same as a closed graph.
  if (!graph_ || Failed(graph_->GetCurrentPosition(&position))) return 0;
  return position;
}

int64_t AudioGraph::Length() {
  std::lock_guard lock(lock_);
  return length_;
}

void AudioGraph::SetVolume(int32_t value) {
  // Clamped before the lock, so the renderer never gets a value it would refuse.
  value = std::clamp(value, -10000, 0);
  std::lock_guard lock(lock_);
  if (graph_) graph_->PutVolume(value);
}

int32_t MeasureTrackDuration(const std::u16string& path, const std::u16string& package) {
  const QuietExtraction quiet;  // nobody waits for this one to unpack
  AudioGraph graph(RealClock(), AudioOutput::Default());
  if (!graph.Open(path, package)) return -1;
  // Length is in 100 ns, so /10000 gives ms: 1,800,000,000 (three minutes) becomes 180000.
  return static_cast<int32_t>(graph.Length() / 10000);
}

void RegisterDurationMeasurer() {
  // The scan passes each item's path and package; −1 reports a file that cannot be opened.
  SetDurationMeasurer([](const TrackItem& item) { return MeasureTrackDuration(item.path, item.package); });
}

}  // namespace lyravox
