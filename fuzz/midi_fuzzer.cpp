// MIDI files: the RMI wrapper, the header and every track's events, and the
// tempo map turning ticks into time and back.
#include <cmath>

#include "fuzz/fuzz_util.h"
#include "platform/audio/midi_file.h"

using namespace lyravox;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto smf = FindSmfData({data, size});
  if (!smf) return 0;
  const auto timing = ParseMidiTiming(*smf);
  if (!timing) return 0;
  for (size_t i = 1; i < timing->tempos.size(); ++i)
    if (timing->tempos[i].tick < timing->tempos[i - 1].tick) __builtin_trap();  // sorted by tick
  const double length = timing->LengthSeconds();
  if (std::isfinite(length)) timing->TickAt(length / 2);
  return 0;
}
