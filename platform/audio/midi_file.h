#pragma once
// Standard MIDI file structure that playback needs: where the SMF data is
// (inside an RMI wrapper too) and the tempo map that turns ticks into time.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace lyravox {

struct MidiTiming {
  struct Tempo {
    int64_t tick;
    int64_t us_per_quarter;
  };
  int32_t ticks_per_quarter = 0;  // 0 with SMPTE time
  double smpte_ticks_per_second = 0;
  int64_t end_tick = 0;  // the last event of any track
  std::vector<Tempo> tempos;  // sorted by tick

  double SecondsAt(int64_t tick) const;
  int64_t TickAt(double seconds) const;
  double LengthSeconds() const { return SecondsAt(end_tick); }
};

// The SMF bytes of a .mid file or of the "data" chunk of a RIFF RMID file.
std::optional<std::span<const uint8_t>> FindSmfData(std::span<const uint8_t> file);
// Reads the header and every track's events; nothing when the data is not a
// well-formed MIDI file (truncated events end their track instead).
std::optional<MidiTiming> ParseMidiTiming(std::span<const uint8_t> smf);

}  // namespace lyravox
