// lyravox-cli gallery: every picture it names is written, as a PNG of the size
// it reports, and the windows in it are not blank.
#include <gtest/gtest.h>

#include <regex>

#include "platform/fs/paths.h"
#include "platform/ui/image_codec.h"
#include "tests/test_util.h"

namespace lyravox {
namespace {

TEST(Gallery, WritesEveryPictureItNames) {
  test::TempDir dir;
  std::string out;
  ASSERT_EQ(test::RunCli("gallery --out " + dir.path().string(), &out), 0) << out;
  const std::regex entry(R"re(\{"name":"([^"]+)","width":(\d+),"height":(\d+)\})re");
  int pictures = 0;
  for (auto it = std::sregex_iterator(out.begin(), out.end(), entry); it != std::sregex_iterator(); ++it) {
    const std::string name = (*it)[1];
    auto bytes = ReadWholeFile(dir / name);
    ASSERT_TRUE(bytes) << name;
    auto image = DecodeImageBytes({reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size()}, 1 << 24);
    ASSERT_TRUE(image) << name;
    EXPECT_EQ(image->width, std::stoi((*it)[2])) << name;
    EXPECT_EQ(image->height, std::stoi((*it)[3])) << name;
    // Something is drawn: not every pixel is clear.
    bool drawn = false;
    for (uint32_t p : image->pixels) drawn |= (p >> 24) != 0;
    EXPECT_TRUE(drawn) << name;
    ++pictures;
  }
  // The windows the gallery is for are among them.
  for (const char* name : {"main_playing.png", "tray_menu.png", "menu.png", "hint.png", "list_view.png"})
    EXPECT_NE(out.find(name), std::string::npos) << name;
  EXPECT_GT(pictures, 0);
}

}  // namespace
}  // namespace lyravox
