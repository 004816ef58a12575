// The settings dialog and the music-video window on a real X server (Xvfb),
// driven by xdotool: a hotkey captured on the keyboard page is grabbed at
// once and then runs its action from anywhere, and the music-video window
// hands its addresses to the desktop's browser (a fake one named by BROWSER).
// Skipped, saying why, where Xvfb cannot start.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "config/global_keys.h"
#include "config/keyboard.h"
#include "config/options.h"
#include "platform/ui/ui_loop.h"
#include "tests/online/loopback_server.h"
#include "tests/test_util.h"
#include "tests/x11_session.h"
#include "views/browser/browser_window.h"
#include "views/settings/settings_dialog.h"

namespace lyravox {
namespace {

using test::Pump;
using test::RunWhilePumping;
using test::Spawn;

test::XvfbEnvironment* const kXvfb = test::AddXvfbEnvironment({"xdotool"});


// Pumps until done() holds or 15 s have passed (the machine may be busy).
template <typename F>
bool PumpUntil(F done) {
  for (int i = 0; i < 1500 && !done(); ++i) Pump(10);
  return done();
}


std::string At(ScreenPoint p) { return std::to_string(p.x) + " " + std::to_string(p.y); }

class SettingsX11Test : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!kXvfb->why().empty()) GTEST_SKIP() << "Xvfb cannot start: " << kXvfb->why();
    saved_ = TheOptions();
  }
  void TearDown() override { TheOptions() = saved_; }
  Options saved_;
};

// (CTRL+ALT with function keys is the X server's own console switch, so the
// captured key is a letter.)
TEST_F(SettingsX11Test, ACapturedHotkeyIsGrabbedAtOnce) {
  Keyboard keyboard;
  std::mutex mutex;
  std::vector<int> actions;
  keyboard.SetActionHandler([&](int action) {
    std::lock_guard lock(mutex);
    actions.push_back(action);
  });
  ASSERT_TRUE(StartGlobalKeys(keyboard, kXvfb->display()));
  SettingsDialog dialog;
  dialog.SetKeyboard(&keyboard);
  dialog.Create(nullptr);
  dialog.Open(false, true);
  Pump(300);
  dialog.SelectPage(SettingsDialog::kKeyboard);
  ASSERT_TRUE(PumpUntil([&] { return dialog.page() == SettingsDialog::kKeyboard && dialog.fade() == 255; }));

  auto screen = [&](int item) {
    const ScreenPoint p = dialog.ItemCentre(item);
    return ScreenPoint{dialog.screen_rect().x + p.x, dialog.screen_rect().y + p.y};
  };
  ASSERT_EQ(RunWhilePumping("xdotool mousemove " + At(screen(SettingsDialog::kItemHotkeyField + 4)) + " click 1"), 0);
  ASSERT_TRUE(PumpUntil([&] { return dialog.capture_row() == 4; }));
  ASSERT_EQ(RunWhilePumping("xdotool key ctrl+alt+k"), 0);
  ASSERT_TRUE(PumpUntil([&] { return dialog.capture_row() == -1; }));
  EXPECT_EQ(keyboard.Hotkey(4), 'K' | kKeyCtrl | kKeyAlt);

  // Pressed again, from wherever the pointer is, the X server hands it to us.
  ASSERT_EQ(RunWhilePumping("xdotool mousemove 5 5 key ctrl+alt+k"), 0);
  EXPECT_TRUE(PumpUntil([&] {
    std::lock_guard lock(mutex);
    return actions == std::vector<int>{kActionOpenFiles};
  }));
  // The old key is no longer ours.
  ASSERT_EQ(RunWhilePumping("xdotool key ctrl+alt+o"), 0);
  Pump(300);
  {
    std::lock_guard lock(mutex);
    EXPECT_EQ(actions, std::vector<int>{kActionOpenFiles});
  }

  // While a row waits, even a key of ours is captured rather than run: the
  // next action's row takes CTRL+ALT+K too (the lower id keeps it).
  ASSERT_EQ(RunWhilePumping("xdotool mousemove " + At(screen(SettingsDialog::kItemHotkeyField + 5)) + " click 1"), 0);
  ASSERT_TRUE(PumpUntil([&] { return dialog.capture_row() == 5; }));
  ASSERT_EQ(RunWhilePumping("xdotool key ctrl+alt+k"), 0);
  ASSERT_TRUE(PumpUntil([&] { return dialog.capture_row() == -1; }));
  EXPECT_EQ(keyboard.Hotkey(5), 'K' | kKeyCtrl | kKeyAlt);
  Pump(200);
  {
    std::lock_guard lock(mutex);
    EXPECT_EQ(actions, std::vector<int>{kActionOpenFiles});
  }
  ASSERT_EQ(RunWhilePumping("xdotool mousemove 5 5 key ctrl+alt+k"), 0);
  EXPECT_TRUE(PumpUntil([&] {
    std::lock_guard lock(mutex);
    return actions == (std::vector<int>{kActionOpenFiles, kActionOpenFiles});
  }));
  StopGlobalKeys();
}

TEST_F(SettingsX11Test, TheMusicVideoWindowOpensTheEncodedAddressesInTheBrowser) {
  test::TempDir dir;
  const auto log = dir / "opened.txt";
  const auto browser = dir / "browser.sh";
  test::WriteFile(browser, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + log.string() + "'\n");
  chmod(browser.c_str(), 0755);
  setenv("BROWSER", browser.c_str(), 1);
  unsetenv("DEFAULT_BROWSER");

  test::ContentServer server;
  server.Set("/s", "<html></html>");
  const std::string base = server.Url("/s?q=");
  TheOptions().video_search = std::u16string(base.begin(), base.end());
  TheOptions().video_search_web = u"http://video.example/v?word=%s";

  BrowserWindow window;
  window.Create(nullptr);
  window.ShowFor(u"稻香 周杰伦");
  ASSERT_TRUE(PumpUntil([&] { return window.state() == BrowserWindow::kConnected; }));
  ASSERT_TRUE(PumpUntil([&] { return window.open_state() == 0; }));  // opened: it takes the mouse
  const TextButton& b = window.search_button();
  const ScreenPoint at{window.screen_rect().x + GuiWindow::kMarginX + b.x + b.width / 2,
                       window.screen_rect().y + GuiWindow::kMarginY + b.y + b.height / 2};
  ASSERT_EQ(RunWhilePumping("xdotool mousemove " + At(at) + " sleep 0.1 click 1"), 0);
  const std::string encoded = "%E7%A8%BB%E9%A6%99%20%E5%91%A8%E6%9D%B0%E4%BC%A6";
  const std::string expected = base + encoded + "\nhttp://video.example/v?word=" + encoded + "\n";
  EXPECT_TRUE(PumpUntil([&] { return std::filesystem::exists(log) && test::ReadFile(log) == expected; }))
      << (std::filesystem::exists(log) ? test::ReadFile(log) : "nothing opened");
  EXPECT_FALSE(window.IsVisible());
  unsetenv("BROWSER");
}

}  // namespace
}  // namespace lyravox
