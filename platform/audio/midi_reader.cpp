// The platform route for MID, MIDI and RMI: FluidSynth renders the file with a
// General MIDI SoundFont at 44100 Hz stereo, driven sample by sample (no audio
// driver of its own). The length and seek positions come from the file's
// tempo map.
#include <fluidsynth.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <vector>

#include "platform/audio/midi_file.h"
#include "platform/audio/pcm_reader.h"

namespace lyravox {
namespace {

constexpr int kRate = 44100;
constexpr size_t kMaxMidiBytes = 64u << 20;

void SilenceFluidLogs() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (int level = FLUID_PANIC; level < LAST_LOG_LEVEL; ++level) fluid_set_log_function(level, nullptr, nullptr);
  });
}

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
  ~MidiReader() override {
    if (player_) {
      fluid_player_stop(player_);
      delete_fluid_player(player_);
    }
    if (synth_) delete_fluid_synth(synth_);
    if (settings_) delete_fluid_settings(settings_);
  }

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
    SilenceFluidLogs();
    settings_ = new_fluid_settings();
    if (!settings_) return false;
    fluid_settings_setnum(settings_, "synth.sample-rate", kRate);
    fluid_settings_setstr(settings_, "player.timing-source", "sample");
    fluid_settings_setint(settings_, "synth.lock-memory", 0);
    synth_ = new_fluid_synth(settings_);
    if (!synth_ || fluid_synth_sfload(synth_, soundfont.c_str(), 1) == FLUID_FAILED) return false;
    total_frames_ = static_cast<int64_t>(timing_.LengthSeconds() * kRate);
    return StartPlayer(0);
  }

  PcmFormat Format() const override { return {kRate, 2, 16}; }
  int64_t TotalFrames() const override { return total_frames_; }
  bool CanSeek() const override { return true; }

  int64_t Read(uint8_t* out, int64_t frames) override {
    // After the last event the notes ring out until a block is silent, for two
    // seconds at most (the player itself reports the end much later).
    if (!player_ || ended_ || fluid_player_get_status(player_) != FLUID_PLAYER_PLAYING) return 0;
    const int64_t limit = total_frames_ + 2 * kRate;
    int64_t done = 0;
    while (done < frames && position_ < limit) {
      const int n = static_cast<int>(std::min<int64_t>({frames - done, int64_t{4096}, limit - position_}));
      auto* dst = reinterpret_cast<int16_t*>(out + done * 4);
      if (fluid_synth_write_s16(synth_, n, dst, 0, 2, dst, 1, 2) != FLUID_OK) break;
      if (position_ >= total_frames_ && std::all_of(dst, dst + 2 * n, [](int16_t v) { return v >= -1 && v <= 1; })) {
        ended_ = true;
        break;
      }
      done += n;
      position_ += n;
      if (fluid_player_get_status(player_) != FLUID_PLAYER_PLAYING) break;
    }
    return done;
  }

  bool Seek(int64_t frame) override {
    if (frame < 0) return false;
    if (!StartPlayer(timing_.TickAt(static_cast<double>(frame) / kRate))) return false;
    position_ = frame;
    ended_ = false;
    return true;
  }

 private:
  bool StartPlayer(int64_t tick) {
    if (player_) {
      fluid_player_stop(player_);
      delete_fluid_player(player_);
      player_ = nullptr;
    }
    fluid_synth_system_reset(synth_);
    player_ = new_fluid_player(synth_);
    if (!player_ || fluid_player_add_mem(player_, smf_.data(), smf_.size()) != FLUID_OK) return false;
    if (tick > 0) fluid_player_seek(player_, static_cast<int>(std::min<int64_t>(tick, 0x7FFFFFFF)));
    return fluid_player_play(player_) == FLUID_OK;
  }

  std::vector<uint8_t> file_;
  std::span<const uint8_t> smf_;
  MidiTiming timing_;
  fluid_settings_t* settings_ = nullptr;
  fluid_synth_t* synth_ = nullptr;
  fluid_player_t* player_ = nullptr;
  int64_t total_frames_ = 0;
  int64_t position_ = 0;
  bool ended_ = false;
};

}  // namespace

std::string FindSoundFont() {
  if (const char* env = std::getenv("LYRAVOX_SOUNDFONT"); env && *env && std::filesystem::exists(env)) return env;
  for (const char* path : {"/usr/share/sounds/sf2/default-GM.sf2", "/usr/share/sounds/sf2/FluidR3_GM.sf2",
                           "/usr/share/sounds/sf2/TimGM6mb.sf2", "/usr/share/soundfonts/default.sf2",
                           "/usr/share/soundfonts/FluidR3_GM.sf2"}) {
    std::error_code ec;
    if (std::filesystem::exists(path, ec)) return path;
  }
  return {};
}

std::unique_ptr<PcmReader> OpenMidiReader(const std::string& path) {
  auto reader = std::make_unique<MidiReader>();
  if (!reader->Open(path)) return nullptr;
  return reader;
}

}  // namespace lyravox
