#pragma once
// Qt Widgets, reached through our module liblyravox_dialogs.so: the platform's
// dialogs are widgets, and widgets need the application object to be a
// QApplication, so the module also makes that object. Without the module the
// program runs on a plain QGuiApplication (text and windows need no more).
#include <string>

#include "platform/module_loader.h"

namespace lyravox {

struct DialogsModule {
  static constexpr char kName[] = "dialogs";
  static constexpr uint32_t kVersion = 2;
  ModuleHeader header;
  // Creates the process's QApplication on argc and argv (which must outlive
  // it); false when Qt refuses.
  bool (*create_application)(int* argc, char** argv);
  // The file dialogs: the chosen folder or file as UTF-16 into out (empty when
  // the user cancelled). Texts are UTF-16 with their lengths.
  void (*choose_folder)(const char16_t* title, size_t title_length, const char16_t* start, size_t start_length,
                        std::u16string* out);
  void (*choose_file)(const char16_t* title, size_t title_length, const char16_t* start, size_t start_length,
                      const char16_t* filter, size_t filter_length, std::u16string* out);
};

}  // namespace lyravox
