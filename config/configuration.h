#pragma once
// The configuration file "lyravox.cfg" in the data root: every stored setting,
// read once at start-up and written once at shutdown.
#include <filesystem>
#include <string>
#include <vector>

#include "config/keyboard.h"
#include "config/options.h"
#include "config/player_settings.h"
#include "config/window_settings.h"

namespace lyravox {

class XmlDocument;

inline constexpr char kConfigurationFileName[] = "lyravox.cfg";

// An extension and the desktop application that opened it before we took it.
struct PreviousClass {
  std::u16string key;    // extension, e.g. "mp3"
  std::u16string value;  // e.g. "vlc.desktop"
  bool operator==(const PreviousClass&) const = default;
};

// Everything the file holds, as plain values.
struct Configuration {
  PlayerSettings player;  // sections audio and track
  Options options;        // time, tag, color, option
  WindowSettings windows;
  std::vector<PreviousClass> associations;
  KeySettings keys;
  bool operator==(const Configuration&) const = default;
};

// Overlays what the document holds on config: absent sections and attributes,
// and values that do not convert to their kind, keep what config had. The
// clamps and the body-colour cap are applied; the main window's height is 62.
void ReadConfiguration(const XmlDocument& doc, Configuration& config);
// False when the file is missing or not well-formed (config is then unchanged).
bool ReadConfigurationFile(const std::filesystem::path& file, Configuration& config);

// The document as saved: sections in order, each after "\n\t", the hotkeys
// each after "\n\t\t". Associations whose value starts with "lyravox." are left
// out.
XmlDocument WriteConfiguration(const Configuration& config);
// Atomic; false when the file could not be replaced (the old one stays).
bool WriteConfigurationFile(const std::filesystem::path& file, const Configuration& config);

}  // namespace lyravox
