// PulseAudio output (also serves PipeWire desktops) through the asynchronous
// API on a threaded main loop of its own.
//
// The stream keeps about half a second queued on the server and is written in
// large, rare pieces, so the server wakes seldom for us. That buffer is never
// in the way of the user: volume is the stream's own volume, applied by the
// server as it mixes (a change reaches what is already queued), and a flush
// drops the queue at once, so pause, stop and seek are heard as promptly as the
// server rewinds its sink. Positions are frames written minus the latency the
// server reports after each write (interpolated from its timing updates).
#include <pulse/pulseaudio.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <utility>

#include "platform/audio/audio_sink.h"
#include "platform/audio/heard_frame_counter.h"
#include "platform/lazy_library.h"

#define LYRAVOX_PULSE_FUNCTIONS(X)                                                                                  \
  X(pa_context_connect) X(pa_context_disconnect) X(pa_context_get_state) X(pa_context_new)                         \
  X(pa_context_set_sink_input_volume) X(pa_context_set_state_callback) X(pa_context_unref) X(pa_cvolume_set)       \
  X(pa_operation_unref) X(pa_stream_connect_playback) X(pa_stream_disconnect) X(pa_stream_flush)                   \
  X(pa_stream_get_buffer_attr) X(pa_stream_get_index) X(pa_stream_get_latency) X(pa_stream_get_state)             \
  X(pa_stream_new) X(pa_stream_set_state_callback) X(pa_stream_set_write_callback) X(pa_stream_unref)              \
  X(pa_stream_writable_size) X(pa_stream_write) X(pa_sw_volume_from_linear) X(pa_threaded_mainloop_free)           \
  X(pa_threaded_mainloop_get_api) X(pa_threaded_mainloop_lock) X(pa_threaded_mainloop_new)                         \
  X(pa_threaded_mainloop_signal) X(pa_threaded_mainloop_start) X(pa_threaded_mainloop_stop)                        \
  X(pa_threaded_mainloop_unlock) X(pa_threaded_mainloop_wait) X(pa_usec_to_bytes)

namespace lyravox {
namespace {

// Opened with the first sound: a session that never plays does not load it.
LYRAVOX_LAZY_TABLE(PulseApi, LYRAVOX_PULSE_FUNCTIONS);
LYRAVOX_LAZY_LOADER(PulseApi, LYRAVOX_PULSE_FUNCTIONS, Pulse, LYRAVOX_SONAME_PULSE, "PulseAudio outputs")

// What the server holds for us. The server's own sink plays the queue's first
// kBufferMs - 2 * kRequestMs ahead (it then renders in pieces that large and
// wakes that seldom); it asks for more each kRequestMs at the soonest, and we
// write once half the buffer is free.
constexpr int kBufferMs = 500;
constexpr int kRequestMs = 100;
constexpr int kWriteMs = kBufferMs / 2;

class MainLoopLock {
 public:
  explicit MainLoopLock(pa_threaded_mainloop* m) : m_(m) { Pulse()->pa_threaded_mainloop_lock(m_); }
  ~MainLoopLock() { Pulse()->pa_threaded_mainloop_unlock(m_); }
  MainLoopLock(const MainLoopLock&) = delete;
  MainLoopLock& operator=(const MainLoopLock&) = delete;

 private:
  pa_threaded_mainloop* m_;
};

class PulseSink : public AudioSink {
 public:
  ~PulseSink() override { Close(); }
  std::string Kind() const override { return "pulse"; }
  bool FlushFromAnyThread() const override { return true; }
  bool HoldsDevice() const override { return true; }
  int ChunkMs() const override { return kWriteMs; }

  // Device thread (as are Close and Write): the pointers change only here,
  // and are published under m_ for the other threads' calls.
  bool Open(const PcmFormat& format) override {
    if (loop_ && format == format_ && Usable()) return true;
    Close();
    if (!format.IsValid() || (format.bits != 16 && format.bits != 32) || !Pulse()) return false;
    pa_threaded_mainloop* loop = Pulse()->pa_threaded_mainloop_new();
    if (!loop) return false;
    pa_context* context = Pulse()->pa_context_new(Pulse()->pa_threaded_mainloop_get_api(loop), "LyraVox");
    pa_stream* stream = nullptr;
    bool ok = context && Pulse()->pa_threaded_mainloop_start(loop) >= 0;
    if (ok) {
      int32_t gain_q16;
      {
        std::lock_guard guard(m_);
        gain_q16 = sent_gain_q16_ = gain_q16_;
      }
      MainLoopLock lock(loop);
      ok = Connect(loop, context, format, gain_q16, &stream);
    }
    if (!ok) {
      TearDown(loop, context, stream);
      return false;
    }
    std::lock_guard guard(m_);
    loop_ = loop;
    context_ = context;
    stream_ = stream;
    format_ = format;
    heard_.Start(format.rate, RealClock().NowUs());
    return true;
  }

