#pragma once
// Small helpers of the start-up tests: silent WAV files and the saved lists.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "media/track.h"

namespace lyravox::test {

// A mono 8 kHz 16-bit WAV of silence.
void WriteSilentWav(const std::filesystem::path& path, int32_t ms);

// The entries of the list titled "[默认]" as saved in the data root.
std::vector<PlaylistEntry> SavedDefaultList(const std::filesystem::path& data_root);

}  // namespace lyravox::test
