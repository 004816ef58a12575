#pragma once
// The sound output: one device stream fed by a small sequencer. Every media
// graph's renderer owns an OutputStream; each run of a graph (from Start to
// Stop) is a segment in one queue, played in order on one device thread. When a
// run has ended (its source reached the end) the next queued run continues on
// the very next frame, so tracks follow each other without a gap or overlap.
// A run started while the one before it is still mid-stream cuts that one off.
//
// Positions are what is heard: frames handed to the device minus what the
// device still holds.
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/audio_sink.h"
#include "platform/audio/pcm_format.h"
#include "platform/clock.h"

namespace lyravox {

class AudioOutput;
struct OutputSegment;

class OutputStream {
 public:
  ~OutputStream();
  OutputStream(const OutputStream&) = delete;
  OutputStream& operator=(const OutputStream&) = delete;

  // Begins a run of PCM in format whose first frame is at origin (100 ns);
  // ends the previous run of this stream first. With after_previous, a previous
  // run whose source has ended is not cut: it plays to its last frame and the
  // new run follows on the very next frame (a seek that keeps what was queued,
  // as two graphs hand over); a previous run still mid-stream is cut as always.
  // False for a format the output cannot take.
  bool Start(const PcmFormat& format, int64_t origin, bool after_previous = false);
  // Streaming thread: queues bytes (whole frames), waiting on the clock while
  // the run's buffer is full. False when the run was stopped or the device failed.
  bool Write(const uint8_t* data, size_t bytes);
  // The run's source has ended: its last frame follows what was written.
  void EndOfStream();
  // Takes back EndOfStream: the run goes on with more frames written after
  // the ones it has. False when that is too late (the run was stopped, or its
  // last frame already went to the device); the caller then starts a run
  // after_previous instead.
  bool Continue();
  // Ends the run. With let_finish, a run whose source already ended and that
  // another run follows still plays its buffered frames to the last one (the
  // gapless hand-off); otherwise what is not heard yet is dropped.
  void Stop(bool let_finish);
  // Wakes a streaming thread that waits in Write, making Write return false.
  void Interrupt();

  bool Running();
  // 100-ns position of the last frame heard: the origin plus heard frames.
  int64_t Position();
  // The run ended and its last frame was heard.
  bool Completed();
  // The device failed or could not be opened during the run.
  bool DeviceFailed();
  // Hundredths of a decibel, -10000 (silence) to 0.
  void SetVolume(int32_t hundredths_db);

 private:
  friend class AudioOutput;
  explicit OutputStream(AudioOutput* output) : output_(output) {}
  void StopLocked(bool let_finish);
  void EndSegmentLocked(const std::shared_ptr<OutputSegment>& seg, bool let_finish);

  AudioOutput* output_;
  std::shared_ptr<OutputSegment> run_;
  // Runs of this stream that ended and still play ahead of run_ (Start
  // after_previous); a stop that does not let runs finish ends them too.
  std::vector<std::shared_ptr<OutputSegment>> previous_;
  int32_t gain_q16_ = 65536;
};

class AudioOutput {
 public:
  AudioOutput(Clock& clock, std::unique_ptr<AudioSink> sink);
  ~AudioOutput();
  AudioOutput(const AudioOutput&) = delete;
  AudioOutput& operator=(const AudioOutput&) = delete;

  // The program's output: the real clock and the sink that LYRAVOX_AUDIO names.
  static AudioOutput& Default();

  std::unique_ptr<OutputStream> CreateStream();
  Clock& clock() { return clock_; }
  std::string SinkKind();
  // Stops the device thread and closes the device (the WAV sink finishes its file).
  void Shutdown();

  // Device wake-ups so far (for benchmarks).
  int64_t DeviceWakeups();

 private:
  friend class OutputStream;
  void DeviceThread();
  void FailAllLocked();
  int64_t HeardOfLocked(const OutputSegment& seg);
  void DropFromQueueLocked(const std::shared_ptr<OutputSegment>& seg);
  // Drops what the device holds: at once when the sink allows, else by the device thread.
  void FlushLocked();

  Clock& clock_;
  std::unique_ptr<AudioSink> sink_;
  std::mutex m_;
  ClockSignal device_signal_;
  std::deque<std::shared_ptr<OutputSegment>> queue_;
  std::shared_ptr<OutputSegment> last_writer_;
  bool quit_ = false;
  bool flush_requested_ = false;
  bool sink_open_ = false;
  PcmFormat device_format_;
  int64_t device_written_ = 0;
  int64_t device_epoch_ = 0;  // counts reopenings; frame counters restart with each
  int64_t wakeups_ = 0;
  int64_t silent_since_us_ = -1;  // the queue empty since, while a device stays open
  std::thread thread_;
};

// Hundredths of a decibel to a 16.16 amplitude factor: 10^(v/2000); -10000 is 0.
int32_t GainFromHundredthsDb(int32_t hundredths_db);

}  // namespace lyravox
