#pragma once
// The format summary of an open file that the windows show.
#include <atomic>
#include <cstdint>
#include <string>

#include "platform/spin_flag.h"

namespace lyravox {

enum ChannelMode : int32_t { kChannelUnknown = 0, kStereo = 1, kJointStereo = 2, kDual = 3, kMono = 4 };
enum BitrateMode : int32_t { kBitrateUnknown = 0, kCbr = 1, kVbr = 2, kAbr = 3 };

// Written by the streaming thread (a decoder updating its bitrate as frames
// go by), read by the user-interface thread without waiting on the graph: the
// numbers are atomics, and the name, which MPEG audio may change while
// playing, goes through SetName()/Name() under a light lock so a reader never
// sees half a string.
struct StreamInfo {
  std::atomic<int32_t> code{0};  // 10: the file turned out to be ASF
  std::atomic<int32_t> bitrate{0};  // kbit/s
  std::atomic<int32_t> sample_rate{0};  // Hz
  std::atomic<int32_t> channel_mode{kChannelUnknown};
  std::atomic<int32_t> bitrate_mode{kBitrateUnknown};
  std::atomic<bool> seekable{true};
  std::atomic<bool> length_unknown{false};

  StreamInfo() = default;
  StreamInfo(const StreamInfo& other) { *this = other; }
  StreamInfo& operator=(const StreamInfo& other);

  void Reset() { *this = StreamInfo(); }
  void SetName(std::u16string_view name);
  std::u16string Name() const;

 private:
  std::u16string name_;
  mutable SpinFlag lock_;
};

}  // namespace lyravox
