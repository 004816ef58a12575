// The null and WAV sinks: a sound card simulated on the clock. Frames handed
// over are heard at the format's rate, buffer_ms ahead at most; Write waits on
// the clock while that buffer is full, so these sinks pace playback on the
// real clock and on the simulated one alike.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/audio/audio_sink.h"

namespace lyravox {
namespace {

// Rounds up for positive a and gives 0 otherwise, e.g. CeilDiv(7, 2) = 4.
int64_t CeilDiv(int64_t a, int64_t b) { return a <= 0 ? 0 : (a + b - 1) / b; }

// Heard frames are heard_base_ plus the time since base_us_ at the format rate, never more than
// written_. Subclasses see frames as written (OnWrite), heard (OnCommit), dropped (OnDrop) and the
// gaps between (OnSilence).
class PacedSink : public AudioSink {
 public:
  PacedSink(Clock& clock, int buffer_ms) : clock_(clock), buffer_ms_(std::max(buffer_ms, 10)) {}

  std::string Kind() const override { return "null"; }
  bool FlushFromAnyThread() const override { return true; }

  // The same format while open keeps every counter; a new one resets them and starts the clock
  // base now. A refusing OnOpen leaves the state as it was.
  bool Open(const PcmFormat& format) override {
    std::lock_guard lock(m_);
    if (!format.IsValid()) return false;
    if (open_ && format == format_) return true;
    if (!OnOpen(format)) return false;
    format_ = format;
    open_ = true;
    written_ = heard_base_ = 0;
    base_us_ = idle_since_us_ = clock_.NowUs();
    return true;
  }

  void Close() override {
    std::lock_guard lock(m_);
    if (!open_) return;
    // Frames heard by now are committed before OnClose, so a subclass still sees them.
    Commit(HeardLocked(clock_.NowUs()));
    OnClose();
    open_ = false;
  }

  bool Write(const uint8_t* data, int64_t frames, uint64_t flushes) override {
    const int64_t block = format_.BlockAlign();
    // Frames the simulated card holds, e.g. 44100 Hz and 200 ms give 8,820.
    const int64_t capacity = std::max<int64_t>(1, int64_t{format_.rate} * buffer_ms_ / 1000);
    while (frames > 0) {
      std::unique_lock lock(m_);
      if (!open_) return false;
      // flushes is the count the caller saw before writing; a different one means a Flush came
      // since.
      if (flushes != flushes_) {
        // Flushed meanwhile: the rest of this write is dropped with the rest.
        written_ += frames;
        // Counting the dropped frames as written and heard keeps the three counters equal, as
        // after a Flush.
        heard_base_ = committed_ = written_;
        return true;
      }
      const int64_t now = clock_.NowUs();
      const int64_t heard = HeardLocked(now);
      Commit(heard);
      if (heard >= written_) {
        // The card ran dry: sound resumes now, after a stretch of silence.
        const int64_t since = std::max(idle_since_us_, base_us_ + CeilDiv((written_ - heard_base_) * 1000000, format_.rate));
        // Only after a first write is a gap reported, as frames, e.g. 0.5 s at 44100 Hz is 22,050.
        if (any_written_ && now > since) OnSilence((now - since) * format_.rate / 1000000);
        base_us_ = now;
        heard_base_ = written_;
      }
      const int64_t space = capacity - (written_ - HeardLocked(now));
      // Waiting for half the capacity, or the whole rest when smaller, hands frames over in large
      // pieces instead of one at a time.
      const int64_t want = std::min(frames, std::max<int64_t>(1, capacity / 2));
      if (space < want) {
        const int64_t target = written_ - capacity + want;  // heard count that frees enough room
        // The clock time at which heard reaches target on the current base.
        const int64_t deadline = base_us_ + CeilDiv((target - heard_base_) * 1000000, format_.rate);
        clock_.WaitUntilUs(flushed_, lock, std::max(deadline, now + 1));  // a flush ends the wait
        continue;
      }
      // Takes all the room there is; the loop continues for the rest.
      const int64_t n = std::min(space, frames);
      OnWrite(data, n * block);
      written_ += n;
      any_written_ = true;
      data += n * block;
      frames -= n;
    }
    return true;
  }

