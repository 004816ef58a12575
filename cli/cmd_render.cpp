// lyravox-cli render [--out OUT.wav] [--gapless on|off] [--repeat 0|1|2] [--random]
//                    [--volume 0..100] [--max-ms MS] ITEM...
// Plays a fresh list through the real player thread, graphs and scope filter
// into a WAV renderer on the simulated clock: as fast as the machine allows and
// the same output for the same input. One JSON line per notification, then the
// size of what was heard. --max-ms ends a list that repeats forever (default
// two hours of output).
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <vector>

#include "cli/cli.h"
#include "engine/player.h"
#include "platform/audio/audio_sink.h"
#include "platform/fs/paths.h"
#include "platform/text/encoding.h"
#include "playlist/file_adder.h"
#include "playlist/location.h"
#include "playlist/playlist.h"
#include "playlist/random_cycle.h"

namespace lyravox::cli {
namespace {

// The numbers the output gives the player's events.
constexpr uint32_t kEntryChangedNumber = 1034, kPlayerStateNumber = 1054, kSwitchingNumber = 1055;

constexpr char kUsage[] =
    "render [--out OUT.wav] [--gapless on|off] [--repeat 0|1|2] [--random] [--volume 0..100] [--max-ms MS] ITEM...";

// Files, folders, sheets, archives and playlists, as the program adds them.
void AddItems(Playlist& list, const std::vector<std::string>& items) {
  for (const std::string& item : items) {
    const std::u16string path = ResolveLocation(U16(item), {});
    if (IsExistingFolder(path)) AddFolder(list, path, true);
    else AddPath(list, path, true);
  }
}

bool ParseInt(const std::string& text, int64_t lo, int64_t hi, int64_t* out) {
  try {
    size_t used = 0;
    const long long v = std::stoll(text, &used);
    if (used != text.size() || v < lo || v > hi) return false;
    *out = v;
    return true;
  } catch (...) {
    return false;
  }
}

// Frames and rate from the header our WAV sink writes.
bool ReadWavSize(const std::string& path, int64_t* frames, int64_t* rate) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  uint8_t h[44];
  const bool ok = std::fread(h, 1, sizeof h, f) == sizeof h;
  std::fclose(f);
  if (!ok) return false;
  const auto get = [&](int at, int n) {
    uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = (v << 8) | h[at + i];
    return v;
  };
  const uint32_t block = get(32, 2);
  *rate = get(24, 4);
  *frames = block ? get(40, 4) / block : 0;
  return true;
}

int RunRender(const std::vector<std::string>& args) {
  const Options o = ParseOptions(args, {"--out", "--gapless", "--repeat", "--volume", "--max-ms"});
  if (o.positional.empty()) return BadUsage(kUsage);
  for (const auto& [name, value] : o.named) {
    if (name != "--out" && name != "--gapless" && name != "--repeat" && name != "--random" && name != "--volume" &&
        name != "--max-ms")
      return BadUsage(kUsage);
  }
  const std::string gapless = o.Get("--gapless", "on");
  int64_t repeat = 0, volume = 88, max_ms = 2 * 3600 * 1000;
  if ((gapless != "on" && gapless != "off") || !ParseInt(o.Get("--repeat", "0"), 0, 2, &repeat) ||
      !ParseInt(o.Get("--volume", "88"), 0, 100, &volume) || !ParseInt(o.Get("--max-ms", std::to_string(max_ms)), 1, INT32_MAX, &max_ms)) {
    return BadUsage(kUsage);
  }
  std::string out = o.Get("--out");
  const bool keep = !out.empty();
  if (!keep) out = (TempFolder() / ("~LVrender" + std::to_string(::getpid()) + ".wav")).string();
  if (FILE* probe = std::fopen(out.c_str(), "ab")) std::fclose(probe);
  else return Fail("cannot write " + out);
  std::remove(out.c_str());

  SeedRandomCycle(1);  // the same input gives the same order
  Playlist list;
  AddItems(list, o.positional);

  SetUiThread();
  SimulatedClock clock;
  int64_t frames = 0, rate = 0;
  {
    AudioOutput output(clock, CreateWavSink(clock, out));
    Player player(clock, output);
    player.SetPlaylist(&list);
    player.SetGapless(gapless == "on");
    player.SetRepeat(static_cast<int32_t>(repeat));
    player.SetRandom(o.Has("--random"));
    player.SetVolume(static_cast<int32_t>(volume));
    const int64_t t0 = clock.NowMs();
    // Each of the player's events as one line, under the number the output
    // format gives it.
    auto print = [&](uint32_t msg) {
      int index = -1;
      const auto entries = list.Snapshot();
      for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].playing) index = static_cast<int>(i);
      std::cout << JsonObject().Add("at_ms", clock.NowMs() - t0).Add("msg", msg).Add("index", index).Str() << "\n";
    };
    std::vector<Subscription> heard;
    heard.push_back(Events<EntryChanged>().Subscribe([&](const EntryChanged&) { print(kEntryChangedNumber); }));
    heard.push_back(Events<PlayerState>().Subscribe([&](const PlayerState&) { print(kPlayerStateNumber); }));
    heard.push_back(Events<PlayerSwitching>().Subscribe([&](const PlayerSwitching&) { print(kSwitchingNumber); }));
    player.SetNotify(true);
    // The command waits in the mailbox before the thread starts, so time
    // begins with the first track.
    player.PlayCurrent();
    player.StartThread();
    bool stopping = false;
    while (!player.Idle()) {
      DispatchMessages();
      if (!stopping && clock.NowMs() - t0 >= max_ms) {
        player.Stop();
        stopping = true;
      }
      WaitForMessages(2);
    }
    player.StopThread();
    DispatchMessages();
    player.SetNotify(false);
    output.Shutdown();
  }
  if (!ReadWavSize(out, &frames, &rate)) {
    // Nothing was heard: an empty sound file.
    frames = rate = 0;
    if (keep) {
      auto sink = CreateWavSink(clock, out);
      sink->Open({44100, 2, 16});
      sink->Close();
    }
  }
  if (!keep) std::remove(out.c_str());
  std::cout << JsonObject().Add("frames", frames).Add("sample_rate", rate).Str() << "\n";
  return 0;
}

const Registration kRender("render", kUsage, RunRender);

}  // namespace
}  // namespace lyravox::cli
