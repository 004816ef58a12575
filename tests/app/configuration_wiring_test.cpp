/*
 * Checks that settings go from the configuration file to the objects that own them and back.
 * LoadConfiguration gives the player its part through the callbacks passed to LinkPlayerSettings
 * and fills the process-wide options, window and key settings. SaveConfiguration asks those owners
 * again.
 */
#include <gtest/gtest.h>

#include "app/configuration_wiring.h"
#include "config/keyboard.h"
#include "config/options.h"
#include "config/player_settings.h"
#include "config/window_settings.h"
#include "media/track.h"
#include "platform/fs/paths.h"
#include "tests/test_util.h"

namespace lyravox {
namespace {

TEST(Configuration, LoadAndSaveGoThroughTheOwners) {
  test::TempDir dir;
  SetDataRoot(dir.path());
  PlayerSettings player_side;
  int applied = 0;
  LinkPlayerSettings({[&](const PlayerSettings& s) {
                        player_side = s;
                        ++applied;
                      },
                      [&] { return player_side; }});
  test::WriteFile(dir / "lyravox.cfg",
                  "<lyravox_configuration version=\"1.0\"><audio volume=\"250\" mute=\"1\"/>"
                  "<option playlist_display_style=\"3\" hint=\"false\"/><window_main x=\"1\" y=\"2\" w=\"500\"/>"
                  "<keyboard hotkey=\"0\"/></lyravox_configuration>");
  LoadConfiguration();
  EXPECT_EQ(applied, 1);
  // The file's volume of 250 reaches the player as 100.
  EXPECT_EQ(player_side.volume, 100);
  EXPECT_TRUE(player_side.mute);
  EXPECT_EQ(PlaylistEntry::GlobalDisplayMode(), 3);
  EXPECT_FALSE(TheOptions().hint);
  // The file has no h, and the height comes out as 62.
  EXPECT_EQ(TheWindowSettings().main.rect, (WindowRect{1, 2, 500, 62}));
  EXPECT_EQ(TheKeyboard().HotkeyMask(), 0u);

  // Changes made during the run are what shutdown writes.
  player_side.volume = 12;
  PlaylistEntry::SetGlobalDisplayMode(6);
  TheWindowSettings().playlist.show = true;
  SaveConfiguration();
  Configuration saved;
  ASSERT_TRUE(ReadConfigurationFile(dir / "lyravox.cfg", saved));
  EXPECT_EQ(saved.player.volume, 12);
  EXPECT_EQ(saved.options.playlist_display_style, 6);
  EXPECT_FALSE(saved.options.hint);
  EXPECT_TRUE(saved.windows.playlist.show);
  EXPECT_EQ(saved.keys.hotkey, 0u);

  // A player linked after loading still gets the loaded values.
  LinkPlayerSettings({});
  PlayerSettings late;
  LinkPlayerSettings({[&](const PlayerSettings& s) { late = s; }, nullptr});
  EXPECT_EQ(late.volume, 100);

  // Unlinks, resets the configuration and clears the data root, so this process-wide state is not
  // left set after the test.
  LinkPlayerSettings({});
  ApplyConfiguration(Configuration());
  SetDataRoot({});
}

}  // namespace
}  // namespace lyravox
