/*
 * Decodes files or archive members through DecoderSource into one PCM buffer, gets reference PCM
 * and stream fields by running ffmpeg, ffprobe and mpcdec through a shell pipe, and measures how
 * closely two 16-bit PCM buffers agree. Every shell command quotes its paths with Quote and is
 * read back whole by Run. A global test environment points the data root at a private temporary
 * folder before the first test and deletes it after the last.
 */
#include "tests/decoders/decode_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>

#include "platform/fs/paths.h"
#include "platform/text/encoding.h"
#include "tests/test_util.h"

namespace lyravox::test {

namespace {

// Wraps s in single quotes for the shell; an embedded quote becomes '\'' (close, escaped quote,
// reopen), so it's becomes 'it'\''s'.
std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Returns the command's whole stdout. A failed popen gives an empty result, and the exit status
// from pclose is dropped, so a failing tool shows only as empty or short output.
std::vector<uint8_t> Run(const std::string& command) {
  std::vector<uint8_t> out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  uint8_t buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.insert(out.end(), buf, buf + n);
  pclose(p);
  return out;
}

int FfprobeAudioField(const std::filesystem::path& path, const std::string& field) {
  std::vector<uint8_t> out = Run("ffprobe -v quiet -select_streams a:0 -show_entries stream=" + field +
                                 " -of csv=p=0 " + Quote(path.string()));
  // atoi of the single csv value: empty output, such as a file without an audio stream, gives 0.
  return std::atoi(std::string(out.begin(), out.end()).c_str());
}

}  // namespace

// The cap is checked before each fill, so the PCM can pass max_bytes by up to one buffer; ended
// stays false only when the cap stopped the loop rather than FillBuffer.
Decoded DecodeAll(const std::filesystem::path& path, const std::u16string& package, int32_t start_ms,
                  size_t max_bytes) {
  Decoded d;
  DecoderSource source(&d.open, &d.info, U16FromPath(path), package);
  if (Failed(d.open)) return d;
  d.format = source.format();
  d.duration = source.Duration();
  // Milliseconds become 100-ns units: 500 ms is 5,000,000.
  if (start_ms >= 0) d.seek = source.ChangeStart(int64_t(start_ms) * 10000);
  // Needed before the first FillBuffer; it also marks the next sample as a discontinuity.
  source.OnThreadStartPlay();
  MediaSample sample(kSourceBufferSize);
  while (d.pcm.size() < max_bytes) {
    sample.Reset();
    if (source.FillBuffer(&sample) != kSOk) {
      d.ended = true;
      break;
    }
    ++d.samples_delivered;
    d.pcm.insert(d.pcm.end(), sample.Pointer(), sample.Pointer() + sample.ActualDataLength());
  }
  return d;
}

// Unlike DecodeAll there is no byte cap and no seek, and ended is set however the loop stopped.
Decoded DecodeMember(const std::filesystem::path& archive, const std::string& member) {
  Decoded d;
  DecoderSource source(&d.open, &d.info, U16(member), U16FromPath(archive));
  if (Failed(d.open)) return d;
  d.format = source.format();
  MediaSample sample(kSourceBufferSize);
  while (true) {
    sample.Reset();
    if (source.FillBuffer(&sample) != kSOk) break;
    d.pcm.insert(d.pcm.end(), sample.Pointer(), sample.Pointer() + sample.ActualDataLength());
  }
  d.ended = true;
  return d;
}

std::vector<uint8_t> FfmpegPcm(const std::filesystem::path& path, const std::string& format, const std::string& extra) {
  return Run("ffmpeg -nostdin -v quiet -i " + Quote(path.string()) + " " + extra + " -f " + format + " -");
}

int FfprobeChannels(const std::filesystem::path& path) { return FfprobeAudioField(path, "channels"); }
int FfprobeSampleRate(const std::filesystem::path& path) { return FfprobeAudioField(path, "sample_rate"); }

std::vector<uint8_t> MpcdecPcm(const std::filesystem::path& path) {
  TempDir dir;
  std::string wav = (dir.path() / "ref.wav").string();
  // mpcdec's console output is merged into the pipe and discarded; the WAV it writes is converted
  // by FfmpegPcm before dir deletes it on return.
  Run("mpcdec " + Quote(path.string()) + " " + Quote(wav) + " 2>&1");
  return FfmpegPcm(wav);
}

std::vector<int16_t> Samples16(const std::vector<uint8_t>& pcm) {
  std::vector<int16_t> s(pcm.size() / 2);
  // Little-endian byte pairs; an odd trailing byte is dropped.
  for (size_t i = 0; i < s.size(); ++i) s[i] = int16_t(pcm[2 * i] | pcm[2 * i + 1] << 8);
  return s;
}

double SnrDb(const std::vector<int16_t>& ours, int ours_channels, const std::vector<int16_t>& ref, int ref_channels,
             int64_t ref_offset, int64_t frames) {
  int64_t n_ours = int64_t(ours.size()) / ours_channels;
  int64_t n_ref = int64_t(ref.size()) / ref_channels - ref_offset;
  // Only frames both buffers hold are compared: 1000 of ours against 1200 of ref with ref_offset
  // 300 compares 900.
  int64_t n = std::min(n_ours, n_ref);
  if (frames >= 0) n = std::min(n, frames);
  double signal = 0, error = 0;
  for (int64_t i = 0; i < n; ++i) {
    double r = ref[size_t((i + ref_offset) * ref_channels)];
    double o = ours[size_t(i * ours_channels)];
    signal += r * r;
    error += (r - o) * (r - o);
  }
  // 200 stands for identical signals, where the ratio would be infinite; with no frames to compare
  // error is 0 too, so that also gives 200.
  if (error == 0) return 200;
  return 10 * std::log10(signal / error);
}

int64_t BestOffset(const std::vector<int16_t>& ours, const std::vector<int16_t>& ref, int channels, int64_t position,
                   int64_t range, int64_t skip, int64_t count, double* snr_db) {
  int64_t best = 0;
  double best_error = -1, best_signal = 0;
  int64_t ref_frames = int64_t(ref.size()) / channels;
  int64_t our_frames = int64_t(ours.size()) / channels;
  // Tries all 2*range+1 offsets; frames whose ref index falls outside ref are skipped, and an
  // offset with no frames at all is ignored. The strict < keeps the most negative offset among
  // equal errors.
  for (int64_t off = -range; off <= range; ++off) {
    double signal = 0, error = 0;
    int64_t used = 0;
    for (int64_t i = skip; i < skip + count && i < our_frames; ++i) {
      int64_t j = position + off + i;
      if (j < 0 || j >= ref_frames) continue;
      double r = ref[size_t(j * channels)], o = ours[size_t(i * channels)];
      signal += r * r;
      error += (r - o) * (r - o);
      ++used;
    }
    if (used == 0) continue;
    if (best_error < 0 || error < best_error) {
      best_error = error;
      best_signal = signal;
      best = off;
    }
  }
  // 200 for an exact match; 0 when no offset overlapped ref at all, in which case the returned
  // offset is 0.
  if (snr_db) *snr_db = best_error == 0 ? 200 : best_error < 0 ? 0 : 10 * std::log10(best_signal / best_error);
  return best;
}

std::string ReadBytes(const std::filesystem::path& path) { return ReadFile(path); }

}  // namespace lyravox::test

namespace lyravox::test {
namespace {

// The TAK library is written into the data folder: keep every test binary's
// data folder private.
class PrivateDataRoot : public ::testing::Environment {
 public:
  // Runs before any test of the binary, so every test sees the private data root.
  void SetUp() override {
    dir_ = std::make_unique<TempDir>();
    SetDataRoot(dir_->path());
  }
  void TearDown() override { dir_.reset(); }

 private:
  std::unique_ptr<TempDir> dir_;
};

// Registered during static initialisation; gtest takes ownership of the environment object.
[[maybe_unused]] ::testing::Environment* const kPrivateDataRoot =
    ::testing::AddGlobalTestEnvironment(new PrivateDataRoot);

}  // namespace
}  // namespace lyravox::test
