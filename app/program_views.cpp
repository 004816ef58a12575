#include "app/program_views.h"

#include "config/window_settings.h"
#include "gui/gui_window.h"
#include "views/base/base_window.h"
#include "views/main/main_window.h"
#include "views/mini/mini_bar.h"
#include "views/program_windows.h"

namespace lyravox {

struct ProgramViews::Parts {
  MainWindow main;
  MiniBar mini;
};

namespace {

// Relays a message to a window object the base window knows by role.
template <typename Window>
MessageHandler To(Window& window) {
  return [&window](uint32_t msg, uintptr_t wparam, intptr_t lparam) { return window.OnMessage(msg, wparam, lparam); };
}

}  // namespace

ProgramViews::ProgramViews(BaseWindow& base) : base_(base) {}
ProgramViews::~ProgramViews() { Destroy(); }

void ProgramViews::Create() {
  if (parts_) return;
  parts_ = std::make_unique<Parts>();
  ProgramWindows& w = TheWindows();
  MainWindow& main = parts_->main;
  MiniBar& mini = parts_->mini;

  main.Create(nullptr);
  main.native()->SetTitle(u"LyraVox");
  w.main = &main;
  w.mini = &mini;
  base_.SetTarget(BaseWindow::kMain, To(main));
  base_.SetTarget(BaseWindow::kMini, To(mini));
  w.enter_mini_mode = [this] { EnterMiniMode(); };
  w.leave_mini_mode = [this] { LeaveMiniMode(); };
  w.volume_wheel = [&main, &mini](int delta) {
    main.Wheel(delta);
    mini.LightVolume();
  };

  // The program was left in mini mode: the bar comes back instead.
  if (TheWindowSettings().main_mini.show) {
    w.mini_mode = true;
    mini.Show();
    mini.native()->SetTitle(u"LyraVox");
  } else {
    main.Open(true);
  }
}

void ProgramViews::EnterMiniMode() {
  if (!parts_ || TheWindows().mini_mode) return;
  TheWindows().mini_mode = true;
  parts_->main.Hide();
  parts_->mini.Show();
  parts_->mini.native()->SetTitle(u"LyraVox");
}

void ProgramViews::LeaveMiniMode() {
  if (!parts_ || !TheWindows().mini_mode) return;
  TheWindows().mini_mode = false;
  parts_->mini.Destroy();
  GuiWindow::SetLeader(&parts_->main);
  parts_->main.Open(true);
}

void ProgramViews::SaveSettings() {
  if (!parts_) return;
  parts_->main.SaveSettings();
  if (TheWindows().mini_mode) parts_->mini.SaveSettings();
  TheWindowSettings().main_mini.show = TheWindows().mini_mode;
}

void ProgramViews::CloseDialogs() {}

void ProgramViews::Destroy() {
  if (!parts_) return;
  ProgramWindows& w = TheWindows();
  base_.SetTarget(BaseWindow::kMain, {});
  base_.SetTarget(BaseWindow::kMini, {});
  w.enter_mini_mode = w.leave_mini_mode = nullptr;
  w.volume_wheel = nullptr;
  w.main = nullptr;
  w.mini = nullptr;
  parts_->mini.Destroy();
  parts_->main.Destroy();
  parts_.reset();
}

}  // namespace lyravox
