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
  // Every window and dialog of the program is among them, in its main states.
  for (const char* name :
       {"main_playing.png", "tray_menu.png", "menu.png", "hint.png", "list_view.png", "playlist_now.png",
        "playlist_manage.png", "playlist_search.png", "info_lyrics.png", "info_untimed.png", "info_empty.png",
        "info_mini.png", "settings_general.png", "settings_keyboard.png", "settings_associations.png",
        "settings_theme.png", "tag_editor_properties.png", "tag_editor_tags.png", "tag_editor_pictures.png",
        "tag_editor_lyrics.png", "lyric_search.png", "data_folder_first_start.png", "data_folder_reopened.png",
        "browser_connecting.png", "browser_offline.png", "browser_no_address.png", "mini_idle.png", "mini_hovered.png"})
    EXPECT_NE(out.find(name), std::string::npos) << name;
  EXPECT_GT(pictures, 0);
}

}  // namespace
}  // namespace lyravox
