/*
 * Copies a StreamInfo field by field: each atomic is loaded on its own, and the name passes
 * through each side's spin lock in turn.
 */
#include "engine/stream_info.h"

#include <mutex>

namespace lyravox {

StreamInfo& StreamInfo::operator=(const StreamInfo& other) {
  if (this == &other) return *this;
  // The name is copied out first, so the two locks are never held together.
  std::u16string name = other.Name();
  code = other.code.load();
  bitrate = other.bitrate.load();
  sample_rate = other.sample_rate.load();
  channel_mode = other.channel_mode.load();
  bitrate_mode = other.bitrate_mode.load();
  seekable = other.seekable.load();
  length_unknown = other.length_unknown.load();
  SetName(name);
  return *this;
}

void StreamInfo::SetName(std::u16string_view name) {
  std::lock_guard lock(lock_);
  name_.assign(name);
}

std::u16string StreamInfo::Name() const {
  std::lock_guard lock(lock_);
  return name_;
}

}  // namespace lyravox
