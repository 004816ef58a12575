#pragma once
// What the program asks of the desktop's file manager: move a file to the
// trash (the freedesktop trash, so the user can restore it; never a permanent
// delete) and show a file in its folder. Nothing here goes through a shell.
#include <functional>
#include <string_view>

namespace lyravox {

// Moves a file (or folder) to the user's trash. False when it could not be
// trashed; the file is then left where it was.
bool MoveToTrash(std::u16string_view path);

// Asks the file manager to show the folder of path with the file selected
// (org.freedesktop.FileManager1.ShowItems over the session bus); when no file
// manager answers that, the folder itself is opened by the desktop's handler.
// Returns at once; call on the user-interface thread. False when neither could
// even be tried (no bus and no desktop handler); failed runs later, on the
// user-interface thread, when the file manager refused and no handler opened
// the folder either.
bool ShowInFileManager(std::u16string_view path, std::function<void()> failed = {});

// Opens a folder through the desktop's default handler for it.
bool OpenFolder(std::u16string_view folder);

}  // namespace lyravox
