#pragma once
// How the windows reach each other and the services behind them. Start-up
// fills this in once; a window that does not exist (yet) is null, and a
// command for it does nothing. Everything here is used on the user-interface
// thread only.
#include <functional>

#include "platform/event_hub.h"
#include "playback/playback_control.h"

namespace lyravox {

class FileAddWorker;
class GuiObject;
class GuiWindow;
class PlaylistManager;

struct ProgramWindows {
  // What the windows command and read of playback (null: nothing plays).
  PlaybackControl* playback = nullptr;
  PlaylistManager* manager = nullptr;
  FileAddWorker* worker = nullptr;

  // The concrete windows know their own types; the rest of the program needs
  // only what every window has.
  GuiWindow* main = nullptr;  // a MainWindow
  GuiObject* mini = nullptr;  // a MiniBar
  GuiWindow* playlist = nullptr;
  GuiWindow* info = nullptr;
  GuiObject* info_mini = nullptr;
  GuiWindow* tag_editor = nullptr;
  GuiWindow* settings = nullptr;
  GuiWindow* browser = nullptr;

  // Mode switches (the main window and the mini bar hand over to each other).
  std::function<void()> enter_mini_mode;
  std::function<void()> leave_mini_mode;
  // The base window hides or shows every window of the program at once
  // (hide_all: the minimise button; without a tray icon to bring the windows
  // back it minimises the main window instead).
  std::function<void()> hide_all;
  std::function<void()> show_all;
  // The volume keys: the main window's wheel rule with its icons, and the
  // mini bar's volume indicator.
  std::function<void(int delta)> volume_wheel;
  // The mute key changed the player's mute flag: icons and tips follow.
  std::function<void()> mute_changed;
  // The windows changed the player's volume, mute, shuffle or repeat: the
  // desktop's media controls follow.
  std::function<void()> player_settings_changed;
  // The exit command: the program ends.
  std::function<void()> exit_program;
  // Mini mode: the mini bar stands in for the main window.
  bool mini_mode = false;
};

ProgramWindows& TheWindows();

// The playback the windows command; an idle one that does nothing while none
// is set. Asking for it counts as a change: the next Now() reads afresh.
PlaybackControl& Playback();
// The now-playing snapshot: taken once per tick of the windows (and again
// after a command given within it); outside ticks, read afresh.
const NowPlaying& Now();
// The player reported a change: Now() reads afresh.
void NowPlayingChanged();

// What menus, buttons, the tray, keys and the desktop's media controls ask of
// the base window, which carries out every one.
enum Command : intptr_t {
  kCmdPlay = 1,
  kCmdPause = 2,
  kCmdStop = 3,
  kCmdPrevious = 4,
  kCmdNext = 5,
  kCmdOpenFiles = 6,
  kCmdSettings = 12,
  kCmdTogglePlaylist = 20,
  kCmdToggleInfo = 21,
  kCmdToggleShuffle = 22,
  kCmdRepeatOff = 23,
  kCmdRepeatAll = 24,
  kCmdRepeatOne = 25,
  kCmdWebSite = 30,
  kCmdExit = 31,
};

// A command on its way to the base window.
struct ProgramCommand {
  intptr_t command = 0;
};
// Leaves a command for the base window: it runs after the current handler,
// on the window thread. Any thread.
void PostCommand(intptr_t command);

// The volume wheel shared by the main window, the mini bar and the volume
// keys: 4 steps per notch (delta 120), unmuting.
void WheelVolume(int delta);
// Tells player_settings_changed, when someone listens.
void PlayerSettingsChanged();

}  // namespace lyravox
