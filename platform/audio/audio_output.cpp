#include "platform/audio/audio_output.h"

#include <pthread.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/audio/sample_converter.h"

namespace lyravox {

namespace {

constexpr int64_t kCloseWhenSilentUs = 5'000'000;

}  // namespace

// One run of one stream. Guarded by the output's mutex, except the converter
// and the scratch data, which only the device thread touches.
struct OutputSegment {
  PcmFormat format;
  int64_t origin = 0;
  int32_t gain_q16 = 65536;

  std::vector<uint8_t> ring;  // buffered PCM in the run's format
  size_t ring_read = 0;
  size_t ring_size = 0;
  ClockSignal space_signal;

  bool eos = false;
  bool stopped = false;
  bool interrupted = false;  // the streaming thread is asked to leave Write
  bool failed = false;
  bool finishing = false;     // the device thread is writing the run's last frames
  bool done_writing = false;  // every frame went to the device

  int64_t epoch = -1;         // device epoch the frames were written in
  int64_t device_start = -1;  // device frame counter at the first frame
  int64_t device_frames = 0;  // device frames written
  int32_t device_rate = 0;

  std::unique_ptr<SampleConverter> converter;
  bool converter_checked = false;
};

namespace {

PcmFormat DeviceFormatFor(const PcmFormat& f) { return {f.rate, f.channels, f.bits <= 16 ? 16 : 32}; }

// Widens 8- and 24-bit samples to the device width when only the width differs.
void Widen(const PcmFormat& in, const uint8_t* src, int64_t frames, std::vector<uint8_t>* out) {
  const int64_t samples = frames * in.channels;
  if (in.bits == 8) {
    out->resize(static_cast<size_t>(samples * 2));
    auto* d = reinterpret_cast<int16_t*>(out->data());
    for (int64_t i = 0; i < samples; ++i) d[i] = static_cast<int16_t>((src[i] - 128) << 8);
  } else {
    out->resize(static_cast<size_t>(samples * 4));
    uint8_t* d = out->data();
    for (int64_t i = 0; i < samples; ++i, src += 3, d += 4) {
      d[0] = 0;
      d[1] = src[0];
      d[2] = src[1];
      d[3] = src[2];
    }
  }
}

void ApplyGain(std::vector<uint8_t>& data, int bits, int32_t gain_q16) {
  if (gain_q16 == 65536) return;
  if (bits == 16) {
    auto* s = reinterpret_cast<int16_t*>(data.data());
    const size_t n = data.size() / 2;
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<int16_t>((int32_t{s[i]} * gain_q16) >> 16);
  } else {
    auto* s = reinterpret_cast<int32_t*>(data.data());
    const size_t n = data.size() / 4;
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<int32_t>((int64_t{s[i]} * gain_q16) >> 16);
  }
}

}  // namespace

int32_t GainFromHundredthsDb(int32_t v) {
  if (v >= 0) return 65536;
  if (v <= -10000) return 0;
  return static_cast<int32_t>(std::lround(std::pow(10.0, v / 2000.0) * 65536.0));
}

// ---------------------------------------------------------------------------
// OutputStream

OutputStream::~OutputStream() {
  std::lock_guard lock(output_->m_);
  StopLocked(true);
}

bool OutputStream::Start(const PcmFormat& format, int64_t origin, bool after_previous) {
  if (!format.IsValid()) return false;
  std::lock_guard lock(output_->m_);
  if (after_previous && run_ && run_->eos && !run_->stopped && !run_->failed) {
    // It plays out ahead of the new run; a stop ends it with the new one.
    std::erase_if(previous_, [](const auto& p) { return p->stopped || p->done_writing; });
    previous_.push_back(std::move(run_));
  } else {
    StopLocked(false);
  }
  auto seg = std::make_shared<OutputSegment>();
  seg->format = format;
  seg->origin = origin;
  seg->gain_q16 = gain_q16_;
  const size_t block = static_cast<size_t>(format.BlockAlign());
  const size_t bytes = std::max<size_t>(static_cast<size_t>(format.rate) * block, 2 * 65536);
  seg->ring.resize(bytes / block * block);
  // A run that starts while another is still mid-stream replaces it: only a
  // run whose source has ended is followed gaplessly.
  for (auto& other : output_->queue_) {
    if (!other->eos && !other->stopped) {
      other->stopped = true;
      output_->clock_.Notify(other->space_signal);
      if (output_->last_writer_ == other) output_->FlushLocked();
    }
  }
  std::erase_if(output_->queue_, [](const auto& s) { return s->stopped; });
  output_->queue_.push_back(seg);
  run_ = seg;
  output_->clock_.Notify(output_->device_signal_);
  return true;
}

bool OutputStream::Write(const uint8_t* data, size_t bytes) {
  AudioOutput& out = *output_;
  std::unique_lock lock(out.m_);
  std::shared_ptr<OutputSegment> seg = run_;
  if (!seg) return false;
  while (bytes > 0) {
    if (seg->stopped || seg->failed || seg->interrupted) return false;
    const size_t capacity = seg->ring.size();
    const size_t space = capacity - seg->ring_size;
    if (space == 0) {
      out.clock_.WaitUntilUs(seg->space_signal, lock, Clock::kForever);
      continue;
    }
    const size_t n = std::min(space, bytes);
    const size_t write_at = (seg->ring_read + seg->ring_size) % capacity;
    const size_t first = std::min(n, capacity - write_at);
    std::memcpy(seg->ring.data() + write_at, data, first);
    std::memcpy(seg->ring.data(), data + first, n - first);
    seg->ring_size += n;
    data += n;
    bytes -= n;
    out.clock_.Notify(out.device_signal_);
  }
  return true;
}

void OutputStream::EndOfStream() {
  std::lock_guard lock(output_->m_);
  if (!run_) return;
  run_->eos = true;
  output_->clock_.Notify(output_->device_signal_);
}

bool OutputStream::Continue() {
  std::lock_guard lock(output_->m_);
  const std::shared_ptr<OutputSegment>& seg = run_;
  if (!seg || !seg->eos || seg->stopped || seg->failed || seg->finishing || seg->done_writing) return false;
  seg->eos = false;
  return true;
}

void OutputStream::Stop(bool let_finish) {
  std::lock_guard lock(output_->m_);
  StopLocked(let_finish);
}

void OutputStream::StopLocked(bool let_finish) {
  // The run that plays ahead of the current one goes first: it is followed
  // (by the current run) whenever the current one is kept.
  std::vector<std::shared_ptr<OutputSegment>> previous = std::move(previous_);
  previous_.clear();
  if (!let_finish) {
    for (const auto& p : previous) EndSegmentLocked(p, false);
  }
  if (std::shared_ptr<OutputSegment> seg = std::move(run_)) EndSegmentLocked(seg, let_finish);
}

void OutputStream::EndSegmentLocked(const std::shared_ptr<OutputSegment>& seg, bool let_finish) {
  AudioOutput& out = *output_;
  if (seg->stopped) return;
  const bool followed = std::any_of(out.queue_.begin(), out.queue_.end(), [&](const auto& s) {
    return s != seg && !s->stopped;
  });
  if (let_finish && seg->eos && followed) return;  // plays out ahead of its successor
  seg->stopped = true;
  out.clock_.Notify(seg->space_signal);
  // A run heard to its end leaves nothing to drop (and a device whose latency
  // was estimated short keeps its last frames).
  const bool heard_all = seg->done_writing && out.HeardOfLocked(*seg) >= seg->device_frames;
  if (out.last_writer_ == seg && !heard_all) out.FlushLocked();
  out.DropFromQueueLocked(seg);
  out.clock_.Notify(out.device_signal_);
}

void OutputStream::Interrupt() {
  std::lock_guard lock(output_->m_);
  if (!run_) return;
  run_->interrupted = true;
  output_->clock_.Notify(run_->space_signal);
}

bool OutputStream::Running() {
  std::lock_guard lock(output_->m_);
  return run_ != nullptr;
}

int64_t OutputStream::Position() {
  std::lock_guard lock(output_->m_);
  if (!run_) return 0;
  const OutputSegment& seg = *run_;
  if (seg.device_rate <= 0) return seg.origin;
  return seg.origin + output_->HeardOfLocked(seg) * 10000000 / seg.device_rate;
}

bool OutputStream::Completed() {
  std::lock_guard lock(output_->m_);
  if (!run_) return false;
  return run_->failed || (run_->done_writing && output_->HeardOfLocked(*run_) >= run_->device_frames);
}

bool OutputStream::DeviceFailed() {
  std::lock_guard lock(output_->m_);
  return run_ && run_->failed;
}

void OutputStream::SetVolume(int32_t hundredths_db) {
  std::lock_guard lock(output_->m_);
  gain_q16_ = GainFromHundredthsDb(hundredths_db);
  if (run_) run_->gain_q16 = gain_q16_;
  for (const auto& p : previous_) p->gain_q16 = gain_q16_;
  // A device that applies volume itself changes what it holds at once; the
  // samples it has of a run of this stream are not waited for.
  AudioOutput& out = *output_;
  const auto& writer = out.last_writer_;
  const bool ours = writer && (writer == run_ || std::find(previous_.begin(), previous_.end(), writer) != previous_.end());
  if (ours && out.sink_open_) out.sink_->SetGain(gain_q16_);
}

// ---------------------------------------------------------------------------
// AudioOutput

AudioOutput::AudioOutput(Clock& clock, std::unique_ptr<AudioSink> sink) : clock_(clock), sink_(std::move(sink)) {
  clock_.AddParticipant();
  thread_ = std::thread([this] {
    DeviceThread();
    clock_.RemoveParticipant();
  });
}

AudioOutput::~AudioOutput() { Shutdown(); }

AudioOutput& AudioOutput::Default() {
  static AudioOutput* output = new AudioOutput(RealClock(), CreateSinkFromEnvironment(RealClock()));
  return *output;
}

std::unique_ptr<OutputStream> AudioOutput::CreateStream() {
  return std::unique_ptr<OutputStream>(new OutputStream(this));
}

std::string AudioOutput::SinkKind() { return sink_ ? sink_->Kind() : "none"; }

int64_t AudioOutput::DeviceWakeups() {
  std::lock_guard lock(m_);
  return wakeups_;
}

void AudioOutput::Shutdown() {
  {
    std::lock_guard lock(m_);
    if (quit_) return;
    quit_ = true;
    for (auto& seg : queue_) {
      seg->stopped = true;
      clock_.Notify(seg->space_signal);
    }
    clock_.Notify(device_signal_);
  }
  if (thread_.joinable()) thread_.join();
  if (sink_) sink_->Close();
}

int64_t AudioOutput::HeardOfLocked(const OutputSegment& seg) {
  if (seg.device_start < 0) return 0;
  if (seg.epoch != device_epoch_) return seg.device_frames;  // the device was reopened since: all was heard
  const int64_t heard = sink_->HeardFrames() - seg.device_start;
  return std::clamp<int64_t>(heard, 0, seg.device_frames);
}

void AudioOutput::DropFromQueueLocked(const std::shared_ptr<OutputSegment>& seg) {
  auto it = std::find(queue_.begin(), queue_.end(), seg);
  if (it != queue_.end()) queue_.erase(it);
}

void AudioOutput::FlushLocked() {
  if (!sink_open_) return;
  if (sink_->FlushFromAnyThread()) sink_->Flush();
  else flush_requested_ = true;
}

void AudioOutput::FailAllLocked() {
  for (auto& seg : queue_) {
    seg->failed = true;
    clock_.Notify(seg->space_signal);
  }
  queue_.clear();
  last_writer_.reset();
  sink_open_ = false;
  ++device_epoch_;
  device_written_ = 0;
}

void AudioOutput::DeviceThread() {
  pthread_setname_np(pthread_self(), "lv-output");
  std::vector<uint8_t> raw, widened, converted;
  std::unique_lock lock(m_);
  while (!quit_) {
    ++wakeups_;
    if (flush_requested_) {
      flush_requested_ = false;
      if (sink_open_) {
        lock.unlock();
        sink_->Flush();
        lock.lock();
      }
      continue;
    }
    if (queue_.empty()) {
      // An open stream keeps the sound card and server awake (and shows as
      // playing in the desktop's mixer): after a while of silence it is closed,
      // and the next run opens it again.
      if (sink_open_ && sink_->HoldsDevice()) {
        const int64_t now = clock_.NowUs();
        if (silent_since_us_ < 0) silent_since_us_ = now;
        if (now - silent_since_us_ >= kCloseWhenSilentUs && sink_->HeardFrames() >= device_written_) {
          sink_open_ = false;
          ++device_epoch_;
          device_written_ = 0;
          last_writer_.reset();
          lock.unlock();
          sink_->Close();
          lock.lock();
          continue;
        }
        clock_.WaitUntilUs(device_signal_, lock, std::max(now + 1000, silent_since_us_ + kCloseWhenSilentUs));
        continue;
      }
      clock_.WaitUntilUs(device_signal_, lock, Clock::kForever);
      continue;
    }
    silent_since_us_ = -1;
    std::shared_ptr<OutputSegment> seg = queue_.front();
    if (seg->stopped) {
      queue_.pop_front();
      continue;
    }

    if (seg->device_start < 0) {
      // The run's first frame: open the device in its format, or reopen it
      // when everything before has been heard; else convert to the device's.
      const PcmFormat wanted = DeviceFormatFor(seg->format);
      const bool idle = !sink_open_ || sink_->HeardFrames() >= device_written_;
      if (!sink_open_ || (wanted != device_format_ && idle && sink_->CanReopen())) {
        lock.unlock();
        const bool ok = sink_->Open(wanted);
        lock.lock();
        if (!ok) {
          FailAllLocked();
          continue;
        }
        if (!sink_open_ || wanted != device_format_) {
          ++device_epoch_;
          device_written_ = 0;
        }
        sink_open_ = true;
        device_format_ = wanted;
        continue;  // the queue may have changed meanwhile
      }
      if (seg->format.rate != device_format_.rate || seg->format.channels != device_format_.channels ||
          DeviceFormatFor(seg->format).bits != device_format_.bits) {
        seg->converter = std::make_unique<SampleConverter>();
        if (!seg->converter->Init(seg->format, device_format_)) {
          seg->failed = true;
          queue_.pop_front();
          continue;
        }
      }
      seg->epoch = device_epoch_;
      seg->device_start = device_written_;
      seg->device_rate = device_format_.rate;
    }

    const size_t block = static_cast<size_t>(seg->format.BlockAlign());
    const size_t frames_ready = seg->ring_size / block;
    if (frames_ready == 0 && !seg->eos) {
      clock_.WaitUntilUs(device_signal_, lock, Clock::kForever);  // underrun: wait for the source
      continue;
    }
    bool finishing = false;
    if (frames_ready > 0) {
      // The thread wakes once per chunk while playing; the sink says how
      // large (one that buffers deep takes larger, rarer pieces).
      const size_t chunk = std::max<size_t>(1, static_cast<size_t>(seg->format.rate) * sink_->ChunkMs() / 1000);
      const size_t n = std::min(frames_ready, chunk) * block;
      raw.resize(n);
      const size_t capacity = seg->ring.size();
      const size_t first = std::min(n, capacity - seg->ring_read);
      std::memcpy(raw.data(), seg->ring.data() + seg->ring_read, first);
      std::memcpy(raw.data() + first, seg->ring.data(), n - first);
      seg->ring_read = (seg->ring_read + n) % capacity;
      seg->ring_size -= n;
      // The source waits only on a full ring; it is woken once half of it is
      // free and refills it in one go rather than at every chunk.
      if (seg->ring_size <= capacity / 2) clock_.Notify(seg->space_signal);
    } else {
      raw.clear();
      finishing = true;  // source ended and everything buffered went out
      seg->finishing = true;
    }
    const PcmFormat device = device_format_;
    last_writer_ = seg;
    // A sink that applies volume itself takes it now (before a volume change
    // can overtake it); else the samples are scaled.
    const int32_t gain = sink_->SetGain(seg->gain_q16) ? 65536 : seg->gain_q16;
    // A stop that flushes before this piece reaches the sink drops it too.
    const uint64_t flushes = sink_->Flushes();
    lock.unlock();

    std::vector<uint8_t>* out = &raw;
    if (seg->converter) {
      converted.clear();
      if (!raw.empty()) seg->converter->Convert(raw.data(), static_cast<int64_t>(raw.size() / block), &converted);
      if (finishing) seg->converter->Drain(&converted);
      out = &converted;
    } else if (seg->format.bits == 8 || seg->format.bits == 24) {
      Widen(seg->format, raw.data(), static_cast<int64_t>(raw.size() / block), &widened);
      out = &widened;
    }
    ApplyGain(*out, device.bits, gain);
    const int64_t frames_out = static_cast<int64_t>(out->size()) / device.BlockAlign();
    const bool ok = frames_out == 0 || sink_->Write(out->data(), frames_out, flushes);

    lock.lock();
    if (!ok) {
      FailAllLocked();
      continue;
    }
    if (seg->epoch == device_epoch_) {
      device_written_ += frames_out;
      seg->device_frames += frames_out;
    }
    if (finishing) {
      seg->done_writing = true;
      DropFromQueueLocked(seg);
    }
  }
}

}  // namespace lyravox
