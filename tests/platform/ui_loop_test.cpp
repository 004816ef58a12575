// The windows' message loop on Qt's event loop (offscreen platform).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <thread>
#include <vector>

#include "platform/messages.h"
#include "platform/ui/desktop.h"
#include "platform/ui/file_dialogs.h"
#include "platform/ui/key_mapping.h"
#include "platform/ui/native_window.h"
#include "platform/ui/ui_loop.h"

namespace lyravox {
namespace {

const bool kOffscreen = [] { return setenv("QT_QPA_PLATFORM", "offscreen", 1) == 0; }();

// A test's steps by number, handed to the window thread from any thread.
using Steps = std::function<void(int step)>;
void PostStep(const Steps& steps, int step) {
  PostToUiThread([&steps, step] { steps(step); });
}

TEST(UiLoop, PostFromAnotherThreadIsDispatchedInTheLoop) {
  ASSERT_TRUE(kOffscreen);
  int handled = 0;
  ProcessUiEvents();  // hooks the queue into the loop on this thread
  std::thread worker([&handled] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    PostToUiThread([&handled] {
      EXPECT_TRUE(IsUiThread());
      handled += 5;
    });
    PostToUiThread([&handled] {
      handled += 7;
      QuitUiLoop();
    });
  });
  // Returns only because the posts woke the loop: nothing else would quit it.
  RunUiLoop();
  worker.join();
  EXPECT_EQ(handled, 12);
}

TEST(UiLoop, TickRunsOnlyWhenAskedFor) {
  int ticks = 0;
  // Each run asks for the next, until the third; a time set again replaces the earlier one.
  SetUiTick([&] {
    if (++ticks == 3) QuitUiLoop();
    else SetUiTickDue(1000);
  });
  SetUiTickDue(60'000'000);
  SetUiTickDue(1000);
  EXPECT_TRUE(UiTickArmed());
  RunUiLoop();
  EXPECT_EQ(ticks, 3);
  EXPECT_FALSE(UiTickArmed());  // single shots: nothing asked after the third
  SetUiTickDue(1000);
  SetUiTickDue(-1);
  EXPECT_FALSE(UiTickArmed());
  SetUiTick({});
}

TEST(UiLoop, NestedLoopQuitFromAHandler) {
  NestedUiLoop nested;
  const Steps steps = [&](int) {
    nested.Quit();
  };
  PostStep(steps, 1);
  nested.Run();  // returns once the posted step ran inside it
  EXPECT_FALSE(nested.Running());
}

// A call that runs a modal loop (a dialog a worker asked for, a box) must
// not stop the queue: calls from other threads are run inside it.
TEST(UiLoop, CallsReachTheLoopWhileAHandlerRunsANestedOne) {
  NestedUiLoop nested;
  std::vector<int> order;
  const Steps steps = [&](int msg) {
    order.push_back(static_cast<int>(msg));
    if (msg == 1) {
      nested.Run();  // like a dialog: returns when step 2 ran inside it
      order.push_back(10);
      QuitUiLoop();
    }
    if (msg == 2) nested.Quit();
  };
  ProcessUiEvents();
  std::thread sender([&steps] {
    CallOnUiThread([&steps] { steps(1); });  // waits, as a worker waits for its dialog
  });
  std::thread other([&steps] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    PostStep(steps, 2);
  });
  RunUiLoop();
  sender.join();
  other.join();
  EXPECT_EQ(order, (std::vector<int>{1, 2, 10}));
}

// The program's end (a signal, the tray's exit) must not wait for a box, a
// menu or a file dialog the user left open: QuitUiLoop ends those loops too,
// and a modal loop begun while the main loop unwinds returns at once.
TEST(UiLoop, QuitEndsTheModalLoopsNestedInIt) {
  NestedUiLoop box, later;
  std::optional<std::u16string> folder = u"untouched";
  std::vector<int> order;
  const Steps steps = [&](int msg) {
    order.push_back(static_cast<int>(msg));
    if (msg == 1) {
      box.Run();  // nothing quits this one but the program's end
      order.push_back(10);
      EXPECT_TRUE(UiLoopQuitting());
      later.Run();  // begun while unwinding: returns at once
      order.push_back(11);
    }
    if (msg == 2) {
      folder = ChooseFolder(u"folder", u"");  // the platform's dialog, left open
      order.push_back(20);
    }
    if (msg == 3) QuitUiLoop();
    if (msg == 4) {  // only when the loops did not end: the test fails instead of hanging
      box.Quit(), later.Quit();
      QuitUiLoop();
    }
  };
  ProcessUiEvents();
  PostStep(steps, 1);
  std::thread other([&steps] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    PostStep(steps, 2);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    PostStep(steps, 3);
  });
  std::atomic<bool> ended{false};
  std::thread guard([&] {
    for (int i = 0; i < 500 && !ended; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (!ended) PostStep(steps, 4);
  });
  RunUiLoop();
  ended = true;
  other.join();
  guard.join();
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 20, 10, 11}));
  EXPECT_FALSE(folder.has_value());
  EXPECT_FALSE(UiLoopQuitting());  // the next run of the loop starts afresh
}

