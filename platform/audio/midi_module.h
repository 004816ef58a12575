#pragma once
// FluidSynth, reached through our module liblyravox_midi.so the first time a
// MIDI file plays. The program reads the file and its tempo map itself; the
// module only renders it.
#include <cstdint>
#include <span>

#include "platform/module_loader.h"

namespace lyravox {

// One MIDI file rendered by FluidSynth with a SoundFont, driven sample by
// sample (no audio driver of its own), as interleaved 16-bit stereo.
class MidiSynth {
 public:
  virtual ~MidiSynth() = default;
  // (Re)starts the file at tick with all notes off; false when FluidSynth
  // refuses the file.
  virtual bool Start(int64_t tick) = 0;
  // False once the file's events are all played (or it never started).
  virtual bool Playing() const = 0;
  // Renders frames; false on a synthesis error.
  virtual bool Render(int16_t* out, int frames) = 0;
};

struct MidiModule {
  static constexpr char kName[] = "midi";
  static constexpr uint32_t kVersion = 1;
  ModuleHeader header;
  // A synthesiser at rate with the SoundFont loaded, for the SMF bytes (which
  // must outlive it); null when FluidSynth cannot be set up or the SoundFont
  // not loaded.
  MidiSynth* (*open_synth)(std::span<const uint8_t> smf, const char* soundfont, int rate);
};

// The loaded module, or null when MIDI support is not available (said once on
// stderr).
const MidiModule* Midi();

}  // namespace lyravox
