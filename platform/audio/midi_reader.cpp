// The platform route for MID, MIDI and RMI: FluidSynth (from the MIDI module)
// renders the file with a General MIDI SoundFont at 44100 Hz stereo. The
// length and seek positions come from the file's tempo map.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/audio/midi_file.h"
#include "platform/audio/midi_module.h"
#include "platform/audio/pcm_reader.h"

namespace lyravox {
namespace {

// The one output rate: open_synth renders at it, Format reports it, and seconds from the tempo map
// become frames with it, so a 12.5 s file gives 551,250 frames.
constexpr int kRate = 44100;
// 64 << 20 bytes is 64 MiB; a larger file fails Open.
constexpr size_t kMaxMidiBytes = 64u << 20;

// Appends to *bytes in 64 KiB reads; false when the file cannot be opened or the running total
// would pass kMaxMidiBytes.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* bytes) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  uint8_t buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
    if (bytes->size() + n > kMaxMidiBytes) {
      std::fclose(f);
      return false;
    }
    bytes->insert(bytes->end(), buffer, buffer + n);
  }
  std::fclose(f);
  return true;
}

class MidiReader : public PcmReader {
 public:
  // The order matters: smf_ is a span into file_ and open_synth reads smf_, so file_ must be
  // complete before either and must not change afterwards. Any failing step returns false, and
  // OpenMidiReader then drops the reader.
  bool Open(const std::string& path) {
    if (!ReadWholeFile(path, &file_)) return false;
    const auto smf = FindSmfData(file_);
    if (!smf) return false;
    smf_ = *smf;
    const auto timing = ParseMidiTiming(smf_);
    if (!timing) return false;
    timing_ = *timing;
    const std::string soundfont = FindSoundFont();
    if (soundfont.empty()) return false;
    const MidiModule* midi = Midi();
    if (!midi) return false;
    synth_.reset(midi->open_synth(smf_, soundfont.c_str(), kRate));
    if (!synth_) return false;
    // Truncated to whole frames; Read lets the synth run past this for the ring-out.
    total_frames_ = static_cast<int64_t>(timing_.LengthSeconds() * kRate);
    return synth_->Start(0);
  }

  PcmFormat Format() const override { return {kRate, 2, 16}; }
  int64_t TotalFrames() const override { return total_frames_; }
  bool CanSeek() const override { return true; }

  int64_t Read(uint8_t* out, int64_t frames) override {
    // After the last event the notes ring out until a block is silent, for two
    // seconds at most (the player itself reports the end much later).
    if (!synth_ || ended_ || !synth_->Playing()) return 0;
    // Two seconds past the mapped length, 88,200 frames at 44100 Hz.
    const int64_t limit = total_frames_ + 2 * kRate;
    int64_t done = 0;
    while (done < frames && position_ < limit) {
      // At most 4096 frames a pass, never beyond the request or the limit, so the int cast cannot
      // overflow.
      const int n = static_cast<int>(std::min<int64_t>({frames - done, int64_t{4096}, limit - position_}));
      // 16-bit stereo is 4 bytes a frame, so frame done starts at byte done * 4.
      auto* dst = reinterpret_cast<int16_t*>(out + done * 4);
      if (!synth_->Render(dst, n)) break;
      // Silence is checked only past the mapped length: a block whose samples all lie within ±1 is
      // left out of done, and ended_ makes later Reads return 0 until a Seek.
      if (position_ >= total_frames_ && std::all_of(dst, dst + 2 * n, [](int16_t v) { return v >= -1 && v <= 1; })) {
        ended_ = true;
        break;
      }
      done += n;
      position_ += n;
      // The synth ending stops the loop only after this block is counted.
      if (!synth_->Playing()) break;
    }
    return done;
  }

  // The frame becomes seconds and the tempo map turns those into the tick to restart from, e.g.
  // frame 88,200 is 2.0 s. position_ and ended_ change only after Start succeeds.
  bool Seek(int64_t frame) override {
    if (frame < 0) return false;
    if (!synth_->Start(timing_.TickAt(static_cast<double>(frame) / kRate))) return false;
    position_ = frame;
    ended_ = false;
    return true;
  }

 private:
  std::vector<uint8_t> file_;
  std::span<const uint8_t> smf_;
  MidiTiming timing_;
  std::unique_ptr<MidiSynth> synth_;  // reads smf_: destroyed before file_
  int64_t total_frames_ = 0;
  // Frames returned since the last Start, counted from its seek frame.
  int64_t position_ = 0;
  bool ended_ = false;
};

}  // namespace

// LYRAVOX_SOUNDFONT wins only when it is set, non-empty and exists; otherwise the first listed
// path that exists.
std::string FindSoundFont() {
  if (const char* env = std::getenv("LYRAVOX_SOUNDFONT"); env && *env && std::filesystem::exists(env)) return env;
  for (const char* path : {"/usr/share/sounds/sf2/default-GM.sf2", "/usr/share/sounds/sf2/FluidR3_GM.sf2",
                           "/usr/share/sounds/sf2/TimGM6mb.sf2", "/usr/share/soundfonts/default.sf2",
                           "/usr/share/soundfonts/FluidR3_GM.sf2"}) {
    // This overload reports a failed check as absent instead of throwing.
    std::error_code ec;
    if (std::filesystem::exists(path, ec)) return path;
  }
  return {};
}

const MidiModule* Midi() {
  // Loaded on the first call only; the result, null included, is kept for the process.
  static const MidiModule* const module = LoadModuleTable<MidiModule>("MIDI support (FluidSynth)");
  return module;
}

std::unique_ptr<PcmReader> OpenMidiReader(const std::string& path) {
  auto reader = std::make_unique<MidiReader>();
  if (!reader->Open(path)) return nullptr;
  return reader;
}

}  // namespace lyravox