// Outside the main loop, QuitUiLoop leaves a modal loop alone.
TEST(UiLoop, QuitWithoutTheMainLoopLeavesANestedOneRunning) {
  NestedUiLoop nested;
  std::vector<int> order;
  const Steps steps = [&](int msg) {
    order.push_back(static_cast<int>(msg));
    if (msg == 1) {
      QuitUiLoop();
      EXPECT_FALSE(UiLoopQuitting());
      PostStep(steps, 2);
    }
    if (msg == 2) nested.Quit();
  };
  PostStep(steps, 1);
  nested.Run();
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST(KeyMapping, VirtualKeysAndCharacters) {
  // Qt::Key values: A 0x41, 5 0x35, Left 0x01000012, Backspace 0x01000003,
  // Return 0x01000004, Escape 0x01000000, Delete 0x01000007, F5 0x01000034.
  struct Case {
    int qt_key;
    bool keypad;
    uint32_t mods;
    std::u16string text;
    uint32_t vk;
    std::u16string chars;
  } cases[] = {
      {0x41, false, 0, u"a", 'A', u"a"},
      {0x41, false, kModCtrl, u"\x01", 'A', u"\x01"},
      {0x56, false, kModCtrl, u"", 'V', u"\x16"},
      {0x5A, false, kModCtrl | kModShift, u"", 'Z', u"\x1a"},
      {0x35, false, 0, u"5", '5', u"5"},
      {0x35, true, 0, u"5", 101, u"5"},
      {0x01000012, false, kModShift, u"", 37, u""},
      {0x01000003, false, 0, u"", 8, u"\b"},
      {0x01000004, false, 0, u"\r", 13, u"\r"},
      {0x01000000, false, 0, u"\x1b", 27, u"\x1b"},
      {0x01000007, false, 0, u"\x7f", 46, u""},
      {0x01000034, false, 0, u"", 116, u""},
      {0x4E2D, false, 0, u"中", 0, u"中"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.qt_key);
    EXPECT_EQ(VirtualKeyOf(c.qt_key, c.keypad), c.vk);
    EXPECT_EQ(CharCodesOf(c.qt_key, c.mods, c.text), c.chars);
  }
}

TEST(Desktop, KeepOnMonitorMovesAndCutsToTheMonitor) {
  const ScreenRect m = MonitorRect({0, 0, 10, 10});
  ASSERT_GT(m.w, 100);
  EXPECT_EQ(KeepOnMonitor({m.x - 30, m.y - 5, 100, 50}), (ScreenRect{m.x, m.y, 100, 50}));
  EXPECT_EQ(KeepOnMonitor({m.x + m.w - 20, m.y + m.h - 10, 100, 50}),
            (ScreenRect{m.x + m.w - 100, m.y + m.h - 50, 100, 50}));
  EXPECT_EQ(KeepOnMonitor({m.x + 40, m.y + 40, m.w * 2, m.h + 1}), m);
  EXPECT_EQ(MonitorRect({m.x + m.w + 5000, m.y, 10, 10}), m);  // nearest
}

TEST(NativeWindow, GeometryAndPresent) {
  struct Quiet : NativeWindowListener {
    void OnNativeMouse(const MouseInput&) override {}
  } listener;
  NativeWindow window(NativeWindowKind::kFrame, nullptr, &listener);
  window.SetGeometry({30, 40, 64, 32});
  EXPECT_EQ(window.Geometry(), (ScreenRect{30, 40, 64, 32}));
  std::vector<uint32_t> pixels(64 * 32, 0x80402010u);
  window.Show(false);
  window.Present(pixels.data(), 64, 64, 32, false);
  EXPECT_TRUE(window.Visible());
  window.Hide();
  EXPECT_FALSE(window.Visible());
}

// A quit that comes while a handler waits in a nested loop (a signal while a
// box is open) ends that loop as a cancel would, and the main loop after it;
// a loop the handler starts after that returns at once.
TEST(UiLoop, QuitEndsTheLoopsNestedInTheMainOne) {
  NestedUiLoop box;
  std::vector<int> order;
  const Steps steps = [&](int msg) {
    order.push_back(static_cast<int>(msg));
    if (msg == 1) {
      box.Run();
      order.push_back(10);
      NestedUiLoop next;
      next.Run();
      order.push_back(11);
    }
    if (msg == 2) QuitUiLoop();
  };
  PostStep(steps, 1);
  std::thread signal([&steps] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    PostStep(steps, 2);  // while the box waits
  });
  RunUiLoop();
  signal.join();
  EXPECT_EQ(order, (std::vector<int>{1, 2, 10, 11}));
  EXPECT_FALSE(box.Running());
  // The next run is a run of its own: it waits for its own quit.
  PostStep(steps, 3);
  PostStep(steps, 2);
  RunUiLoop();
  EXPECT_EQ(order, (std::vector<int>{1, 2, 10, 11, 3, 2}));
}

}  // namespace
}  // namespace lyravox
