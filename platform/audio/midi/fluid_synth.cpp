// liblyravox_midi.so: FluidSynth rendering a MIDI file for the platform route's
// MIDI reader (platform/audio/midi_reader.cpp).
#include <fluidsynth.h>

#include <algorithm>
#include <memory>

#include "platform/audio/midi_module.h"

namespace lyravox {
namespace {

// smf_ views bytes the caller owns; every Start loads them into a new player. Open must succeed
// before Start and Render are used.
class FluidMidiSynth final : public MidiSynth {
 public:
  explicit FluidMidiSynth(std::span<const uint8_t> smf) : smf_(smf) {}

  ~FluidMidiSynth() override {
    StopPlayer();
    if (synth_) delete_fluid_synth(synth_);
    if (settings_) delete_fluid_settings(settings_);
  }

  bool Open(const char* soundfont, int rate) {
    settings_ = new_fluid_settings();
    if (!settings_) return false;
    fluid_settings_setnum(settings_, "synth.sample-rate", rate);
    // Sample timing makes the player advance with the rendered samples rather than the wall clock,
    // so rendering faster than real time keeps events in place.
    fluid_settings_setstr(settings_, "player.timing-source", "sample");
    fluid_settings_setint(settings_, "synth.lock-memory", 0);
    synth_ = new_fluid_synth(settings_);
    return synth_ && fluid_synth_sfload(synth_, soundfont, 1) != FLUID_FAILED;
  }

  // Replaces any earlier player and resets the synth so notes from before stop. The tick is
  // clamped to the int that fluid_player_seek takes.
  bool Start(int64_t tick) override {
    StopPlayer();
    fluid_synth_system_reset(synth_);
    player_ = new_fluid_player(synth_);
    if (!player_ || fluid_player_add_mem(player_, smf_.data(), smf_.size()) != FLUID_OK) return false;
    if (tick > 0) fluid_player_seek(player_, static_cast<int>(std::min<int64_t>(tick, 0x7FFFFFFF)));
    return fluid_player_play(player_) == FLUID_OK;
  }

  bool Playing() const override { return player_ && fluid_player_get_status(player_) == FLUID_PLAYER_PLAYING; }

  bool Render(int16_t* out, int frames) override {
    // Left and right go into the same buffer at offsets 0 and 1 with a stride of 2, so out must
    // hold frames times two samples.
    return fluid_synth_write_s16(synth_, frames, out, 0, 2, out, 1, 2) == FLUID_OK;
  }

 private:
  void StopPlayer() {
    if (!player_) return;
    fluid_player_stop(player_);
    delete_fluid_player(player_);
    player_ = nullptr;
  }

  std::span<const uint8_t> smf_;
  fluid_settings_t* settings_ = nullptr;
  fluid_synth_t* synth_ = nullptr;
  fluid_player_t* player_ = nullptr;
};

MidiSynth* OpenSynth(std::span<const uint8_t> smf, const char* soundfont, int rate) {
  auto synth = std::make_unique<FluidMidiSynth>(smf);
  if (!synth->Open(soundfont, rate)) return nullptr;
  return synth.release();
}

const MidiModule kTable = {{MidiModule::kName, MidiModule::kVersion}, OpenSynth};

}  // namespace
}  // namespace lyravox

extern "C" __attribute__((visibility("default"))) const lyravox::ModuleHeader* lyravox_module() {
  // A file FluidSynth dislikes simply fails to open; its log lines go nowhere.
  for (int level = FLUID_PANIC; level < LAST_LOG_LEVEL; ++level) fluid_set_log_function(level, nullptr, nullptr);
  return &lyravox::kTable.header;
}
