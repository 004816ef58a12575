// The info view: one frame of a 320 x 200 view with Chinese lyrics and a
// picture (and the same with a document of 240,000 stamps and lines of
// 8,000 characters), and how far the line shown lags the audible position
// while a track plays on the real clock into the null sink. Off-screen unless
// QT_QPA_PLATFORM says otherwise.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/player.h"
#include "playback/engine_playback.h"
#include "gfx/surface.h"
#include "gui/gui_tick.h"
#include "gui/window_canvas.h"
#include "lyrics/lyrics_holder.h"
#include "lyrics/picture_holder.h"
#include "platform/audio/audio_output.h"
#include "platform/audio/audio_sink.h"
#include "platform/clock.h"
#include "platform/ui/gui_application.h"
#include "playlist/playlist.h"
#include "views/info/info_view.h"
#include "views/program_windows.h"

namespace lyravox {
namespace {

namespace fs = std::filesystem;

fs::path BenchDir() {
  static const fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / ("lyravox_info_bench_" + std::to_string(::getpid()));
    fs::create_directories(d);
    return d;
  }();
  return dir;
}

void WriteText(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// A silent 16-bit stereo WAV of `seconds`.
fs::path SilentWav(int seconds) {
  const fs::path path = BenchDir() / "silence.wav";
  const uint32_t rate = 44100, bytes = rate * 4 * static_cast<uint32_t>(seconds);
  std::ofstream f(path, std::ios::binary);
  auto u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
  f << "RIFF";
  u32(36 + bytes);
  f << "WAVEfmt ";
  u32(16), u16(1), u16(2), u32(rate), u32(rate * 4), u16(4), u16(16);
  f << "data";
  u32(bytes);
  std::vector<char> zeros(bytes);
  f.write(zeros.data(), static_cast<std::streamsize>(zeros.size()));
  return path;
}

std::string ChineseLrc(int stamps, int step_ms, size_t extra_chars) {
  const char* lines[] = {"故事的小黄花", "从出生那年就飘着", "童年的荡秋千", "随记忆一直晃到现在",
                         "Re So So Si Do Si La", "吹着前奏望着天空", "我想起花瓣试着掉落"};
  std::string lrc;
  for (int i = 0; i < stamps; ++i) {
    const int t = i * step_ms;
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "[%02d:%02d.%03d]", t / 60000, t / 1000 % 60, t % 1000);
    lrc += stamp;
    lrc += lines[i % 7];
    if (extra_chars && i % 20000 == 2) lrc += std::string(extra_chars, 'x');
    lrc += "\n";
  }
  return lrc;
}

// A player on the real clock playing into the null sink, a playlist of one
// track with linked lyrics, and the view.
struct Bench {
  Bench() : output(RealClock(), CreateNullSink(RealClock())), player(RealClock(), output) {
    EnsureGuiApplication();
    SetGuiClock(nullptr);
    player.SetPlaylist(&list);
    TheWindows().playback = &playback;
  }
  ~Bench() {
    view.Destroy();
    player.StopThread();
    TheWindows() = ProgramWindows{};
    output.Shutdown();
    LyricsHolder::Instance().CurrentLyrics(nullptr);
    PictureHolder::Instance().CurrentPictures(nullptr);
  }
  void Track(const fs::path& audio, const fs::path& lyrics, const fs::path& picture) {
    PlaylistEntry e;
    e.path = audio.u16string();
    e.lyrics = lyrics.u16string();
    e.picture = picture.u16string();
    e.title = u"晴天";
    list.SetCurrent(list.Append(e, false));
    view.Create(nullptr);
    view.Open(false);
    view.SettleLoads();
  }
  AudioOutput output;
  Player player;
  EnginePlayback playback{player, nullptr};
  Playlist list;
  InfoView view;
};

void FrameBench(benchmark::State& state, int stamps, size_t extra_chars) {
  Bench b;
  WriteText(BenchDir() / "frame.lrc", ChineseLrc(stamps, 100, extra_chars));
  fs::copy_file(fs::path(LYRAVOX_TEST_DATA) / "gfx/picture.jpg", BenchDir() / "cover.jpg",
                fs::copy_options::overwrite_existing);
  b.Track(BenchDir() / "song.mp3", BenchDir() / "frame.lrc", BenchDir() / "cover.jpg");
  b.view.ChangeCorrection(stamps / 2 * 100 + 50);  // the middle of the document
  for (int i = 0; i < 30; ++i) b.view.Tick(true);
  const ScreenRect r = b.view.screen_rect();
  Surface& canvas = WindowCanvas(&b.view, r.w, r.h + GuiWindow::kBand);
  for (auto _ : state) {
    b.view.SetDirty();
    b.view.Paint(canvas);
    benchmark::DoNotOptimize(canvas.Pixel(r.w / 2, r.h / 2));
  }
  state.counters["stamps"] = b.view.content().lyrics->StampCount();
}

void BM_InfoFrame(benchmark::State& state) { FrameBench(state, 60, 0); }
BENCHMARK(BM_InfoFrame)->Unit(benchmark::kMillisecond);

// Lines of 8,000 characters: the reader ends a file at a longer line (8,192 units).
void BM_InfoFrameHugeDocument(benchmark::State& state) { FrameBench(state, 240000, 8000); }
BENCHMARK(BM_InfoFrameHugeDocument)->Unit(benchmark::kMillisecond)->Iterations(50);

// The window thread while the worker reads a document of 240,000 stamps: the
// longest tick until the lyrics arrive (the load itself is off this thread).
void BM_InfoTickWhileLoading(benchmark::State& state) {
  WriteText(BenchDir() / "huge.lrc", ChineseLrc(240000, 100, 0));
  double worst_ms = 0, ticks = 0;
  for (auto _ : state) {
    Bench b;
    PlaylistEntry e;
    e.path = (BenchDir() / "song.mp3").u16string();
    e.lyrics = (BenchDir() / "huge.lrc").u16string();
    b.list.SetCurrent(b.list.Append(e, false));
    b.view.Create(nullptr);
    b.view.Open(false);
    while (b.view.content().lyrics->StampCount() == 0 && ticks < 2000) {
      const auto t0 = std::chrono::steady_clock::now();
      b.view.SetDirty();
      b.view.Tick(true);
      const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - t0;
      worst_ms = std::max(worst_ms, took.count()), ++ticks;
      std::this_thread::sleep_for(std::chrono::milliseconds(kGuiTickMs));
    }
  }
  state.counters["worst_tick_ms"] = worst_ms;
  state.counters["ticks_until_loaded"] = ticks;
}
BENCHMARK(BM_InfoTickWhileLoading)->Iterations(1)->Unit(benchmark::kMillisecond);

// Plays 3 s of a track with a line every 150 ms, ticking the view every 40 ms
// as the program does; for each line, the lag is how far the audible position
// had passed the line's stamp when a presented frame first showed it
// (negative: shown that much before it was heard).
void BM_InfoLineLag(benchmark::State& state) {
  Bench b;
  const int step = 150, stamps = 20;
  WriteText(BenchDir() / "lag.lrc", ChineseLrc(stamps, step, 0));
  b.Track(SilentWav(4), BenchDir() / "lag.lrc", {});
  std::vector<double> lags;
  for (auto _ : state) {
    b.player.StartThread();
    b.player.PlayCurrent();
    int shown = -1;
    auto next = std::chrono::steady_clock::now();
    for (int tick = 0; tick < 3000 / kGuiTickMs; ++tick) {
      next += std::chrono::milliseconds(kGuiTickMs);
      std::this_thread::sleep_until(next);
      b.view.SetDirty();
      b.view.Tick(true);  // locates and presents
      const int32_t heard = b.player.Position();
      const int line = b.view.current_line();
      if (line > shown && line < stamps) {
        for (int s = std::max(shown + 1, 1); s <= line; ++s) lags.push_back(heard - s * step);
        shown = line;
      }
    }
    b.player.Stop();
    b.player.StopThread();
  }
  double sum = 0, worst = -1e9, abs_sum = 0;
  for (double l : lags) sum += l, abs_sum += std::abs(l), worst = std::max(worst, l);
  const double n = std::max<size_t>(1, lags.size());
  state.counters["lines"] = static_cast<double>(lags.size());
  state.counters["lag_mean_ms"] = sum / n;
  state.counters["lag_abs_mean_ms"] = abs_sum / n;
  state.counters["lag_worst_ms"] = worst;
}
BENCHMARK(BM_InfoLineLag)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lyravox

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  std::filesystem::remove_all(lyravox::BenchDir());
  return 0;
}
