#include "app/program_views.h"

#include "views/base/base_window.h"
#include "views/program_windows.h"

namespace lyravox {

struct ProgramViews::Parts {};

ProgramViews::ProgramViews(BaseWindow& base) : base_(base), parts_(std::make_unique<Parts>()) {}
ProgramViews::~ProgramViews() { Destroy(); }

void ProgramViews::Create() {}
void ProgramViews::SaveSettings() {}
void ProgramViews::CloseDialogs() {}
void ProgramViews::Destroy() {}
void ProgramViews::EnterMiniMode() {}
void ProgramViews::LeaveMiniMode() {}

}  // namespace lyravox
