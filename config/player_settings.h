#pragma once
// The player's stored settings (volume, mute, random, repeat). The player owns
// them at run time; it links itself here so that the configuration file can
// hand the loaded values over and collect the current ones at shutdown.
#include <cstdint>
#include <functional>

namespace lyravox {

struct PlayerSettings {
  static constexpr int32_t kDefaultVolume = 88;

  bool mute = false;
  int32_t volume = kDefaultVolume;  // 0-100
  bool random = false;
  int32_t repeat = 0;  // 0-2

  // The setters clamp the way the player does.
  void SetVolume(int32_t v) { volume = v < 0 ? 0 : v > 100 ? 100 : v; }
  void SetRepeat(int32_t r) { repeat = (r >= 0 && r <= 2) ? r : 0; }
  bool operator==(const PlayerSettings&) const = default;
};

struct PlayerSettingsLink {
  std::function<void(const PlayerSettings&)> apply;  // hand loaded values to the player's setters
  std::function<PlayerSettings()> collect;           // the player's current values
};

// Registers (or, with an empty link, removes) the player. When settings were
// already loaded, apply runs at once with them.
void LinkPlayerSettings(PlayerSettingsLink link);

// The current values: from the player when linked, else the values last applied.
PlayerSettings CurrentPlayerSettings();
// Hands values to the player when linked, and keeps them for a later link.
void ApplyPlayerSettings(const PlayerSettings& settings);

}  // namespace lyravox
