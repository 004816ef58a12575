/*
 * Puts the program's icon in the notification area through a function table loaded from the Qt
 * Widgets module, once the GUI application exists. Show passes the static Activated with this as
 * context, so the module calls back into the object. Remove and the destructor destroy the icon
 * through the same table. HostAvailable trusts the X11 tray watch when it has an answer and
 * otherwise asks the module.
 */
#include "platform/ui/tray_icon.h"

#include "platform/ui/dialogs_module.h"
#include "platform/ui/gui_application.h"
#include "platform/ui/x11_desktop.h"

namespace lyravox {

namespace {

const DialogsModule* Widgets() {
  if (!EnsureGuiApplication()) return nullptr;
  return LoadModuleTable<DialogsModule>("Qt Widgets (the tray icon)");
}

}  // namespace

TrayIcon::~TrayIcon() { Remove(); }

bool TrayIcon::HostAvailable() {
  // On X11 the selection watch knows at once when a tray comes or goes (Qt's
  // own answer may lag behind it).
  if (const std::optional<bool> xembed = XEmbedTrayPresent()) return *xembed;
  const DialogsModule* widgets = Widgets();
  return widgets && widgets->tray_available();
}

bool TrayIcon::Show(std::string_view png, const std::u16string& tip, Handler handler) {
  // Calling Show again first destroys the earlier icon, so at most one exists per object.
  Remove();
  const DialogsModule* widgets = Widgets();
  if (!widgets) return false;
  handler_ = std::move(handler);
  tray_ = widgets->tray_create(reinterpret_cast<const unsigned char*>(png.data()), png.size(), tip.data(), tip.size(),
                               &TrayIcon::Activated, this);
  return tray_ != nullptr;
}

void TrayIcon::WatchHost(std::function<void()> changed) { SetTrayHostChangedHandler(std::move(changed)); }

void TrayIcon::SetTip(const std::u16string& tip) {
  if (tray_) Widgets()->tray_set_tip(tray_, tip.data(), tip.size());
}

void TrayIcon::Remove() {
  if (!tray_) return;
  Widgets()->tray_destroy(tray_);
  tray_ = nullptr;
}

// The context is the TrayIcon handed to tray_create. Reason codes 1 to 4 become the four clicks,
// and any other code is dropped.
void TrayIcon::Activated(void* context, int reason) {
  auto* self = static_cast<TrayIcon*>(context);
  if (!self->handler_) return;
  switch (reason) {
    case 1: self->handler_(Click::kLeft); break;
    case 2: self->handler_(Click::kDouble); break;
    case 3: self->handler_(Click::kContext); break;
    case 4: self->handler_(Click::kMiddle); break;
    default: break;
  }
}

}  // namespace lyravox
