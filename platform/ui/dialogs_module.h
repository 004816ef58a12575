#pragma once
// Qt Widgets, reached through our module liblyravox_dialogs.so: the platform's
// dialogs are widgets, and widgets need the application object to be a
// QApplication, so the module also makes that object. Without the module the
// program runs on a plain QGuiApplication (text and windows need no more).
#include "platform/module_loader.h"

namespace lyravox {

struct DialogsModule {
  static constexpr char kName[] = "dialogs";
  static constexpr uint32_t kVersion = 1;
  ModuleHeader header;
  // Creates the process's QApplication on argc and argv (which must outlive
  // it); false when Qt refuses.
  bool (*create_application)(int* argc, char** argv);
};

}  // namespace lyravox
