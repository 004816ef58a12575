#pragma once
// Small WAV files made by the tests: exact samples that can be compared after
// playback.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace lyravox::test {

struct Pcm {
  int rate = 44100;
  int channels = 2;
  std::vector<int16_t> samples;  // interleaved
  int64_t frames() const { return channels ? static_cast<int64_t>(samples.size()) / channels : 0; }
};

// frames of a sample function s(frame, channel).
Pcm MakePcm(int rate, int channels, int64_t frames, const std::function<int16_t(int64_t, int)>& s);
// A sine of freq Hz at amplitude amp (channel c gets amplitude amp >> c).
Pcm Tone(int rate, int channels, double seconds, double freq, int amp = 12000);

void WriteWav(const std::string& path, const Pcm& pcm);
// Reads a 16-bit PCM WAV file (the canonical 44-byte header and others).
bool ReadWav(const std::string& path, Pcm* pcm);

// The fade-in the scope filter applies from frame 0 of pcm.
Pcm FadedIn(const Pcm& pcm);

}  // namespace lyravox::test
