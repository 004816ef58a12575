/*
 * Reads and writes the program's configuration as XML. ReadConfiguration fills a Configuration
 * from an XmlDocument, starting from the defaults and clamping or skipping bad values;
 * WriteConfiguration builds the document that SaveToString turns into text. The file functions
 * wrap both, and the command line's config command loads a data folder's file and prints it as
 * JSON. The tests pin the defaults, each clamping rule, the fixed main-window height, the order of
 * the saved elements, a round trip through a file, and the CLI's exit codes.
 */
#include <gtest/gtest.h>

#include "io/xml_document.h"
#include "config/configuration.h"
#include "config/file_associations.h"
#include "media/track.h"
#include "platform/fs/paths.h"
#include "tests/test_util.h"

namespace lyravox {
namespace {

// Wraps body in the declaration and root element, so each case gives only child elements; the
// Configuration starts at its defaults, so whatever the body omits keeps them.
Configuration ReadText(const std::string& body) {
  XmlDocument doc;
  EXPECT_TRUE(doc.LoadFromBytes("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<lyravox_configuration version=\"1.0\">" +
                                body + "</lyravox_configuration>"));
  Configuration config;
  ReadConfiguration(doc, config);
  return config;
}

TEST(Configuration, EmptyRootGivesExactlyTheDefaults) {
  // An empty root changes nothing, and the asserted fields pin defaults the other cases rely on.
  EXPECT_EQ(ReadText(""), Configuration());
  const Configuration d;
  EXPECT_EQ(d.player.volume, 88);
  EXPECT_EQ(d.options.color_body, 0xFF202020u);
  EXPECT_EQ(d.keys.multimedia, 0x8000000Fu);
  EXPECT_EQ(d.keys.hotkey, 0x800000FFu);
  EXPECT_EQ(d.keys.hotkeys[7], 0x60000021u);  // CTRL+ALT+PRIOR
  EXPECT_EQ(d.windows.main.rect, (WindowRect{300, 210, 320, 62}));
}

TEST(Configuration, ValuesAreClampedOrIgnoredWhenBad) {
  // Each case pairs a body with a predicate over what is read, and a failing case prints its body.
  // Volume clamps to 0..100, so 250 gives 100 and -4 gives 0. A non-number such as loud, or
  // mute="yes", is skipped, which leaves 88 and false. Mute values TRUE and -1 both read as true.
  struct Case {
    const char* body;
    // Repeat 7 is dropped and stays 0 while 2 is kept; load_prop 9 clamps to 5 but 99999999999
    // does not fit and stays 0. Colour body 4290814000 is 0xFFC0A030: each channel drops 0x40, the
    // 0x30 stopping at zero, giving 0xFF806000, while -1 is skipped. Bright 9 reads as 3 and
    // picsize 10 as 64.
    std::function<bool(const Configuration&)> holds;
  } cases[] = {
      {"<audio volume=\"250\"/>", [](const Configuration& c) { return c.player.volume == 100; }},
      {"<audio volume=\"-4\"/>", [](const Configuration& c) { return c.player.volume == 0; }},
      {"<audio volume=\"loud\" mute=\"yes\"/>",
       [](const Configuration& c) { return c.player.volume == 88 && !c.player.mute; }},
      {"<audio mute=\"TRUE\"/>", [](const Configuration& c) { return c.player.mute; }},
      {"<audio mute=\"-1\"/>", [](const Configuration& c) { return c.player.mute; }},
      {"<track repeat=\"7\" random=\"1\"/>", [](const Configuration& c) { return c.player.repeat == 0 && c.player.random; }},
      {"<track repeat=\"2\"/>", [](const Configuration& c) { return c.player.repeat == 2; }},
      {"<tag load_prop=\"9\"/>", [](const Configuration& c) { return c.options.load_prop == 5; }},
      {"<tag load_prop=\"99999999999\"/>", [](const Configuration& c) { return c.options.load_prop == 0; }},
      {"<option playlist_display_style=\"-3\"/>",
       [](const Configuration& c) { return c.options.playlist_display_style == 0; }},
      {"<option playlist_display_style=\"12\" gapless=\"false\" service_base=\"http://127.0.0.1:8080\"/>",
       [](const Configuration& c) {
         // Style 12 is cut to 7; service_base keeps its text as written, and the lyric base stays
         // at its default unless lrclib_base itself is given, even empty.
         return c.options.playlist_display_style == 7 && !c.options.gapless &&
                c.options.service_base == u"http://127.0.0.1:8080";
       }},
      // The open lyric database is asked unless the configuration turns it off.
      {"<option service_base=\"\"/>",
       [](const Configuration& c) { return c.options.lrclib_base == u"https://lrclib.net"; }},
      {"<option lrclib_base=\"\"/>", [](const Configuration& c) { return c.options.lrclib_base.empty(); }},
      // Largest channel 0xC0: every channel lowered by 0x40.
      {"<color body=\"4290814000\" click=\"1\"/>",
       [](const Configuration& c) { return c.options.color_body == 0xFF806000u && c.options.color_click == 1u; }},
      {"<color body=\"-1\"/>", [](const Configuration& c) { return c.options.color_body == 0xFF202020u; }},
      {"<time date=\"03/04/2008\" rest=\"true\"/>",
       [](const Configuration& c) { return c.options.update_date == u"03/04/2008" && c.options.time_rest; }},
      {"<window_infoshow bright=\"9\" picsize=\"10\"/>",
       [](const Configuration& c) { return c.windows.infoshow.bright == 3 && c.windows.infoshow.picsize == 64; }},
      {"<keyboard multimedia=\"0\"><hotkey id=\"8\" value=\"65\"/><hotkey id=\"3\"/><hotkey id=\"1\" value=\"66\"/></keyboard>",
       [](const Configuration& c) {
         // Expected: multimedia 0 from the body, hotkey 1 set to 66, everything else default,
         // since id 8 is past the eight hotkeys and id 3 has no value.
         KeySettings k;
         k.multimedia = 0;
         k.hotkeys[1] = 66;
         return c.keys == k;
       }},
      {"<association key=\"mp3\" value=\"vlc.desktop\"/><association key=\"ogg\" value=\"\"/>"
       "<association key=\"mp3\" value=\"mpv.desktop\"/>",
       [](const Configuration& c) {
         // The empty value drops ogg and the repeated mp3 key keeps its last value, so one pair
         // remains.
         return c.associations == std::vector<PreviousClass>{{u"mp3", u"mpv.desktop"}};
       }},
  };
  for (const auto& c : cases) EXPECT_TRUE(c.holds(ReadText(c.body))) << c.body;
}

// The main window takes x, y, w and topmost from the file, but its height stays 62 whatever h
// says.
TEST(Configuration, MainWindowIsAlways62High) {
  auto c = ReadText("<window_main x=\"10\" y=\"20\" w=\"400\" h=\"300\" topmost=\"true\"/>"
                    "<window_playlist x=\"5\" w=\"600\" grid14=\"33\" nh=\"90\"/>");
  EXPECT_EQ(c.windows.main.rect, (WindowRect{10, 20, 400, 62}));
  EXPECT_TRUE(c.windows.main.topmost);
  // Absent attributes keep what the window had.
  EXPECT_EQ(c.windows.playlist.rect, (WindowRect{5, 0, 600, 0}));
  EXPECT_EQ(c.windows.playlist.grid[14], 33);
  // Grid column 2 was not in the body and keeps its default 120.
  EXPECT_EQ(c.windows.playlist.grid[2], 120);
  // nh fills the height of the normal-size rectangle.
  EXPECT_EQ(c.windows.playlist.normal.h, 90);
}

TEST(Configuration, SavedLayout) {
  Configuration c;
  // The wav entry names the program's own desktop id and is left out of the file, as the last
  // check shows.
  c.associations = {{u"mp3", u"vlc.desktop"}, {u"wav", u"lyravox.desktop"}};
  const std::string text = WriteConfiguration(c).SaveToString();
  // Pieces that must appear in this order, with gaps allowed, so the window elements need only
  // their start. Numbers are written in decimal: body 4280295456 is the 0xFF202020 default and the
  // keyboard values are the 0x8000000F and 0x800000FF defaults. window_main carries no h, its
  // height being fixed.
  const char* const order[] = {
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<lyravox_configuration version=\"1.0\">",
      "\n\t<audio mute=\"false\" volume=\"88\"/>",
      "\n\t<track random=\"false\" repeat=\"0\"/>",
      "\n\t<time rest=\"false\" whole=\"false\" date=\"\"/>",
      "\n\t<tag load_prop=\"0\"/>",
      "\n\t<color body=\"4280295456\" click=\"4294942784\" hover=\"4294967295\"/>",
      "\n\t<option launch_play=\"false\" gapless=\"true\"",
      "playlist_display_style=\"0\" other_lyrics_folder=\"\" service_base=\"\" lrclib_base=\"https://lrclib.net\" "
      "video_search=\"https://search.bilibili.com/all?keyword=%s\" "
      "video_search_web=\"https://www.baidu.com/sf/vsearch?pd=video&amp;wd=%s\"/>",
      "\n\t<window_main x=\"300\" y=\"210\" w=\"320\" reflect=\"false\" topmost=\"false\"/>",
      "\n\t<window_infoshow x=",
      "\n\t<window_playlist x=",
      "grid14=\"80\"/>",
      "\n\t<window_main_mini x=",
      "\n\t<window_infoshow_mini x=",
      "\n\t<normal_minibar_switch mini_list=\"0\" mini_info=\"0\" norm_list=\"0\" norm_info=\"0\"/>",
      "\n\t<association key=\"mp3\" value=\"vlc.desktop\"/>",
      "\n\t<keyboard multimedia=\"2147483663\" hotkey=\"2147483903\">",
      "\n\t\t<hotkey id=\"0\" value=\"1610612816\"/>",
      "\n\t\t<hotkey id=\"1\" value=\"1610612824\"/>",
      "\n\t\t<hotkey id=\"2\" value=\"1610612802\"/>",
      "\n\t\t<hotkey id=\"3\" value=\"1610612814\"/>",
      "\n\t\t<hotkey id=\"4\" value=\"1610612815\"/>",
      "\n\t\t<hotkey id=\"5\" value=\"1610612819\"/>",
      "\n\t\t<hotkey id=\"6\" value=\"1610612770\"/>",
      "\n\t\t<hotkey id=\"7\" value=\"1610612769\"/>\n\t</keyboard>\n</lyravox_configuration>",
  };
  // Each search starts where the last piece ended, so a piece out of order is not found; at must
  // finally reach the end, leaving nothing after the closing root tag.
  size_t at = 0;
  for (const char* piece : order) {
    const size_t found = text.find(piece, at);
    ASSERT_NE(found, std::string::npos) << "missing or out of order: " << piece << "\n" << text;
    at = found + std::string(piece).size();
  }
  EXPECT_EQ(at, text.size()) << text;
  EXPECT_EQ(text.find("lyravox.desktop"), std::string::npos);
}

TEST(Configuration, FileRoundTripAndFailures) {
  test::TempDir dir;
  Configuration c;
  c.player = {true, 40, true, 2};
  c.options.download_lyrics = false;
  // Quotes, angle brackets and an ampersand must be escaped on write and restored on read.
  c.options.other_lyrics_folder = u"/音乐/歌词 \"x\" <&>";
  c.options.color_hover = 0x80FF0000u;
  c.options.video_search = u"http://127.0.0.1:9/v?q=%s&from=歌";
  c.options.video_search_web = u"https://video.example/search?word=";
  c.windows.infoshow = {{1, 2, 3, 4}, true, false, true, true, 2, 120, {5, 6, 7, 8}, {9, 10, 11, 12}};
  // Negative values, here and in main_mini's x of -20, must survive the round trip.
  c.windows.playlist.grid[6] = -110;
  c.windows.main_mini = {{-20, 5, 300, 20}, true};
  c.windows.minibar_switch = {1, 0, 1, 1};
  c.associations = {{u"flac", u"org.gnome.Rhythmbox3.desktop"}};
  c.keys.hotkeys[4] = 0xC000004Bu;
  c.keys.multimedia = 0x8000007Fu;
  const fs::path file = dir / "lyravox.cfg";
  ASSERT_TRUE(WriteConfigurationFile(file, c));
  Configuration back;
  ASSERT_TRUE(ReadConfigurationFile(file, back));
  EXPECT_EQ(back, c);

  // Missing, malformed: false and nothing changed; a failed save keeps the old file.
  Configuration untouched = c;
  EXPECT_FALSE(ReadConfigurationFile(dir / "none.cfg", untouched));
  // The audio element is never closed, so the file does not parse.
  test::WriteFile(dir / "bad.cfg", "<lyravox_configuration><audio volume=\"3\"></lyravox_configuration>");
  EXPECT_FALSE(ReadConfigurationFile(dir / "bad.cfg", untouched));
  EXPECT_EQ(untouched, c);
  // The parent folders are absent and are not created, so the save fails.
  EXPECT_FALSE(WriteConfigurationFile(dir / "missing/folder/lyravox.cfg", c));
}

TEST(Configuration, CliPrintsTheLoadedValues) {
  test::TempDir dir;
  test::WriteFile(dir / "lyravox.cfg",
                  "<lyravox_configuration version=\"1.0\"><track repeat=\"7\"/><tag load_prop=\"9\"/>"
                  "<association key=\"mp3\" value=\"vlc.desktop\"/>"
                  "<keyboard><hotkey id=\"0\" value=\"65\"/></keyboard></lyravox_configuration>");
  std::string out;
  // Exit code 0; the JSON shows values after clamping (repeat 7 as 0, load_prop 9 as 5), the
  // default main window, and hotkey 0 at 65 with hotkey 1 still at its default.
  ASSERT_EQ(test::RunCli("config --data " + dir.path().string(), &out), 0);
  EXPECT_NE(out.find("\"track\":{\"random\":false,\"repeat\":0}"), std::string::npos) << out;
  EXPECT_NE(out.find("\"tag\":{\"load_prop\":5}"), std::string::npos) << out;
  EXPECT_NE(out.find("\"window_main\":{\"x\":300,\"y\":210,\"w\":320,"), std::string::npos) << out;
  EXPECT_NE(out.find("\"association\":[{\"key\":\"mp3\",\"value\":\"vlc.desktop\"}]"), std::string::npos) << out;
  EXPECT_NE(out.find("\"keyboard\":{\"multimedia\":2147483663,\"hotkey\":2147483903,\"hotkeys\":[65,1610612824,"),
            std::string::npos)
      << out;
  // A data folder that does not exist gives exit code 1, an extra argument gives 2; stderr is
  // discarded.
  EXPECT_EQ(test::RunCli("config --data " + (dir / "nowhere").string() + " 2>/dev/null", &out), 1);
  EXPECT_EQ(test::RunCli("config extra 2>/dev/null", &out), 2);
}

}  // namespace
}  // namespace lyravox
