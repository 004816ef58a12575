// SIGUSR1 writes every visible named window into $LYRAVOX_SNAPSHOT_DIR.
#include "gui/window_snapshots.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

#include "gui/gui_window.h"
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
  main.Open(false);
  nameless.Open(false);  // mini stays hidden
  ProcessUiEvents();
  std::raise(SIGUSR1);
  for (int i = 0; i < 20 && !std::filesystem::exists(dir / "main.png"); ++i) ProcessUiEvents();
  ASSERT_TRUE(std::filesystem::exists(dir / "main.png"));
  EXPECT_FALSE(std::filesystem::exists(dir / "mini.png"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 1);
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
