#pragma once
// The push-source contract of our media graph. A source filter has one output
// pin ("Output") that offers a PCM media type, agrees on buffer sizes and fills
// sample buffers on the graph's streaming thread; the graph seeks it through
// ChangeStart. The program's own DecoderSource and the platform route (FFmpeg,
// FluidSynth) implement it.
//
// Threading: FillBuffer runs on the graph's streaming thread. The graph stops
// that thread and discards everything downstream before it calls ChangeStart,
// and starts it again afterwards, so a source is never read and moved at once.
// Sources still guard their state with their own filter lock (FilterLock()),
// which the other calls take too.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "engine/media_types.h"
#include "engine/stream_info.h"

namespace lyravox {

// Seeking capabilities (AM_SEEKING_* bits).
enum SeekingCapability : uint32_t {
  kCanSeekAbsolute = 0x1,
  kCanSeekForwards = 0x2,
  kCanSeekBackwards = 0x4,
  kCanGetCurrentPos = 0x8,
  kCanGetStopPos = 0x10,
  kCanGetDuration = 0x20,
};
inline constexpr uint32_t kFullSeeking = kCanSeekAbsolute | kCanSeekForwards | kCanSeekBackwards;

// Every source asks for one buffer of this many bytes.
inline constexpr int32_t kSourceBufferSize = 65536;

class SourceFilter {
 public:
  virtual ~SourceFilter() = default;

  // The name the filter is added under ("Source").
  virtual std::u16string Name() const { return u"Source"; }

  // Output pin. Position 0 (and below) gives the source's PCM type; higher
  // positions answer kEInvalidArg.
  virtual HRESULT GetMediaType(int position, MediaType* type) = 0;
  // Accepts only audio/PCM; a format block, when given, must match the source's.
  virtual HRESULT CheckMediaType(const MediaType& type) = 0;
  // Asks the allocator for one buffer of kSourceBufferSize bytes and fails when
  // it grants less.
  virtual HRESULT DecideBufferSize(SampleAllocator* allocator, AllocatorProperties* request);

  // Called on the streaming thread each time it starts, before the first FillBuffer.
  virtual void OnThreadStartPlay() {}
  // Fills one sample: sets its actual length, the sync point, and once after
  // every start or seek the discontinuity. kSOk delivers the sample; kEAbort
  // (nothing read) or any other result ends the stream.
  virtual HRESULT FillBuffer(MediaSample* sample) = 0;

  // Seeking, in 100-ns units. Duration 0 means unknown.
  virtual int64_t Duration() = 0;
  virtual uint32_t SeekingCapabilities() { return kFullSeeking | kCanGetDuration | kCanGetStopPos; }
  // Repositions the stream to start (100 ns from the start of the file) and
  // sets the discontinuity flag so the next sample starts a fade-in. Called by
  // the graph with the streaming thread stopped. A failure leaves the position.
  virtual HRESULT ChangeStart(int64_t start) = 0;

  std::mutex& FilterLock() { return filter_lock_; }

 private:
  std::mutex filter_lock_;
};

}  // namespace lyravox
