#include "app/worker_dialogs.h"

#include "platform/messages.h"
#include "platform/ui/file_dialogs.h"

namespace lyravox {

namespace {

// Made again for each run of the windows; StopWorkerDialogs calls it off.
CancellableUiCalls g_dialogs;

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
  g_dialogs = CancellableUiCalls();
  AddHooks hooks;
  // What was chosen stays on the worker's stack: the call returns only after
  // the dialog closed, or at once, with nothing chosen, once cancelled.
  hooks.open_files = [calls = g_dialogs](const std::u16string& title, const std::vector<FileFilter>& filters) {
    std::vector<std::u16string> files;
    const std::u16string filter = DialogFilter(filters);
    calls.Call([&] { files = ChooseFiles(title, filter); });
    return files;
  };
  hooks.choose_folder = [calls = g_dialogs](const std::u16string& title) {
    std::optional<std::u16string> folder;
    calls.Call([&] { folder = ChooseFolder(title, u""); });
    return folder;
  };
  return hooks;
}

void StopWorkerDialogs() { g_dialogs.Cancel(); }

}  // namespace lyravox
