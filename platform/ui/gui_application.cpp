#include "platform/ui/gui_application.h"

#include <QGuiApplication>
#include <cstdlib>

#include "platform/ui/dialogs_module.h"

namespace lyravox {

bool EnsureGuiApplication() {
  if (QCoreApplication::instance()) return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
  if (!std::getenv("QT_QPA_PLATFORM")) {
    if (std::getenv("DISPLAY")) {
      // Our windows position themselves, which Wayland forbids: prefer XWayland.
      if (std::getenv("WAYLAND_DISPLAY")) setenv("QT_QPA_PLATFORM", "xcb", 0);
    } else if (!std::getenv("WAYLAND_DISPLAY")) {
      // Without any display Qt's default platform aborts; text needs none.
      setenv("QT_QPA_PLATFORM", "offscreen", 0);
    }
  }
  // The skin is pixel-exact: one canvas pixel is one screen pixel.
  if (!std::getenv("QT_ENABLE_HIGHDPI_SCALING")) setenv("QT_ENABLE_HIGHDPI_SCALING", "0", 0);
  static int argc = 1;
  static char name[] = "lyravox";
  static char* argv[] = {name, nullptr};
  // A widgets application, so that the platform's dialogs work whoever came
  // first; without the dialogs module a plain one. It lives until the process
  // ends.
  const auto* dialogs = LoadModuleTable<DialogsModule>("Qt Widgets (the file dialogs)");
  if (!dialogs || !dialogs->create_application(&argc, argv)) new QGuiApplication(argc, argv);
  // The windows' class (WM_CLASS "lyravox", from the name above) and the
  // desktop entry lyravox.desktop tie the windows to the menu entry and icon.
  QGuiApplication::setDesktopFileName(QStringLiteral("lyravox"));
  return true;
}

}  // namespace lyravox
