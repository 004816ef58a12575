// Damaged files of every format: truncated, overwritten in the middle, or
// replaced by noise. Each either opens and plays what it can, or is refused;
// none may crash or run on forever.
#include <gtest/gtest.h>

#include "platform/fs/paths.h"
#include "tests/decoders/decode_util.h"
#include "tests/test_util.h"

namespace lyravox {
namespace {

using test::DataFile;
using test::Generated;
using test::TempDir;

std::string Noise(size_t n, uint32_t seed) {
  std::string s(n, '\0');
  for (auto& c : s) {
    seed = seed * 1103515245 + 12345;
    c = char(seed >> 23);
  }
  return s;
}

std::vector<std::pair<std::string, std::string>> Damage(const std::string& bytes) {
  std::vector<std::pair<std::string, std::string>> out;
  size_t n = bytes.size();
  out.push_back({"half", bytes.substr(0, n / 2)});
  out.push_back({"tenth", bytes.substr(0, n / 10)});
  out.push_back({"header", bytes.substr(0, std::min<size_t>(n, 40))});
  out.push_back({"empty", ""});
  std::string overwritten = bytes;
  for (size_t i = n * 2 / 5; i < std::min(n, n * 2 / 5 + 2048); ++i) overwritten[i] = char(overwritten[i] ^ 0x5A);
  out.push_back({"overwritten", overwritten});
  std::string zeroed = bytes;
  std::fill(zeroed.begin() + ptrdiff_t(n / 3), zeroed.begin() + ptrdiff_t(n / 3 + std::min<size_t>(n / 3, 4096)), '\0');
  out.push_back({"zeroed", zeroed});
  // The first 64 bytes kept, everything after them noise.
  out.push_back({"noise", bytes.substr(0, std::min<size_t>(n, 64)) + Noise(n > 64 ? n - 64 : 0, 7)});
  // A header claiming a huge stream, with nothing behind it.
  std::string bloated = bytes.substr(0, std::min<size_t>(n, 64));
  for (size_t i = 4; i < bloated.size(); i += 9) bloated[i] = '\xFF';
  out.push_back({"bloated", bloated + Noise(4096, 3)});
  return out;
}

const char* const kFiles[] = {
      "tone440_stereo_44k.mp3", "tone440_stereo_44k.flac", "tone440_s24.flac", "tone440_stereo_44k.ogg",
      "tone440_stereo_44k.wv",  "tone440_stereo_44k.mpc",  "tone440_stereo_44k.tta", "tone440_stereo_44k.aac",
      "tone440_stereo_44k.m4a", "tone440_raw.aac",         "surround51.m4a",
      "audio/mac399-stereo16-notags.ape", "audio/silence-44-s.tak", "audio/click-sv7.mpc", "audio/adif-8s.aac",
      "audio/sv8-short.mpc", "tone440_id3v2.tta", "tone440_s24.tta", "tone440_stereo_44k.mp2",
};

std::filesystem::path Source(const char* file) {
  return std::string(file).rfind("audio/", 0) == 0 ? DataFile(file) : Generated(file);
}

// Opens, plays to the end and seeks; fails the test when a stream runs on
// past what its size can hold.
void Play(const std::filesystem::path& path, size_t size) {
  // Generous for what a file of this size can hold (16-bit stereo at 48 kHz
  // from a bitrate of 8 kbit/s), but finite.
  size_t cap = std::max<size_t>(size, 65536) * 200;
  test::Decoded d = test::DecodeAll(path, {}, -1, cap);
  if (Failed(d.open)) return;
  EXPECT_TRUE(d.ended) << "still delivering after " << d.pcm.size() << " bytes";
  test::Decoded s = test::DecodeAll(path, {}, 500, cap);
  EXPECT_TRUE(s.ended);
}

TEST(DamagedFiles, PlayWhatTheyCanOrAreRefused) {
  TempDir dir;
  for (const char* file : kFiles) {
    std::filesystem::path source = Source(file);
    std::string bytes = test::ReadFile(source);
    ASSERT_FALSE(bytes.empty()) << file;
    for (const auto& [how, damaged] : Damage(bytes)) {
      SCOPED_TRACE(std::string(file) + " " + how);
      auto path = dir / ("damaged." + source.extension().string().substr(1));
      test::WriteFile(path, damaged);
      Play(path, damaged.size());
    }
  }
}

// Bytes flipped at random places, headers included, a different pattern each
// round (the same on every run).
TEST(DamagedFiles, RandomFlips) {
  TempDir dir;
  uint32_t seed = 1;
  for (const char* file : kFiles) {
    std::filesystem::path source = Source(file);
    std::string bytes = test::ReadFile(source);
    ASSERT_FALSE(bytes.empty()) << file;
    for (int round = 0; round < 12; ++round) {
      SCOPED_TRACE(std::string(file) + " round " + std::to_string(round));
      std::string damaged = bytes;
      int flips = 1 + round * 3;
      for (int i = 0; i < flips; ++i) {
        seed = seed * 1103515245 + 12345;
        // Half of the flips in the first 4 KiB, where the headers are.
        size_t span = (i % 2 == 0) ? std::min<size_t>(4096, damaged.size()) : damaged.size();
        size_t at = (seed >> 8) % span;
        damaged[at] = char(damaged[at] ^ (1 << (seed % 8)));
      }
      auto path = dir / ("flipped." + source.extension().string().substr(1));
      test::WriteFile(path, damaged);
      Play(path, damaged.size());
    }
  }
}

}  // namespace
}  // namespace lyravox
