#pragma once
// Where a file keeps its sound, as opposed to its tags: what a tag write must
// leave exactly as it was. The sound is a sequence of byte ranges whose
// concatenation is compared, plus a few numbers that place it (an MP4 file's
// chunk offsets, taken relative to the media data that holds them; an Ogg
// stream's last granule position).
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "media/taglib_module.h"

namespace lyravox {

class TextFileReader;

struct AudioPayload {
  std::vector<std::pair<int64_t, int64_t>> ranges;  // offset, length
  std::vector<int64_t> placement;
};

// Nothing when the file's layout is not one this knows for the type, or is
// damaged: a write is then not to be trusted.
std::optional<AudioPayload> FindAudioPayload(TextFileReader& file, TagFileType type);

enum class PayloadMatch { kSame, kDifferent, kUnknown };
// Compares the sound of two files of the type byte for byte.
PayloadMatch CompareAudioPayload(std::u16string_view a, std::u16string_view b, TagFileType type);

}  // namespace lyravox