  void Flush() override {
    std::lock_guard lock(m_);
    if (!open_) return;
    const int64_t now = clock_.NowUs();
    const int64_t heard = HeardLocked(now);
    Commit(heard);
    // Unheard frames are the newest ones, so the subclass drops them from the end.
    OnDrop(written_ - heard);
    // Dropped frames count as heard; the card is idle from now on.
    heard_base_ = written_;
    committed_ = written_;
    base_us_ = now;
    idle_since_us_ = now;
    // Writes still holding the old count drop their rest, and the notify wakes one waiting on
    // flushed_.
    ++flushes_;
    clock_.Notify(flushed_);
  }

  uint64_t Flushes() const override { return flushes_; }

  int64_t HeardFrames() override {
    std::lock_guard lock(m_);
    // Closed, everything written counts as heard.
    return open_ ? HeardLocked(clock_.NowUs()) : written_;
  }

 protected:
  virtual bool OnOpen(const PcmFormat&) { return true; }
  virtual void OnClose() {}
  virtual void OnWrite(const uint8_t*, int64_t) {}
  virtual void OnCommit(int64_t) {}  // frames that became heard, oldest first
  virtual void OnDrop(int64_t) {}    // the newest frames were flushed
  virtual void OnSilence(int64_t) {}

  const PcmFormat& format() const { return format_; }

 private:
  int64_t HeardLocked(int64_t now) const {
    // E.g. heard_base_ 1,000 and 0.25 s after base_us_ at 48000 Hz give 13,000 frames, then capped
    // at written_.
    const int64_t played = heard_base_ + std::max<int64_t>(0, now - base_us_) * format_.rate / 1000000;
    return std::min(written_, played);
  }
  // Only moves forward: each heard frame reaches OnCommit once.
  void Commit(int64_t heard) {
    if (heard > committed_) {
      OnCommit(heard - committed_);
      committed_ = heard;
    }
  }

  Clock& clock_;
  const int buffer_ms_;
  std::mutex m_;
  PcmFormat format_;
  bool open_ = false;
  bool any_written_ = false;
  int64_t written_ = 0;
  // Frames already passed to OnCommit.
  int64_t committed_ = 0;
  int64_t heard_base_ = 0;
  int64_t base_us_ = 0;
  // Time of the last open or flush, the earliest a silent stretch can start.
  int64_t idle_since_us_ = 0;
  std::atomic<uint64_t> flushes_{0};
  ClockSignal flushed_;
};

// Frames go to path + ".part" once heard, with a blank 44-byte header filled in at close; the file
// is renamed to path only when it flushes cleanly.
class WavSink : public PacedSink {
 public:
  WavSink(Clock& clock, std::string path, int buffer_ms) : PacedSink(clock, buffer_ms), path_(std::move(path)) {}
  ~WavSink() override { Close(); }

  std::string Kind() const override { return "wav"; }
  bool CanReopen() const override { return false; }

 protected:
  bool OnOpen(const PcmFormat& format) override {
    // While a file is open no second format is taken.
    if (file_) return false;  // one format per file
    part_ = path_ + ".part";
    file_ = std::fopen(part_.c_str(), "wb");
    if (!file_) return false;
    block_ = format.BlockAlign();
    uint8_t header[44] = {};
    std::fwrite(header, 1, sizeof header, file_);
    fmt_ = format;
    return true;
  }

  void OnWrite(const uint8_t* data, int64_t bytes) override { pending_.insert(pending_.end(), data, data + bytes); }

