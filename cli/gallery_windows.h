#pragma once
// The program's own windows for the gallery: the playlist window in both
// views, the info view in both forms, the settings pages, the tag editor's
// tabs, the lyric search, the data-folder dialog, the music-video window and
// the mini bar, each in its main states, with Chinese and long texts.
// Everything runs off-screen on simulated clocks; nothing reaches the network.
#include <functional>
#include <string>

namespace lyravox {
class GuiObject;
}

namespace lyravox::cli {

struct GalleryShots {
  std::function<void(int ticks)> ticks;                            // runs the window tick n times
  std::function<bool(const std::string& name, GuiObject&)> write;  // writes one picture
};

bool ProgramWindowPictures(const GalleryShots& g);

}  // namespace lyravox::cli
