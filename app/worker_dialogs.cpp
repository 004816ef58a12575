#include "app/worker_dialogs.h"

#include <atomic>

#include "platform/messages.h"
#include "platform/ui/file_dialogs.h"

namespace lyravox {

namespace {

constexpr uint32_t kMsgChooseFiles = 1, kMsgChooseFolder = 2;

struct Request {
  std::u16string title;
  std::u16string filter;
  std::vector<std::u16string> files;
  std::optional<std::u16string> folder;
};

// Read on the worker's thread, changed on the user-interface thread.
std::atomic<WindowId> g_dialogs{kNoWindow};

intptr_t RunDialog(uint32_t msg, intptr_t lparam) {
  auto* request = reinterpret_cast<Request*>(lparam);
  if (msg == kMsgChooseFiles) request->files = ChooseFiles(request->title, request->filter);
  if (msg == kMsgChooseFolder) request->folder = ChooseFolder(request->title, u"");
  return 1;
}

}  // namespace

std::u16string DialogFilter(const std::vector<FileFilter>& filters) {
  std::u16string out;
  for (const FileFilter& f : filters) {
    if (!out.empty()) out += u";;";
    // Labels that show their patterns already keep them; the dialog wants
    // the patterns between the last parentheses, apart by spaces.
    std::u16string filter = f.text.ends_with(u')') ? f.text : f.text + u" (" + f.patterns + u")";
    for (char16_t& c : filter) {
      if (c == u';') c = u' ';
    }
    out += filter;
  }
  return out;
}

AddHooks MakeWorkerDialogs() {
  if (g_dialogs == kNoWindow)
    g_dialogs = RegisterWindow([](uint32_t msg, uintptr_t, intptr_t lparam) { return RunDialog(msg, lparam); });
  AddHooks hooks;
  // The request lives on the worker's stack: SendMessage returns only after
  // the dialog closed (or at once, with nothing chosen, once the window is gone).
  hooks.open_files = [](WindowId, const std::u16string& title, const std::vector<FileFilter>& filters) {
    Request request{title, DialogFilter(filters), {}, {}};
    SendMessage(g_dialogs, kMsgChooseFiles, 0, reinterpret_cast<intptr_t>(&request));
    return request.files;
  };
  hooks.choose_folder = [](WindowId, const std::u16string& title) {
    Request request{title, {}, {}, {}};
    SendMessage(g_dialogs, kMsgChooseFolder, 0, reinterpret_cast<intptr_t>(&request));
    return request.folder;
  };
  return hooks;
}

void StopWorkerDialogs() {
  UnregisterWindow(g_dialogs.exchange(kNoWindow));
}

}  // namespace lyravox
