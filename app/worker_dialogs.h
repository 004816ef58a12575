#pragma once
// The file-adding worker asks for the platform's dialogs; they must run on the
// user-interface thread. These hooks send the request there and wait for the
// answer while the windows go on painting.
#include "playlist/file_add_worker.h"

namespace lyravox {

// Registers the window that runs the dialogs (call on the user-interface
// thread, after the Qt application exists) and returns the worker's hooks.
AddHooks MakeWorkerDialogs();
// Unregisters it: a worker still asking gets a cancelled dialog.
void StopWorkerDialogs();

// The worker's filters as the platform's dialogs take them: "名称 (*.mp3 *.wav)"
// (a label that lists its patterns keeps them), joined by ";;".
std::u16string DialogFilter(const std::vector<FileFilter>& filters);

}  // namespace lyravox
