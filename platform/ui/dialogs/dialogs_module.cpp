// liblyravox_dialogs.so: the Qt Widgets side of the platform layer.
#include <QApplication>
#include <QFileDialog>
#include <QString>

#include "platform/ui/dialogs_module.h"

namespace lyravox {
namespace {

bool CreateApplication(int* argc, char** argv) {
  new QApplication(*argc, argv);  // lives until the process ends
  return true;
}

QString ToQ(const char16_t* s, size_t n) { return QString::fromUtf16(s, static_cast<qsizetype>(n)); }

void Assign(const QString& chosen, std::u16string* out) {
  out->assign(reinterpret_cast<const char16_t*>(chosen.utf16()), static_cast<size_t>(chosen.size()));
}

void ChooseFolder(const char16_t* title, size_t title_n, const char16_t* start, size_t start_n, std::u16string* out) {
  Assign(QFileDialog::getExistingDirectory(nullptr, ToQ(title, title_n), ToQ(start, start_n)), out);
}

void ChooseFile(const char16_t* title, size_t title_n, const char16_t* start, size_t start_n, const char16_t* filter,
                size_t filter_n, std::u16string* out) {
  Assign(QFileDialog::getOpenFileName(nullptr, ToQ(title, title_n), ToQ(start, start_n), ToQ(filter, filter_n)), out);
}

const DialogsModule kTable = {{DialogsModule::kName, DialogsModule::kVersion}, CreateApplication, ChooseFolder, ChooseFile};

}  // namespace
}  // namespace lyravox

extern "C" __attribute__((visibility("default"))) const lyravox::ModuleHeader* lyravox_module() {
  return &lyravox::kTable.header;
}
