// Frame windows on a real X server (Xvfb), driven by xdotool: our own drag
// loop with magnetic edges, and per-pixel alpha with and without a compositing
// manager. Skipped, saying why, where Xvfb cannot start.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <cstdlib>
#include <span>
#include <string>
#include <thread>

#include "gfx/surface.h"
#include "gui/gui_window.h"
#include "gui/widget.h"
#include "gui/edit_box.h"
#include "gui/menu_popup.h"
#include "platform/messages.h"
#include "platform/fs/paths.h"
#include "platform/ui/image_codec.h"
#include "platform/ui/native_window.h"
#include "platform/ui/ui_loop.h"
#include "platform/ui/x11_desktop.h"
#include "tests/test_util.h"
#include "tests/x11_session.h"

namespace lyravox {
namespace {

using test::Pump;
using test::RunWhilePumping;
using test::Spawn;

test::XvfbEnvironment* const kXvfb = test::AddXvfbEnvironment({});



// The screen as the X server shows it.
std::optional<DecodedImage> GrabScreen() {
  test::TempDir dir;
  const auto file = dir / "screen.png";
  if (RunWhilePumping("import -silent -window root '" + file.string() + "'") != 0) return std::nullopt;
  auto bytes = ReadWholeFile(file);
  if (!bytes) return std::nullopt;
  return DecodeImageBytes({reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size()}, 1 << 24);
}

uint32_t At(const DecodedImage& image, int x, int y) { return image.pixels[static_cast<size_t>(y) * image.width + x] & 0xFFFFFFu; }

::testing::AssertionResult Near(uint32_t actual, uint32_t expected, int tolerance = 6) {
  for (int shift = 0; shift < 24; shift += 8) {
    const int a = static_cast<int>((actual >> shift) & 0xFF), e = static_cast<int>((expected >> shift) & 0xFF);
    if (std::abs(a - e) > tolerance) {
      char buf[64];
      std::snprintf(buf, sizeof buf, "%06X instead of %06X", actual, expected);
      return ::testing::AssertionFailure() << buf;
    }
  }
  return ::testing::AssertionSuccess();
}

class ColourWindow : public GuiWindow {
 public:
  void PaintContent(Surface& canvas) override {
    canvas.SetPen(0xFF3060C0u);
    canvas.FillRect(client_rect().x, client_rect().y, client_rect().w, client_rect().h);
  }
};

class X11WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!kXvfb->why().empty()) GTEST_SKIP() << "Xvfb cannot start: " << kXvfb->why();
  }
};

TEST_F(X11WindowTest, DraggedToEightPixelsFromTheScreenEdgeLandsOnIt) {
  ColourWindow window, other;
  window.Create(nullptr, 200, 200, 300, 100);
  other.Create(nullptr, 700, 500, 200, 100);  // takes part in snapping, hidden
  window.Open(false);
  Pump(300);
  ASSERT_EQ(window.native()->Geometry().x, 200);
  // Press inside the client, drag until the visible left edge (x + 4) is 8
  // pixels from the screen's left column, release.
  const int px = 200 + 100, py = 200 + 60;
  const int dx = -(200 + 4 - 8);
  const std::string cmd = "xdotool mousemove " + std::to_string(px) + " " + std::to_string(py) +
                          " sleep 0.1 mousedown 1 sleep 0.1 mousemove " + std::to_string(px - 50) + " " +
                          std::to_string(py) + " sleep 0.05 mousemove " + std::to_string(px + dx) + " " +
                          std::to_string(py) + " sleep 0.1 mouseup 1";
  ASSERT_EQ(RunWhilePumping(cmd), 0);
  Pump(200);
  EXPECT_EQ(window.screen_rect().x, -4);  // the visible left edge on column 0
  EXPECT_EQ(window.screen_rect().y, 200);
  EXPECT_EQ(window.native()->Geometry().x, -4);
  EXPECT_EQ(window.drag_mode(), 0);
}

// Keys typed on the X keyboard reach the focused widget as virtual-key codes
// and characters, Ctrl+A as 1.
TEST_F(X11WindowTest, TypingReachesTheFocusedWidget) {
  struct Keys : Widget {
    void OnKeyDown(uint32_t key, uint32_t) override { keys.push_back(key); }
    void OnChar(char16_t code) override { text.push_back(code); }
    std::vector<uint32_t> keys;
    std::u16string text;
  } keys;
  ColourWindow window;
  window.Create(nullptr, 300, 300, 200, 60);
  keys.Register(&window);
  window.SetFocusWidget(&keys);
  window.Open(false, true);
  Pump(300);
  ASSERT_EQ(RunWhilePumping("xdotool mousemove 400 340 click 1 sleep 0.1 type --delay 20 'Ab1' && "
                            "xdotool key --delay 20 BackSpace ctrl+a Left Return"),
            0);
  Pump(200);
  ASSERT_TRUE(window.active());
  EXPECT_EQ(keys.text, u"Ab1\b\x01\r");
  // Shift and Ctrl are keys of their own; A, B, 1, Backspace, A, Left, Enter.
  std::vector<uint32_t> no_modifiers;
  for (uint32_t k : keys.keys) {
    if (k != 16 && k != 17) no_modifiers.push_back(k);
  }
  EXPECT_EQ(no_modifiers, (std::vector<uint32_t>{'A', 'B', '1', 8, 'A', 37, 13}));
}

