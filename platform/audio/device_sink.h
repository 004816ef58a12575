#pragma once
// What the sound-card sinks share around their device handle: reopening only
// for a new format, closing a failed device, and counting the frames heard
// from the delay the device reports after each write. The handle is swapped
// under the lock so that HeardFrames from another thread never sees it half
// closed. A derived sink closes in its own destructor (CloseDevice is its).
#include <mutex>

#include "platform/audio/audio_sink.h"
#include "platform/audio/heard_frame_counter.h"

namespace lyravox {

template <class Device>
class DeviceSink : public AudioSink {
 public:
  bool Open(const PcmFormat& format) final {
    if (device_ && format == format_) return true;
    Close();
    if (!format.IsValid() || (format.bits != 16 && format.bits != 32)) return false;
    Device device = OpenDevice(format);
    if (!device) return false;
    std::lock_guard lock(m_);
    device_ = device;
    format_ = format;
    heard_.Start(format.rate, RealClock().NowUs());
    return true;
  }

  void Close() final {
    Device device;
    {
      std::lock_guard lock(m_);
      device = device_;
      device_ = nullptr;
    }
    if (device) CloseDevice(device);
  }

  bool HoldsDevice() const override { return true; }

  // Flushed by its writer only: no flush can come between taking and writing.
  bool Write(const uint8_t* data, int64_t frames, uint64_t /*since*/) final {
    if (!device_) return false;
    int64_t delay = 0;
    if (!WriteDevice(device_, data, frames, &delay)) {
      Close();
      return false;
    }
    std::lock_guard lock(m_);
    heard_.Wrote(frames, delay, RealClock().NowUs());
    return true;
  }

  void Flush() final {
    if (!device_) return;
    FlushDevice(device_);
    std::lock_guard lock(m_);
    heard_.Flushed(RealClock().NowUs());
  }

  int64_t HeardFrames() final {
    std::lock_guard lock(m_);
    return heard_.Heard(RealClock().NowUs());
  }

 protected:
  // Null when the device is not there.
  virtual Device OpenDevice(const PcmFormat& format) = 0;
  virtual void CloseDevice(Device device) = 0;
  // Hands over all frames; *delay_frames gets what the device still holds.
  // False when the device failed.
  virtual bool WriteDevice(Device device, const uint8_t* data, int64_t frames, int64_t* delay_frames) = 0;
  virtual void FlushDevice(Device device) = 0;
  const PcmFormat& format() const { return format_; }

 private:
  std::mutex m_;  // guards the handle swap and the counter that HeardFrames reads
  Device device_ = nullptr;
  PcmFormat format_;
  HeardFrameCounter heard_;
};

}  // namespace lyravox
