#pragma once
// Stored window rectangles and flags. The configuration fills this object at
// start-up; the windows read it when they are created and write their current
// state back before the configuration is saved. Rectangles are screen
// coordinates of the client area; a width of 0 means "none stored yet".
#include <array>
#include <cstdint>

namespace lyravox {

struct WindowRect {
  int32_t x = 0, y = 0, w = 0, h = 0;
  bool operator==(const WindowRect&) const = default;
};

struct MainWindowSettings {
  static constexpr int32_t kHeight = 62;  // the main window is always this high
  WindowRect rect{300, 210, 320, kHeight};
  bool reflect = false;
  bool topmost = false;
  bool operator==(const MainWindowSettings&) const = default;
};

struct InfoWindowSettings {
  WindowRect rect;
  bool reflect = false, topmost = false, unhide = false, show = false;
  int32_t bright = 1;     // background brightness 0-3
  int32_t picsize = 100;  // picture scale 64-128
  WindowRect mini;        // used beside the mini bar
  WindowRect normal;      // used beside the main window
  bool operator==(const InfoWindowSettings&) const = default;
};

struct PlaylistWindowSettings {
  static constexpr int kColumns = 15;
  WindowRect rect;
  bool reflect = false, topmost = false, unhide = false, show = false;
  WindowRect mini, normal;
  int32_t bar = 0, barw = 0;
  int32_t w00 = 0, w01 = 0, w10 = 0, w11 = 0;
  std::array<int32_t, kColumns> grid = {22, 32, 120, 80, 80, 60, 110, 60, 80, 60, 70, 80, 80, 80, 80};
  bool operator==(const PlaylistWindowSettings&) const = default;
};

struct MiniBarSettings {
  WindowRect rect;
  bool show = false;  // the program was in mini-bar mode
  bool operator==(const MiniBarSettings&) const = default;
};

struct MiniInfoWindowSettings {
  WindowRect rect;
  bool show = false;
  WindowRect mini, normal;
  bool operator==(const MiniInfoWindowSettings&) const = default;
};

// Which of the playlist and info windows are open in either mode.
struct ModeSwitchSettings {
  int32_t mini_list = 0, mini_info = 0, norm_list = 0, norm_info = 0;
  bool operator==(const ModeSwitchSettings&) const = default;
};

struct WindowSettings {
  MainWindowSettings main;
  InfoWindowSettings infoshow;
  PlaylistWindowSettings playlist;
  MiniBarSettings main_mini;
  MiniInfoWindowSettings infoshow_mini;
  ModeSwitchSettings minibar_switch;
  bool operator==(const WindowSettings&) const = default;
};

WindowSettings& TheWindowSettings();

}  // namespace lyravox
