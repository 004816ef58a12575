#pragma once
// Interleaved integer PCM as the sound output takes it: 8-bit unsigned, or 16-,
// 24- (packed) or 32-bit signed little-endian samples.
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace lyravox {

struct PcmFormat {
  int32_t rate = 0;
  int32_t channels = 0;
  int32_t bits = 0;

  int32_t BlockAlign() const { return channels * (bits / 8); }
  bool IsValid() const {
    return rate >= 1000 && rate <= 768000 && channels >= 1 && channels <= 8 &&
           (bits == 8 || bits == 16 || bits == 24 || bits == 32);
  }
  bool operator==(const PcmFormat&) const = default;
};

// Decoded PCM on its way out of a decoder. Growing it leaves the new bytes
// uninitialised: the decoder writes them at once.
template <typename T>
struct UninitialisedAllocator : std::allocator<T> {
  template <typename U>
  struct rebind {
    using other = UninitialisedAllocator<U>;
  };
  template <typename U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};
using PcmBuffer = std::vector<uint8_t, UninitialisedAllocator<uint8_t>>;

}  // namespace lyravox
