/*
 * Builds interleaved 16-bit PCM buffers from a per-frame sample function or a sine, writes them as
 * little-endian RIFF/WAVE files with one fmt chunk and one data chunk, and reads such files back
 * by walking their chunks. FadedIn computes the samples expected after a linear ramp over the
 * opening frames, so tests can compare played output with exact values.
 */
#include "wav_util.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace lyravox::test {
namespace {

void Put16(std::string& s, uint32_t v) {
  s.push_back(static_cast<char>(v & 0xFF));
  s.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void Put32(std::string& s, uint32_t v) {
  Put16(s, v & 0xFFFF);
  Put16(s, v >> 16);
}
// p[3] is widened to uint32_t before the shift by 24, so a byte of 0x80 or more is not shifted
// into the sign bit of int.
uint32_t Get32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t{p[3]} << 24); }
uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

}  // namespace

Pcm MakePcm(int rate, int channels, int64_t frames, const std::function<int16_t(int64_t, int)>& s) {
  Pcm pcm;
  pcm.rate = rate;
  pcm.channels = channels;
  // Samples are stored frame-major: frame f, channel c lands at index f * channels + c.
  pcm.samples.reserve(static_cast<size_t>(frames * channels));
  for (int64_t f = 0; f < frames; ++f)
    for (int c = 0; c < channels; ++c) pcm.samples.push_back(s(f, c));
  return pcm;
}

Pcm Tone(int rate, int channels, double seconds, double freq, int amp) {
  return MakePcm(rate, channels, static_cast<int64_t>(seconds * rate), [&](int64_t f, int c) {
    // Channel c gets amp >> c, so with amp 12000 channel 0 peaks at 12000 and channel 1 at 6000;
    // the frame count truncates, so 0.1 s at 44100 Hz gives 4410 frames.
    return static_cast<int16_t>(std::lround((amp >> c) * std::sin(2 * M_PI * freq * static_cast<double>(f) / rate)));
  });
}

void WriteWav(const std::string& path, const Pcm& pcm) {
  std::string s = "RIFF";
  const uint32_t data = static_cast<uint32_t>(pcm.samples.size() * 2);
  // The RIFF size counts everything after its own 8 bytes: 4 for the form tag, 24 for the fmt
  // chunk, 8 for the data header, then the data.
  Put32(s, 36 + data);
  s += "WAVEfmt ";
  Put32(s, 16);
  Put16(s, 1);
  Put16(s, static_cast<uint32_t>(pcm.channels));
  Put32(s, static_cast<uint32_t>(pcm.rate));
  // Byte rate is rate * channels * 2, e.g. 44100 * 2 * 2 = 176400.
  Put32(s, static_cast<uint32_t>(pcm.rate * pcm.channels * 2));
  Put16(s, static_cast<uint32_t>(pcm.channels * 2));
  Put16(s, 16);
  s += "data";
  Put32(s, data);
  s.append(reinterpret_cast<const char*>(pcm.samples.data()), data);
  FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(s.data(), 1, s.size(), f);
  std::fclose(f);
}

bool ReadWav(const std::string& path, Pcm* pcm) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  std::vector<uint8_t> b;
  uint8_t buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) b.insert(b.end(), buf, buf + n);
  std::fclose(f);
  if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) || std::memcmp(b.data() + 8, "WAVE", 4)) return false;
  size_t pos = 12;
  bool have_fmt = false;
  // Each chunk is a 4-byte id, a 4-byte length and its body; the loop ends when fewer than 8 bytes
  // remain, which returns false if no data chunk was met.
  while (pos + 8 <= b.size()) {
    const uint32_t len = Get32(b.data() + pos + 4);
    const uint8_t* body = b.data() + pos + 8;
    if (!std::memcmp(b.data() + pos, "fmt ", 4) && len >= 16) {
      pcm->channels = Get16(body + 2);
      pcm->rate = static_cast<int>(Get32(body + 4));
      // Only 16-bit samples are accepted; any other depth fails the read.
      if (Get16(body + 14) != 16) return false;
      have_fmt = true;
    } else if (!std::memcmp(b.data() + pos, "data", 4) && have_fmt) {
      // A data chunk seen before fmt is skipped; the length is clamped to the bytes present, so a
      // truncated file yields fewer samples, and an odd byte count drops its last byte.
      const size_t bytes = std::min<size_t>(len, b.size() - pos - 8);
      pcm->samples.resize(bytes / 2);
      std::memcpy(pcm->samples.data(), body, pcm->samples.size() * 2);
      return true;
    }
    // Chunks are padded to even length: a 7-byte chunk advances pos by 8 + 7 + 1 = 16.
    pos += 8 + len + (len & 1);
  }
  return false;
}

Pcm FadedIn(const Pcm& pcm) {
  Pcm out = pcm;
  for (int64_t f = 0; f < std::min<int64_t>(2646, pcm.frames()); ++f) {
    for (int c = 0; c < pcm.channels; ++c) {
      int16_t& s = out.samples[static_cast<size_t>(f * pcm.channels + c)];
      // Frame f is scaled by (f + 1) / 2646 with truncation toward zero, so frame 0 keeps 1/2646
      // of its value and frame 2645 is unchanged; frames past the ramp are copied as they are.
      s = static_cast<int16_t>(int32_t{s} * (f + 1) / 2646);
    }
  }
  return out;
}

}  // namespace lyravox::test
