#pragma once
// The stream header of a Monkey's Audio file: enough of it to know the length.
#include <cstdint>
#include <optional>

namespace lyravox {

class TextFileReader;

struct MonkeyAudioInfo {
  int version = 0;  // file version times 1000 (3990 for 3.99)
  uint32_t sample_rate = 0;
  int64_t total_blocks = 0;  // samples per channel; -1 when the header's counts overflow
};

// Reads the header after an optional leading ID3v2 tag; nothing when the file
// is not Monkey's Audio or the header is cut short.
std::optional<MonkeyAudioInfo> ReadMonkeyAudioInfo(TextFileReader& file);

}  // namespace lyravox