  void Close() override {
    pa_threaded_mainloop* loop;
    pa_context* context;
    pa_stream* stream;
    {
      std::lock_guard guard(m_);
      loop = std::exchange(loop_, nullptr);
      context = std::exchange(context_, nullptr);
      stream = std::exchange(stream_, nullptr);
    }
    TearDown(loop, context, stream);
  }

  bool Write(const uint8_t* data, int64_t frames, uint64_t flushes) override {
    if (!loop_) return false;
    int64_t delay = -1;
    if (!WriteAll(data, frames, flushes, &delay)) {
      Close();  // the server went away: the output fails the run
      return false;
    }
    std::lock_guard guard(m_);
    if (flushes_.load() != flushes) {
      // Flushed meanwhile: the rest of this write is dropped with the rest.
      heard_.Wrote(frames, 0, RealClock().NowUs());
      heard_.Flushed(RealClock().NowUs());
    } else {
      heard_.Wrote(frames, delay, RealClock().NowUs());
    }
    return true;
  }

  uint64_t Flushes() const override { return flushes_.load(); }

  void Flush() override {
    std::lock_guard guard(m_);
    if (!loop_) return;
    {
      MainLoopLock lock(loop_);
      if (pa_operation* op = Pulse()->pa_stream_flush(stream_, nullptr, nullptr)) Pulse()->pa_operation_unref(op);
      ++flushes_;
      Pulse()->pa_threaded_mainloop_signal(loop_, 0);
    }
    heard_.Flushed(RealClock().NowUs());
  }

  // Measured after each write and advanced with the clock in between: once
  // the stream has run dry the server goes on counting its sink's own delay
  // as ours, so a measurement then would hold the last frames back for ever.
  int64_t HeardFrames() override {
    std::lock_guard guard(m_);
    return heard_.Heard(RealClock().NowUs());
  }

  bool SetGain(int32_t gain_q16) override {
    std::lock_guard guard(m_);
    gain_q16_ = gain_q16;
    if (!loop_) return true;  // the next stream opens with it
    MainLoopLock lock(loop_);
    if (gain_q16 == sent_gain_q16_ || !UsableLocked()) return true;
    pa_cvolume volume = VolumeFor(gain_q16);
    const uint32_t index = Pulse()->pa_stream_get_index(stream_);
    if (pa_operation* op = Pulse()->pa_context_set_sink_input_volume(context_, index, &volume, nullptr, nullptr))
      Pulse()->pa_operation_unref(op);
    sent_gain_q16_ = gain_q16;
    return true;
  }

 private:
  // Hands frames over in pieces of at least half the buffer (or what is
  // left), waiting for the server's room; stops early when a flush comes.
  // *delay gets the frames the server holds afterwards. False when the
  // server or the stream failed.
  bool WriteAll(const uint8_t* data, int64_t frames, uint64_t flushes, int64_t* delay) {
    const PulseApi& pa = *Pulse();
    const int64_t block = format_.BlockAlign();
    MainLoopLock lock(loop_);
    for (int64_t written = 0; written < frames && flushes_.load() == flushes;) {
      if (!UsableLocked()) return false;
      const size_t left = static_cast<size_t>((frames - written) * block);
      const size_t writable = pa.pa_stream_writable_size(stream_);
      if (writable == static_cast<size_t>(-1)) return false;
      if (writable < std::min(left, least_bytes_)) {
        pa.pa_threaded_mainloop_wait(loop_);  // a request, a state change or a flush
        continue;
      }
      const size_t n = std::min(left, writable) / static_cast<size_t>(block) * static_cast<size_t>(block);
      if (pa.pa_stream_write(stream_, data + written * block, n, nullptr, 0, PA_SEEK_RELATIVE) < 0) return false;
      written += static_cast<int64_t>(n) / block;
    }
    *delay = LatencyFramesLocked();
    return true;
  }

  static void Wake(void* loop) { Pulse()->pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0); }

  pa_cvolume VolumeFor(int32_t gain_q16) const {
    pa_cvolume volume;
    Pulse()->pa_cvolume_set(&volume, spec_.channels, Pulse()->pa_sw_volume_from_linear(gain_q16 / 65536.0));
    return volume;
  }

