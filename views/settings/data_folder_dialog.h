#pragma once
// DataFolderDialog: where the program keeps its data. Three choices (the
// system's per-user folder, the portable folder beside the program, a folder
// of the user's own with a browse button), confirmed with "确定". Shown at
// first start when no data folder is usable, and from the settings.
#include <filesystem>
#include <optional>
#include <string>

#include "config/data_folder.h"
#include "gui/check_row.h"
#include "gui/gui_window.h"
#include "gui/path_box.h"
#include "gui/text_button.h"

namespace lyravox {

class NestedUiLoop;

class DataFolderDialog : public GuiWindow {
 public:
  static constexpr int kClientW = 350, kClientH = 150;

  // first_start: the system's folder is preselected; otherwise the folder in
  // force is (an own folder with its path in the field).
  explicit DataFolderDialog(bool first_start);
  ~DataFolderDialog() override;

  // The folders the first two choices stand for (the program's unless a test
  // gives others).
  void SetRoots(std::filesystem::path default_root, std::filesystem::path portable_root);
  // Makes the window (hidden), centred on the monitor under the cursor.
  void Create(GuiObject* owner);
  // Shows the window and waits until the user confirmed a usable folder or
  // closed it; the owner is dimmed meanwhile. The new data root, or nothing.
  std::optional<std::filesystem::path> Run();

  // "确定": the choice is checked and, when usable, made the data root (the
  // pointer file remembers it) and the dialog is done. Otherwise the message
  // says why and the dialog stays.
  void Confirm();
  void OnKeyDown(uint32_t key, uint32_t flags) override;

  DataRootChoice choice() const { return choice_; }
  void SetChoice(DataRootChoice choice);
  const std::u16string& message() const { return message_; }
  // The text beside choice i (the portable one names its real folder).
  std::u16string ChoiceText(int choice) const;
  const std::optional<std::filesystem::path>& result() const { return result_; }
  bool done() const { return done_; }
  PathBox& field() { return field_; }
  TextButton& confirm_button() { return confirm_; }
  // The choice at a window position (its radio button or caption), or -1.
  int ChoiceAt(int x, int y) const;
  // The middle of choice i in window coordinates.
  ScreenPoint ChoiceCentre(int choice) const;
  CheckRow& choice_row(int choice) { return choice_rows_[choice]; }

  void OnClose() override;
  void PaintContent(Surface& canvas) override;

 private:
  void Finish();
  void SelectRootInForce();

  std::filesystem::path default_root_, portable_root_;
  bool first_start_;
  DataRootChoice choice_;
  std::u16string message_;
  std::optional<std::filesystem::path> result_;
  bool done_ = false;
  NestedUiLoop* loop_ = nullptr;
  GuiObject* owner_ = nullptr;
  PathBox field_;
  TextButton confirm_;
  CheckRow choice_rows_[3];
};

// Runs the dialog (see DataFolderDialog::Run).
std::optional<std::filesystem::path> RunDataFolderDialog(GuiObject* owner, bool first_start);

}  // namespace lyravox
