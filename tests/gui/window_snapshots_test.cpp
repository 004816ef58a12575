// SIGUSR1 writes every visible named window into $LYRAVOX_SNAPSHOT_DIR.
#include "gui/window_snapshots.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

#include "gui/gui_window.h"
#include "gui/tab_strip.h"
#include "gui/text_button.h"
#include "platform/fs/paths.h"
#include "platform/ui/image_codec.h"
#include "platform/ui/ui_loop.h"
#include "tests/test_util.h"

namespace lyravox {
namespace {

const bool kOffscreen = [] { return setenv("QT_QPA_PLATFORM", "offscreen", 1) == 0; }();

TEST(WindowSnapshots, SignalWritesTheVisibleNamedWindows) {
  ASSERT_TRUE(kOffscreen);
  test::TempDir dir;
  setenv("LYRAVOX_SNAPSHOT_DIR", dir.path().c_str(), 1);
  ASSERT_TRUE(EnableWindowSnapshots());
  GuiWindow main, mini, nameless;
  main.snapshot_name = "main";
  mini.snapshot_name = "mini";
  main.Create(nullptr, 10, 10, 300, 62);
  mini.Create(nullptr, 10, 300, 200, 30);
  nameless.Create(nullptr, 400, 10, 100, 50);
  main.SetFrameButtons(GuiWindow::kButtonClose);
  TextButton ok(&main, 20, 10, 80, 20, u"确定"), unnamed(&main, 120, 10, 80, 20, u"取消");
  ok.name = "ok";
  // A named tab strip names its tabs too.
  TabStrip tabs(&main, 0, 40, 200, 20, 60, {u"甲", u"乙"});
  tabs.name = "tabs";
  main.Open(false);
  nameless.Open(false);  // mini stays hidden
  ProcessUiEvents();
  std::raise(SIGUSR1);
  for (int i = 0; i < 20 && !std::filesystem::exists(dir / "main.json"); ++i) ProcessUiEvents();
  ASSERT_TRUE(std::filesystem::exists(dir / "main.png"));
  ASSERT_TRUE(std::filesystem::exists(dir / "main.json"));
  EXPECT_FALSE(std::filesystem::exists(dir / "mini.png"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 2);
  // Beside the picture, where the window and its named parts are (window coordinates).
  const auto json = ReadWholeFile(dir / "main.json");
  ASSERT_TRUE(json);
  for (const char* part : {R"("name":"main")", R"("screen":[10,10,310,102])", R"("client":[5,20,300,62])",
                           R"("ok":{"rect":[25,30,80,20],"state":0,"enabled":true,"focused":false})",
                           R"("frame.close":{"rect":[264,6,13,13])", R"("open_state":)",
                           R"("tabs.1":{"rect":[87,60,60,20])"}) {
    EXPECT_NE(json->find(part), std::string::npos) << part << " in " << *json;
  }
  EXPECT_EQ(json->find("取消"), std::string::npos);  // only named widgets are parts
  auto bytes = ReadWholeFile(dir / "main.png");
  ASSERT_TRUE(bytes);
  auto image = DecodeImageBytes({reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size()}, 1 << 22);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, 310);
  EXPECT_EQ(image->height, 62 + 40 + GuiWindow::kBand);
  // The client is nearly opaque; the empty band below the window is clear.
  EXPECT_EQ(image->pixels[static_cast<size_t>(50) * 310 + 150] >> 24, 248u);
  EXPECT_EQ(image->pixels[static_cast<size_t>(102 + 30) * 310 + 150] >> 24, 0u);
  unsetenv("LYRAVOX_SNAPSHOT_DIR");
}

}  // namespace
}  // namespace lyravox
