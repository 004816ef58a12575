#include "platform/ui/file_dialogs.h"

#include "platform/ui/dialogs_module.h"
#include "platform/ui/gui_application.h"
#include "platform/ui/ui_loop.h"

namespace lyravox {

namespace {

// The dialogs are Qt Widgets, which live in the dialogs module; without it
// there is no dialog to show and the choice is empty. Nor is there once the
// program is ending: nobody would be there to answer.
const DialogsModule* Dialogs() {
  if (UiLoopQuitting() || !EnsureGuiApplication()) return nullptr;
  return LoadModuleTable<DialogsModule>("Qt Widgets (the file dialogs)");
}

std::optional<std::u16string> Chosen(std::u16string text) {
  if (text.empty()) return std::nullopt;
  return text;
}

}  // namespace

std::optional<std::u16string> ChooseFolder(std::u16string_view title, std::u16string_view start) {
  const DialogsModule* dialogs = Dialogs();
  if (!dialogs) return std::nullopt;
  std::u16string out;
  dialogs->choose_folder(title.data(), title.size(), start.data(), start.size(), &out);
  return Chosen(std::move(out));
}

std::optional<std::u16string> ChooseFile(std::u16string_view title, std::u16string_view start, std::u16string_view filter) {
  const DialogsModule* dialogs = Dialogs();
  if (!dialogs) return std::nullopt;
  std::u16string out;
  dialogs->choose_file(title.data(), title.size(), start.data(), start.size(), filter.data(), filter.size(), &out);
  return Chosen(std::move(out));
}

std::vector<std::u16string> ChooseFiles(std::u16string_view title, std::u16string_view filter) {
  std::vector<std::u16string> files;
  const DialogsModule* dialogs = Dialogs();
  if (!dialogs) return files;
  std::u16string out;
  dialogs->choose_files(title.data(), title.size(), filter.data(), filter.size(), &out);
  size_t start = 0;
  for (size_t end; (end = out.find(u'\0', start)) != std::u16string::npos; start = end + 1)
    files.push_back(out.substr(start, end - start));
  return files;
}

}  // namespace lyravox
