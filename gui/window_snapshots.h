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
// Where the window and its named parts are and how it stands, as JSON:
// {"name", "screen":[x,y,w,h], "client":[x,y,w,h], "visible", "state":{...},
//  "parts":{"<name>":{"rect":[x,y,w,h],"state":s,"enabled":b,"focused":b}}},
// the part rectangles in window coordinates.
std::string DescribeWindow(const GuiObject& object);
// Every visible window with a snapshot name into dir as <name>.png, and its
// description beside it as <name>.json (written last: once it is there, both
// are); the names written.
std::vector<std::string> WriteWindowSnapshots(const std::filesystem::path& dir);
// With LYRAVOX_SNAPSHOT_DIR set: SIGUSR1 writes the snapshots there. True when on.
bool EnableWindowSnapshots();

}  // namespace lyravox