TEST_F(X11WindowTest, TypingIntoAnEditBox) {
  ColourWindow window;
  window.Create(nullptr, 300, 300, 240, 60);
  EditBox box(&window, 20, 20, 200, 18, 64);
  window.Open(false, true);
  Pump(300);
  // A click into the box focuses it; then typing, Backspace, Home.
  const int bx = 300 + GuiWindow::kMarginX + 20 + 100, by = 300 + GuiWindow::kMarginY + 20 + 9;
  ASSERT_EQ(RunWhilePumping("xdotool mousemove " + std::to_string(bx) + " " + std::to_string(by) +
                            " click 1 sleep 0.1 type --delay 20 'Lyravox' && "
                            "xdotool key --delay 20 BackSpace BackSpace BackSpace Home && "
                            "xdotool type --delay 20 'I '"),
            0);
  Pump(200);
  EXPECT_TRUE(box.has_focus);
  EXPECT_EQ(box.text(), u"I Lyra");
  EXPECT_EQ(box.caret(), 2);
}

// A menu grabs the pointer: a press anywhere outside it ends it.
TEST_F(X11WindowTest, APressOutsideAnOpenMenuClosesIt) {
  ColourWindow window;
  window.Create(nullptr, 100, 100, 300, 200);
  window.Open(false, true);
  Pump(200);
  Menu menu;
  menu.AddItem(u"播放", 1);
  menu.AddItem(u"暂停", 2);
  // Once the menu is up, a click far from it; a watchdog ends a menu that
  // never heard the click.
  bool timed_out = false;
  pid_t clicker = -1;
  UiPoster driver;
  driver.Post([&] {
    Pump(300);
    clicker = Spawn({"xdotool", "mousemove", "700", "600", "click", "1"});
  });
  SetUiThread();
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
  std::thread watchdog([&] {
    std::unique_lock lock(mutex);
    if (finished.wait_for(lock, std::chrono::seconds(8), [&] { return done; })) return;
    // Handed to the window thread while the menu still runs.
    driver.Post([&] {
      if (!ActiveMenu()) return;
      timed_out = true;
      ActiveMenu()->Close();
    });
  });
  const int chosen = ShowMenu(&window, menu, 200, 150);
  {
    std::lock_guard lock(mutex);
    done = true;
  }
  finished.notify_all();
  watchdog.join();
  if (clicker > 0) waitpid(clicker, nullptr, 0);
  EXPECT_EQ(chosen, -1);
  EXPECT_FALSE(timed_out);
}

// What the screen shows at a client pixel, a pixel of the empty band below the
// window and a pixel beside it, over an opaque green window behind.
void CheckPixels(bool compositor) {
  struct Backdrop : NativeWindowListener {
    void OnNativeMouse(const MouseInput&) override {}
  } listener;
  NativeWindow back(NativeWindowKind::kPopup, nullptr, &listener);
  back.SetGeometry({80, 80, 500, 400});
  std::vector<uint32_t> green(500 * 400, 0xFF00C000u);
  back.Show(false);
  back.Present(green.data(), 500, 500, 400, true);
  ColourWindow window;
  window.Create(nullptr, 100, 100, 300, 100);
  window.Open(false, false);
  window.SetTopmost(true);
  Pump(400);
  ASSERT_EQ(CompositorActive(), compositor);
  auto screen = GrabScreen();
  ASSERT_TRUE(screen);
  // Client alpha is 248: the client colour with a trace of what lies behind
  // (the green window with a compositor, the backdrop colour without).
  const uint32_t behind = compositor ? 0x00C000u : 0x202020u;
  auto blend = [](uint32_t c, uint32_t b, int a) {
    uint32_t out = 0;
    for (int s = 0; s < 24; s += 8) out |= (((c >> s & 0xFF) * a + (b >> s & 0xFF) * (255 - a)) / 255) << s;
    return out;
  };
  EXPECT_TRUE(Near(At(*screen, 100 + 150, 100 + 60), blend(0x3060C0u, behind, 248)));
  // The reflection band is empty: green shows through, never black.
  EXPECT_TRUE(Near(At(*screen, 100 + 150, 100 + 140 + 30), 0x00C000u));
  EXPECT_TRUE(Near(At(*screen, 90, 90), 0x00C000u));
}

TEST_F(X11WindowTest, PixelsWithoutACompositor) { CheckPixels(false); }

TEST_F(X11WindowTest, PixelsWithACompositorThatStartsWhileTheProgramRuns) {
  {
    ColourWindow first;  // the program runs before the compositor comes
    first.Create(nullptr, 600, 100, 100, 50);
    Pump(100);
    ASSERT_FALSE(CompositorActive());
  }
  pid_t compositor = Spawn({"xcompmgr"});
  if (compositor < 0) GTEST_SKIP() << "xcompmgr is not installed";
  for (int i = 0; i < 200 && !CompositorActive(); ++i) Pump(10);
  CheckPixels(true);
  test::StopProcess(compositor);
  for (int i = 0; i < 200 && CompositorActive(); ++i) Pump(10);
  EXPECT_FALSE(CompositorActive());
}

}  // namespace
}  // namespace lyravox
