/*
 * Hands out the one process-wide WindowSettings object, created on first use.
 */
#include "config/window_settings.h"

namespace lyravox {

WindowSettings& TheWindowSettings() {
  static WindowSettings settings;
  return settings;
}

}  // namespace lyravox
