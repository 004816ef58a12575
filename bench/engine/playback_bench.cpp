// Playback cost on the real clock into the null renderer: CPU time of the
// player and streaming threads (and the output thread) per second of audio,
// and the player thread's wake-ups per second. Also the time to render a
// ten-minute list on the simulated clock.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "engine/player.h"
#include "platform/text/encoding.h"
#include "playlist/playlist.h"

namespace lyravox {
namespace {

namespace fs = std::filesystem;

// A tone of seconds at 44.1 kHz stereo in a WAV file under the temp folder.
std::string ToneFile(const std::string& name, double seconds, double freq) {
  const fs::path path = fs::temp_directory_path() / ("lv_bench_" + name + ".wav");
  // A file of that name already present is returned as is, whatever seconds or freq ask for.
  if (fs::exists(path)) return path.string();
  const int64_t frames = static_cast<int64_t>(seconds * 44100);
  std::vector<int16_t> pcm(static_cast<size_t>(frames * 2));
  // Interleaved stereo: both channels of frame f get the same sample, amplitude 9000 of 32767.
  for (int64_t f = 0; f < frames; ++f)
    pcm[static_cast<size_t>(2 * f)] = pcm[static_cast<size_t>(2 * f + 1)] =
        static_cast<int16_t>(9000 * std::sin(2 * M_PI * freq * static_cast<double>(f) / 44100));
  // PCM byte count: e.g. 20 s gives 882000 frames × 2 channels × 2 bytes = 3528000.
  const uint32_t data = static_cast<uint32_t>(pcm.size() * 2);
  std::ofstream out(path, std::ios::binary);
  // Writes v little-endian in n bytes, as WAV headers require.
  auto put = [&](uint32_t v, int n) { for (int i = 0; i < n; ++i) out.put(static_cast<char>(v >> (8 * i))); };
  // The RIFF size is the 36 header bytes after it plus the data; the 16-byte fmt chunk declares
  // PCM (1) with 2 channels.
  out.write("RIFF", 4); put(36 + data, 4); out.write("WAVEfmt ", 8); put(16, 4); put(1, 2); put(2, 2);
  // 44100 Hz, byte rate 44100 × 4 = 176400, 4-byte frames, 16 bits per sample.
  put(44100, 4); put(176400, 4); put(4, 2); put(16, 2); out.write("data", 4); put(data, 4);
  out.write(reinterpret_cast<const char*>(pcm.data()), data);
  return path.string();
}

// CPU seconds of this process's threads by name, from the scheduler's
// nanosecond account (/proc/self/task/*/schedstat).
std::map<std::string, double> ThreadCpu() {
  std::map<std::string, double> cpu;
  for (const auto& task : fs::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm"), sched(task.path() / "schedstat");
    std::string name;
    double ns = 0;
    std::getline(comm, name);
    // schedstat's first field is nanoseconds on the CPU; threads sharing a name are summed, and
    // one without a readable value is left out.
    if (sched >> ns) cpu[name] += ns / 1e9;
  }
  return cpu;
}

void BM_PlaybackToNullRenderer(benchmark::State& state) {
  const std::string file = ToneFile("20s", 20.0, 440);
  constexpr double kWindow = 6.0;  // seconds measured, while the track plays
  for (auto _ : state) {
    AudioOutput output(RealClock(), CreateNullSink(RealClock()));
    Player player(RealClock(), output);
    Playlist list;
    PlaylistEntry e;
    e.path = Utf8ToUtf16(file);
    list.Append(e, false);
    player.SetPlaylist(&list);
    player.PlayCurrent();
    player.StartThread();
    // One second of play first keeps start-up and the first buffering outside the measured window.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const auto before = ThreadCpu();
    const int64_t wakeups_before = player.Wakeups();
    const int32_t position_before = player.Position();
    std::this_thread::sleep_for(std::chrono::duration<double>(kWindow));
    const auto after = ThreadCpu();
    // CPU is divided by the audio actually played, from the position's advance in milliseconds,
    // not by the wall-clock window.
    const double audio_seconds = (player.Position() - position_before) / 1000.0;
    const double wakeups = static_cast<double>(player.Wakeups() - wakeups_before);
    player.StopThread();
    output.Shutdown();
    // A thread missing after the window counts 0; one that first appeared within it counts from 0.
    auto used = [&](const char* name) { return after.count(name) ? after.at(name) - (before.count(name) ? before.at(name) : 0) : 0; };
    const double player_stream = used("lv-player") + used("lv-stream");
    state.counters["player+stream_cpu_%"] = 100.0 * player_stream / audio_seconds;
    state.counters["output_thread_cpu_%"] = 100.0 * used("lv-output") / audio_seconds;
    state.counters["player_wakeups_per_s"] = wakeups / kWindow;
    state.counters["audio_s"] = audio_seconds;
  }
}
BENCHMARK(BM_PlaybackToNullRenderer)->Iterations(1)->Unit(benchmark::kSecond);

void BM_RenderTenMinutesSimulated(benchmark::State& state) {
  std::vector<std::string> files;
  // Ten distinct 60-second tones, 300 to 660 Hz in 40 Hz steps: ten minutes in all.
  for (int i = 0; i < 10; ++i) files.push_back(ToneFile("60s_" + std::to_string(i), 60.0, 300 + 40 * i));
  for (auto _ : state) {
    SimulatedClock clock;
    AudioOutput output(clock, CreateNullSink(clock));
    Player player(clock, output);
    Playlist list;
    for (const auto& f : files) {
      PlaylistEntry e;
      e.path = Utf8ToUtf16(f);
      list.Append(e, false);
    }
    player.SetPlaylist(&list);
    player.PlayCurrent();
    player.StartThread();
    while (!player.Idle()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    state.counters["simulated_s"] = clock.NowMs() / 1000.0;
    player.StopThread();
    output.Shutdown();
  }
}
BENCHMARK(BM_RenderTenMinutesSimulated)->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lyravox

BENCHMARK_MAIN();
