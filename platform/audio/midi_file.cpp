/*
 * Locates Standard MIDI File data, either bare or inside a RIFF RMID wrapper, and scans its tracks
 * for tempo changes and the last event tick. It then converts between ticks and seconds, using
 * those tempos or an SMPTE division. A track's scan stops quietly at its first malformed or
 * truncated event and keeps what it read before. ParseMidiTiming sorts the tempos of all tracks by
 * tick, and SecondsAt and TickAt rely on that order as they walk them.
 */
#include "platform/audio/midi_file.h"

#include <algorithm>
#include <cstring>

#include "platform/byte_order.h"

namespace lyravox {
namespace {

// A variable-length quantity of at most four bytes; false past the end.
bool ReadVlq(const uint8_t*& p, const uint8_t* end, uint32_t* value) {
  // Each byte adds seven bits and a set high bit means more follow, so 0x81 0x00 gives 128; a
  // fifth byte fails.
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) {
    if (p >= end) return false;
    const uint8_t b = *p++;
    v = (v << 7) | (b & 0x7F);
    if (!(b & 0x80)) {
      *value = v;
      return true;
    }
  }
  return false;
}

// Accumulates delta times into an absolute tick, records tempo events, and raises end_tick to the
// tick of each complete event.
void ParseTrack(const uint8_t* p, const uint8_t* end, MidiTiming* timing) {
  int64_t tick = 0;
  uint8_t running = 0;
  while (p < end) {
    uint32_t delta;
    if (!ReadVlq(p, end, &delta)) return;
    tick += delta;
    if (p >= end) return;
    uint8_t status = *p;
    // A status byte is consumed; a data byte reuses the running status, and with none the track
    // ends.
    if (status & 0x80) {
      ++p;
    } else if (running) {
      status = running;
    } else {
      return;
    }
    if (status == 0xFF) {
      if (p >= end) return;
      const uint8_t type = *p++;
      uint32_t len;
      if (!ReadVlq(p, end, &len) || len > static_cast<uint32_t>(end - p)) return;
      if (type == 0x51 && len == 3) {
        // The tempo is a big-endian count of microseconds per quarter; for example, 07 A1 20 is
        // 500000.
        const int64_t us = (int64_t{p[0]} << 16) | (p[1] << 8) | p[2];
        if (us > 0) timing->tempos.push_back({tick, us});
      }
      p += len;
      timing->end_tick = std::max(timing->end_tick, tick);
      if (type == 0x2F) return;  // end of track
      continue;
    }
    // A sysex message is length-prefixed and skipped whole; it does not change the running status.
    if (status == 0xF0 || status == 0xF7) {
      uint32_t len;
      if (!ReadVlq(p, end, &len) || len > static_cast<uint32_t>(end - p)) return;
      p += len;
      timing->end_tick = std::max(timing->end_tick, tick);
      continue;
    }
    if (status >= 0xF0) return;  // system messages do not belong in a file
    running = status;
    // Program change and channel pressure take one data byte; the other channel messages take two.
    const int data_bytes = (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 1 : 2;
    if (end - p < data_bytes) return;
    p += data_bytes;
    timing->end_tick = std::max(timing->end_tick, tick);
  }
}

}  // namespace

// Returns the whole file when it starts with MThd; otherwise it walks the RIFF chunks from offset
// 12 looking for the data chunk.
std::optional<std::span<const uint8_t>> FindSmfData(std::span<const uint8_t> file) {
  if (file.size() >= 14 && std::memcmp(file.data(), "MThd", 4) == 0) return file;
  if (file.size() < 12 || std::memcmp(file.data(), "RIFF", 4) != 0 || std::memcmp(file.data() + 8, "RMID", 4) != 0) {
    return std::nullopt;
  }
  size_t pos = 12;
  while (pos + 8 <= file.size()) {
    const uint32_t len = Le32(file.data() + pos + 4);
    if (len > file.size() - pos - 8) return std::nullopt;
    if (std::memcmp(file.data() + pos, "data", 4) == 0) {
      auto data = file.subspan(pos + 8, len);
      if (data.size() >= 14 && std::memcmp(data.data(), "MThd", 4) == 0) return data;
      return std::nullopt;
    }
    // Chunks are padded to an even length, so a 5-byte chunk at 12 puts the next one at 26.
    pos += 8 + len + (len & 1);
  }
  return std::nullopt;
}

std::optional<MidiTiming> ParseMidiTiming(std::span<const uint8_t> smf) {
  if (smf.size() < 14 || std::memcmp(smf.data(), "MThd", 4) != 0) return std::nullopt;
  const uint32_t header_len = Be32(smf.data() + 4);
  // The header must be at least 6 bytes; the track count is at offset 10 and the division at 12.
  if (header_len < 6 || header_len > smf.size() - 8) return std::nullopt;
  const uint16_t tracks = Be16(smf.data() + 10);
  const uint16_t division = Be16(smf.data() + 12);
  MidiTiming timing;
  if (division & 0x8000) {
    // The high byte is a negative frame rate and the low byte is ticks per frame; for example,
    // 0xE728 gives 25 fps × 40, which is 1000 ticks a second, and 29 stands for 29.97.
    const int fps = -static_cast<int8_t>(division >> 8);
    const int per_frame = division & 0xFF;
    if (fps <= 0 || per_frame == 0) return std::nullopt;
    timing.smpte_ticks_per_second = (fps == 29 ? 29.97 : fps) * per_frame;
  } else {
    if (division == 0) return std::nullopt;
    timing.ticks_per_quarter = division;
  }
  size_t pos = 8 + header_len;
  int found = 0;
  // Non-MTrk chunks are skipped. A truncated track is scanned as far as its bytes go, and then the
  // walk stops.
  while (found < tracks && pos + 8 <= smf.size()) {
    const uint32_t len = Be32(smf.data() + pos + 4);
    const size_t body = pos + 8;
    const size_t avail = smf.size() - body;
    if (std::memcmp(smf.data() + pos, "MTrk", 4) == 0) {
      ParseTrack(smf.data() + body, smf.data() + body + std::min<size_t>(len, avail), &timing);
      ++found;
    }
    if (len > avail) break;
    pos = body + len;
  }
  if (found == 0) return std::nullopt;
  // The stable sort keeps tempos at the same tick in track order, so the later track's tempo is
  // the one that takes effect.
  std::stable_sort(timing.tempos.begin(), timing.tempos.end(), [](const auto& a, const auto& b) { return a.tick < b.tick; });
  return timing;
}

// Sums each tempo segment before tick. For example, at 480 ticks per quarter with 250000 µs at
// tick 960, tick 1440 is 1.0 s plus 0.25 s, which is 1.25 s.
double MidiTiming::SecondsAt(int64_t tick) const {
  if (smpte_ticks_per_second > 0) return tick / smpte_ticks_per_second;
  double seconds = 0;
  int64_t at = 0, us = 500000;  // 120 beats per minute until a tempo says otherwise
  for (const Tempo& t : tempos) {
    // A tempo at or after tick does not affect the time up to it.
    if (t.tick >= tick) break;
    seconds += static_cast<double>(t.tick - at) * us / 1e6 / ticks_per_quarter;
    at = t.tick;
    us = t.us_per_quarter;
  }
  return seconds + static_cast<double>(tick - at) * us / 1e6 / ticks_per_quarter;
}

// The inverse of SecondsAt: it stops at the segment that contains target, so 1.25 s in the example
// above gives tick 1440.
int64_t MidiTiming::TickAt(double target) const {
  if (smpte_ticks_per_second > 0) return static_cast<int64_t>(target * smpte_ticks_per_second);
  double seconds = 0;
  int64_t at = 0, us = 500000;
  for (const Tempo& t : tempos) {
    const double span = static_cast<double>(t.tick - at) * us / 1e6 / ticks_per_quarter;
    if (seconds + span > target) break;
    seconds += span;
    at = t.tick;
    us = t.us_per_quarter;
  }
  return at + static_cast<int64_t>((target - seconds) * 1e6 / us * ticks_per_quarter);
}

}  // namespace lyravox
