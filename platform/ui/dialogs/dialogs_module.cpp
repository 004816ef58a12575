// liblyravox_dialogs.so: the Qt Widgets side of the platform layer.
#include <QApplication>

#include "platform/ui/dialogs_module.h"

namespace lyravox {
namespace {

bool CreateApplication(int* argc, char** argv) {
  new QApplication(*argc, argv);  // lives until the process ends
  return true;
}

const DialogsModule kTable = {{DialogsModule::kName, DialogsModule::kVersion}, CreateApplication};

}  // namespace
}  // namespace lyravox

extern "C" __attribute__((visibility("default"))) const lyravox::ModuleHeader* lyravox_module() {
  return &lyravox::kTable.header;
}