  void OnCommit(int64_t frames) override {
    const size_t bytes = static_cast<size_t>(frames * block_);
    // Writes the oldest pending bytes; the buffer is compacted once more than 1 MiB is consumed or
    // all of it, so it is not shifted on every commit.
    const size_t n = std::min(bytes, pending_.size() - pending_start_);
    if (file_ && n) std::fwrite(pending_.data() + pending_start_, 1, n, file_);
    data_bytes_ += n;
    pending_start_ += n;
    if (pending_start_ > (1u << 20) || pending_start_ == pending_.size()) {
      pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(pending_start_));
      pending_start_ = 0;
    }
  }

  void OnDrop(int64_t frames) override {
    const size_t bytes = std::min(static_cast<size_t>(frames * block_), pending_.size() - pending_start_);
    pending_.resize(pending_.size() - bytes);
  }

  void OnSilence(int64_t frames) override {
    static const uint8_t zeros[4096] = {};
    // Silence goes to the file as zero bytes in 4 KiB pieces and counts toward the data size.
    int64_t bytes = frames * block_;
    data_bytes_ += static_cast<uint64_t>(bytes);
    while (file_ && bytes > 0) {
      const size_t n = static_cast<size_t>(std::min<int64_t>(bytes, sizeof zeros));
      std::fwrite(zeros, 1, n, file_);
      bytes -= static_cast<int64_t>(n);
    }
  }

  void OnClose() override {
    if (!file_) return;
    // Frames written but never heard are left out of the file.
    pending_.clear();
    pending_start_ = 0;
    WriteHeader();
    const bool ok = std::fflush(file_) == 0;
    std::fclose(file_);
    file_ = nullptr;
    if (ok) std::rename(part_.c_str(), path_.c_str());
    else std::remove(part_.c_str());
  }

 private:
  static void Put16(uint8_t* p, uint32_t v) { p[0] = v & 0xFF; p[1] = (v >> 8) & 0xFF; }
  static void Put32(uint8_t* p, uint32_t v) { Put16(p, v & 0xFFFF); Put16(p + 2, v >> 16); }

  void WriteHeader() {
    uint8_t h[44];
    // Clamped so the RIFF size, 36 + data, still fits 32 bits.
    const uint32_t data = static_cast<uint32_t>(std::min<uint64_t>(data_bytes_, 0xFFFFFFFFull - 36));
    std::memcpy(h, "RIFF", 4);
    // Little-endian throughout: RIFF size, a 16-byte fmt chunk with tag 1 (integer PCM), channels,
    // rate, bytes per second, block align and bits, then the data size.
    Put32(h + 4, 36 + data);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    Put32(h + 16, 16);
    Put16(h + 20, 1);
    Put16(h + 22, static_cast<uint32_t>(fmt_.channels));
    Put32(h + 24, static_cast<uint32_t>(fmt_.rate));
    Put32(h + 28, static_cast<uint32_t>(fmt_.rate * block_));
    Put16(h + 32, static_cast<uint32_t>(block_));
    Put16(h + 34, static_cast<uint32_t>(fmt_.bits));
    std::memcpy(h + 36, "data", 4);
    Put32(h + 40, data);
    std::fseek(file_, 0, SEEK_SET);
    std::fwrite(h, 1, sizeof h, file_);
  }

  std::string path_, part_;
  FILE* file_ = nullptr;
  PcmFormat fmt_;
  int64_t block_ = 4;
  uint64_t data_bytes_ = 0;
  std::vector<uint8_t> pending_;  // written, not yet heard
  size_t pending_start_ = 0;
};

}  // namespace

std::unique_ptr<AudioSink> CreateNullSink(Clock& clock, int buffer_ms) {
  return std::make_unique<PacedSink>(clock, buffer_ms);
}

std::unique_ptr<AudioSink> CreateWavSink(Clock& clock, const std::string& path, int buffer_ms) {
  return std::make_unique<WavSink>(clock, path, buffer_ms);
}

}  // namespace lyravox
