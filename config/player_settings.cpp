/*
 * Keeps the loaded player settings until a player links itself, then routes later applies to the
 * player and reads back from it. One mutex guards the stored values, the link and the applied
 * flag. Each callback runs only after the lock is released, so a callback that calls these
 * functions again does not relock the mutex.
 */
#include "config/player_settings.h"

#include <mutex>

namespace lyravox {

namespace {
std::mutex g_mutex;
PlayerSettings g_settings;
PlayerSettingsLink g_link;
bool g_applied = false;
}  // namespace

void LinkPlayerSettings(PlayerSettingsLink link) {
  std::function<void(const PlayerSettings&)> apply;
  PlayerSettings settings;
  {
    std::lock_guard lock(g_mutex);
    g_link = std::move(link);
    // A link made before any apply gets no call; its player keeps its own defaults until
    // ApplyPlayerSettings runs.
    if (g_applied) apply = g_link.apply;
    settings = g_settings;
  }
  if (apply) apply(settings);
}

PlayerSettings CurrentPlayerSettings() {
  std::function<PlayerSettings()> collect;
  {
    std::lock_guard lock(g_mutex);
    // Without a collect callback (no player linked), the last applied values, or the defaults, are
    // answered.
    if (!g_link.collect) return g_settings;
    collect = g_link.collect;
  }
  return collect();
}

void ApplyPlayerSettings(const PlayerSettings& settings) {
  std::function<void(const PlayerSettings&)> apply;
  {
    std::lock_guard lock(g_mutex);
    g_settings = settings;
    g_applied = true;
    apply = g_link.apply;
  }
  if (apply) apply(settings);
}

}  // namespace lyravox
