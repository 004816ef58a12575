// One frame of the playlist window with a 100,000-entry playing list, in both
// views, scrolled to the middle: only the rows on screen cost anything, so a
// frame stays far inside the 40-ms tick (the bar is 8 ms). Also the memory a
// list of that size adds to the window: no surface per row is kept. Off-screen
// unless QT_QPA_PLATFORM says otherwise.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "gfx/surface.h"
#include "gui/window_canvas.h"
#include "platform/fs/paths.h"
#include "platform/ui/gui_application.h"
#include "playlist/playlist.h"
#include "playlist/playlist_manager.h"
#include "views/playlist/playlist_window.h"
#include "views/program_windows.h"

namespace lyravox {
namespace {

constexpr int kEntries = 100000;

struct Bench {
  Bench() : manager(fs::temp_directory_path() / ("lyravox-bench-" + std::to_string(getpid()))) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    EnsureGuiApplication();
    manager.StartUp();
    TheWindows().manager = &manager;
    Playlist& list = manager.PlayingList();
    for (int i = 0; i < kEntries; ++i) {
      PlaylistEntry e;
      const std::string n = std::to_string(i);
      e.title = u"第 " + std::u16string(n.begin(), n.end()) + u" 首 · 晴天 (Live)";
      e.artist = u"周杰伦";
      e.album = u"叶惠美";
      e.path = u"/music/" + std::u16string(n.begin(), n.end()) + u".mp3";
      e.time = 180000 + i % 120000;
      e.rating = static_cast<int16_t>(i % 6);
      list.Append(e, false);
    }
    list.Renumber();
    list.SetCurrent(kEntries / 2 + 3);
    for (int i = kEntries / 2; i < kEntries / 2 + 4; ++i) list.Select(i);
    malloc_trim(0);
    before_window = mallinfo2().uordblks;
    window.Create(nullptr);
    window.Open(false, false);
    window.now_rows().SetScroll(kEntries / 2 * 18);
    after_window = mallinfo2().uordblks;
    // Nothing is saved from here on: the lists' folder is not needed any more.
    std::error_code ec;
    fs::remove_all(manager.ManagerFile().parent_path(), ec);
  }
  PlaylistManager manager;
  PlaylistWindow window;
  size_t before_window = 0, after_window = 0;
};

Bench& TheBench() {
  static Bench* bench = new Bench;
  return *bench;
}

void Frame(benchmark::State& state, int view) {
  Bench& b = TheBench();
  b.window.SetView(view);
  if (view == PlaylistWindow::kManagement) b.window.table().SetScroll(kEntries / 2 * 18);
  const ScreenRect r = b.window.screen_rect();
  Surface& canvas = WindowCanvas(&b.window, r.w, r.h + GuiWindow::kBand);
  for (auto _ : state) {
    b.window.Paint(canvas);
    benchmark::DoNotOptimize(canvas.Row(0));
  }
  state.counters["entries"] = kEntries;
  state.counters["window_heap_kib"] = static_cast<double>(b.after_window - b.before_window) / 1024.0;
}

void BM_NowPlayingFrame100k(benchmark::State& state) { Frame(state, PlaylistWindow::kNowPlaying); }
BENCHMARK(BM_NowPlayingFrame100k)->Unit(benchmark::kMillisecond);

void BM_ManagementFrame100k(benchmark::State& state) { Frame(state, PlaylistWindow::kManagement); }
BENCHMARK(BM_ManagementFrame100k)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lyravox

BENCHMARK_MAIN();
