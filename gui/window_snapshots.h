#pragma once
// Pictures of the windows as they are on screen: for the gallery, for tests,
// and for the running program, where SIGUSR1 writes every visible named window
// into $LYRAVOX_SNAPSHOT_DIR.
#include <filesystem>
#include <string>
#include <vector>

namespace lyravox {

class GuiObject;

// Paints the window again (as it would be presented now) and writes that
// canvas, premultiplied with its alpha, as a PNG file.
bool WriteWindowPicture(GuiObject& object, const std::filesystem::path& file);
// Every visible window with a snapshot name into dir as <name>.png; the names written.
std::vector<std::string> WriteWindowSnapshots(const std::filesystem::path& dir);
// With LYRAVOX_SNAPSHOT_DIR set: SIGUSR1 writes the snapshots there. True when on.
bool EnableWindowSnapshots();

}  // namespace lyravox
