// A full repaint of an 800 x 600 frame window holding a 40-row list view, one
// present of its canvas, and the user-interface thread's wake-ups and CPU
// while one window is shown and nothing animates. Off-screen unless
// QT_QPA_PLATFORM says otherwise.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <cstdlib>
#include <fstream>
#include <string>

#include "gfx/surface.h"
#include "gui/gui_tick.h"
#include "gui/gui_window.h"
#include "gui/list_view.h"
#include "gui/window_canvas.h"
#include "platform/ui/gui_application.h"
#include "platform/ui/ui_loop.h"

namespace lyravox {
namespace {

// A playlist of 40 rows: number, title, duration; every fifth row selected.
class BenchRows : public ListRows {
 public:
  int RowCount() const override { return 40; }
  bool RowSelected(int row) const override { return row % 5 == 0; }
  void RowCell(int row, int column, ListCell& cell) const override {
    if (column == 1) cell.text = u"第 12 首 · 歌手 - 歌曲标题 (Live)";
    if (column == 2) cell.number = 245000 + row;
  }
};

std::vector<ListColumn> BenchColumns() {
  auto column = [](int kind, int width) {
    ListColumn c;
    c.kind = kind, c.width = width;
    return c;
  };
  return {column(kColumnRowNumber, 60), column(kColumnText, 600), column(kColumnDuration, 80)};
}

// A frame window whose client is a 40-row list view with a header.
class TextWindow : public GuiWindow {
 public:
  void PaintContent(Surface& canvas) override {
    ++paints;
    GuiWindow::PaintContent(canvas);
  }
  int paints = 0;
  BenchRows rows;
  std::unique_ptr<ListView> list;
};

// 800 x 600 on screen: the client is 790 x 560.
TextWindow& BenchWindow() {
  static TextWindow* w = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    EnsureGuiApplication();
    auto* window = new TextWindow;
    window->SetFrameButtons(0x3F);
    window->Create(nullptr, 0, 0, 800 - 2 * GuiWindow::kMarginX, 600 - 2 * GuiWindow::kMarginY);
    // The client (790 x 560) is the list: a header and 30 of its 40 rows on screen.
    window->list = std::make_unique<ListView>(window, 0, 0, window->client_rect().w, window->client_rect().h,
                                              BenchColumns(), true);
    window->list->SetRows(&window->rows);
    window->list->SetScroll(5 * 18);
    window->SetReflection(true);
    window->Open(false, false);
    return window;
  }();
  return *w;
}

void BM_FullRepaint800x600(benchmark::State& state) {
  TextWindow& w = BenchWindow();
  Surface& canvas = WindowCanvas(&w, 800, 600 + GuiWindow::kBand);
  for (auto _ : state) {
    w.Paint(canvas);
    benchmark::DoNotOptimize(canvas.Row(0));
  }
}
BENCHMARK(BM_FullRepaint800x600)->Unit(benchmark::kMillisecond);

void BM_Present800x600(benchmark::State& state) {
  TextWindow& w = BenchWindow();
  Surface& canvas = WindowCanvas(&w, 800, 600 + GuiWindow::kBand);
  w.Paint(canvas);
  for (auto _ : state) w.native()->Present(canvas.Row(0), canvas.Width(), 800, 600 + GuiWindow::kBand, true);
}
BENCHMARK(BM_Present800x600)->Unit(benchmark::kMillisecond);

long VoluntarySwitches() {
  std::ifstream status("/proc/self/task/" + std::to_string(syscall(SYS_gettid)) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::stol(line.substr(24));
  }
  return 0;
}

double ThreadCpuMs() {
  rusage u{};
  getrusage(RUSAGE_THREAD, &u);
  return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

// Runs Qt's loop with the toolkit's tick for `seconds`; returns the ticks.
int RunLoopFor(double seconds) {
  WakeGuiTick();
  const auto start = std::chrono::steady_clock::now();
  NestedUiLoop loop;
  int ticks = 0;
  SetUiTick([&] {
    ++ticks;
    GuiTick();
    if (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() >= seconds) loop.Quit();
  });
  loop.Run();
  SetUiTick(&GuiTick);
  return ticks;
}

// Two seconds of Qt's loop with one window shown and settled (its opening
// and reflection done): every wake-up of the thread is counted, the 40-ms
// tick and anything else, and its CPU time.
void BM_IdleLoop(benchmark::State& state) {
  BenchWindow();
  RunLoopFor(1.0);
  for (auto _ : state) {
    const long switches = VoluntarySwitches();
    const double cpu = ThreadCpuMs();
    const int paints = BenchWindow().paints;
    const auto start = std::chrono::steady_clock::now();
    const int ticks = RunLoopFor(2.0);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.counters["wakeups_per_s"] = (VoluntarySwitches() - switches) / seconds;
    state.counters["ticks_per_s"] = ticks / seconds;
    state.counters["repaints"] = BenchWindow().paints - paints;
    state.counters["cpu_percent"] = (ThreadCpuMs() - cpu) / (seconds * 10);
  }
}
BENCHMARK(BM_IdleLoop)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lyravox

BENCHMARK_MAIN();
