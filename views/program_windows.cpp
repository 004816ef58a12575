#include "views/program_windows.h"

#include "engine/player.h"

namespace lyravox {

ProgramWindows& TheWindows() {
  static ProgramWindows windows;
  return windows;
}

void PostCommand(intptr_t command) { PostMessage(TheWindows().base, MSG_COMMAND, 0, command); }

void WheelVolume(Player& player, int delta) {
  player.SetVolume(player.Volume() + delta / 120 * 4);  // the player clamps to 0..100
  player.SetMute(false);
  PlayerSettingsChanged();
}

void PlayerSettingsChanged() {
  if (TheWindows().player_settings_changed) TheWindows().player_settings_changed();
}

}  // namespace lyravox
