#pragma once
// The file-adding worker asks for the platform's dialogs; they must run on the
// user-interface thread. These hooks send the request there and wait for the
// answer while the windows go on painting.
#include "playlist/file_add_worker.h"

namespace lyravox {

// The worker's hooks (made on the user-interface thread, after the Qt
// application exists).
AddHooks MakeWorkerDialogs();
// A worker still asking, or asking later, gets a cancelled dialog.
void StopWorkerDialogs();

// The worker's filters as the platform's dialogs take them: "名称 (*.mp3 *.wav)"
// (a label that lists its patterns keeps them), joined by ";;".
std::u16string DialogFilter(const std::vector<FileFilter>& filters);

}  // namespace lyravox
