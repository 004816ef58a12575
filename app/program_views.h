#pragma once
// The program's windows: made at start-up in their order (each subscribes to
// what it shows), wired to each other, shown as the stored settings say, and
// put away at shutdown with their rectangles written back.
#include <memory>

namespace lyravox {

class BaseWindow;

class ProgramViews {
 public:
  explicit ProgramViews(BaseWindow& base);
  ~ProgramViews();
  ProgramViews(const ProgramViews&) = delete;
  ProgramViews& operator=(const ProgramViews&) = delete;

  // Creates every window and shows the main window or the mini bar.
  void Create();
  // Writes the windows' rectangles and flags into the settings (the current
  // mode's slots), before the configuration is saved.
  void SaveSettings();
  void CloseDialogs();
  void Destroy();

  void EnterMiniMode();
  void LeaveMiniMode();

 private:
  struct Parts;
  BaseWindow& base_;
  std::unique_ptr<Parts> parts_;
};

}  // namespace lyravox