  // Main loop locked: connects the context and the stream and waits until both are ready.
  bool Connect(pa_threaded_mainloop* loop, pa_context* context, const PcmFormat& format, int32_t gain_q16,
               pa_stream** stream_out) {
    const PulseApi& pa = *Pulse();
    pa.pa_context_set_state_callback(context, [](pa_context*, void* l) { Wake(l); }, loop);
    if (pa.pa_context_connect(context, nullptr, PA_CONTEXT_NOFLAGS, nullptr) < 0) return false;
    for (;;) {
      const pa_context_state_t state = pa.pa_context_get_state(context);
      if (state == PA_CONTEXT_READY) break;
      if (!PA_CONTEXT_IS_GOOD(state)) return false;
      pa.pa_threaded_mainloop_wait(loop);
    }
    spec_.format = format.bits == 16 ? PA_SAMPLE_S16LE : PA_SAMPLE_S32LE;
    spec_.rate = static_cast<uint32_t>(format.rate);
    spec_.channels = static_cast<uint8_t>(format.channels);
    pa_stream* stream = pa.pa_stream_new(context, "Music", &spec_, nullptr);
    if (!stream) return false;
    *stream_out = stream;
    pa.pa_stream_set_state_callback(stream, [](pa_stream*, void* l) { Wake(l); }, loop);
    pa.pa_stream_set_write_callback(stream, [](pa_stream*, size_t, void* l) { Wake(l); }, loop);
    pa_buffer_attr attr;
    attr.maxlength = static_cast<uint32_t>(-1);
    attr.tlength = static_cast<uint32_t>(pa.pa_usec_to_bytes(uint64_t{kBufferMs} * 1000, &spec_));
    // Playback starts with the first frame: our first write is a large one,
    // and a sound shorter than any larger amount would never start.
    attr.prebuf = static_cast<uint32_t>(format.BlockAlign());
    attr.minreq = static_cast<uint32_t>(pa.pa_usec_to_bytes(uint64_t{kRequestMs} * 1000, &spec_));
    attr.fragsize = static_cast<uint32_t>(-1);
    const pa_cvolume volume = VolumeFor(gain_q16);
    const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE);
    if (pa.pa_stream_connect_playback(stream, nullptr, &attr, flags, &volume, nullptr) < 0) return false;
    for (;;) {
      const pa_stream_state_t state = pa.pa_stream_get_state(stream);
      if (state == PA_STREAM_READY) break;
      if (!PA_STREAM_IS_GOOD(state) || !PA_CONTEXT_IS_GOOD(pa.pa_context_get_state(context))) return false;
      pa.pa_threaded_mainloop_wait(loop);
    }
    // The server may grant less than asked: half of what it keeps, at most.
    least_bytes_ = static_cast<size_t>(attr.tlength / 2);
    if (const pa_buffer_attr* granted = pa.pa_stream_get_buffer_attr(stream))
      least_bytes_ = std::min<size_t>(least_bytes_, granted->tlength / 2);
    least_bytes_ = std::max<size_t>(least_bytes_ / format.BlockAlign() * format.BlockAlign(), format.BlockAlign());
    return true;
  }

  static void TearDown(pa_threaded_mainloop* loop, pa_context* context, pa_stream* stream) {
    if (!loop) return;
    const PulseApi& pa = *Pulse();
    {
      MainLoopLock lock(loop);
      if (stream) {
        pa.pa_stream_set_state_callback(stream, nullptr, nullptr);
        pa.pa_stream_set_write_callback(stream, nullptr, nullptr);
        pa.pa_stream_disconnect(stream);
        pa.pa_stream_unref(stream);
      }
      if (context) {
        pa.pa_context_set_state_callback(context, nullptr, nullptr);
        pa.pa_context_disconnect(context);
        pa.pa_context_unref(context);
      }
    }
    pa.pa_threaded_mainloop_stop(loop);
    pa.pa_threaded_mainloop_free(loop);
  }

  bool Usable() {
    MainLoopLock lock(loop_);
    return UsableLocked();
  }
  bool UsableLocked() const {
    return Pulse()->pa_context_get_state(context_) == PA_CONTEXT_READY &&
           Pulse()->pa_stream_get_state(stream_) == PA_STREAM_READY;
  }

  // Main loop locked: the frames the server still holds, -1 when it has not told yet.
  int64_t LatencyFramesLocked() const {
    pa_usec_t usec = 0;
    int negative = 0;
    if (Pulse()->pa_stream_get_latency(stream_, &usec, &negative) < 0) return -1;
    if (negative) return 0;  // ran dry: everything written was heard
    return static_cast<int64_t>(usec) * format_.rate / 1000000;
  }

  std::mutex m_;  // guards the handles as other threads see them, the counter and the gain
  pa_threaded_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
  pa_stream* stream_ = nullptr;
  PcmFormat format_;
  pa_sample_spec spec_{};
  HeardFrameCounter heard_;
  std::atomic<uint64_t> flushes_{0};
  size_t least_bytes_ = 0;  // a write waits for this much room (or for what is left)
  int32_t gain_q16_ = 65536;
  int32_t sent_gain_q16_ = 65536;
};

}  // namespace

std::unique_ptr<AudioSink> CreatePulseSink() { return std::make_unique<PulseSink>(); }

}  // namespace lyravox
