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
  static constexpr uint32_t kVersion = 3;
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
  // Several existing files; the chosen paths, each ended by a NUL, into out.
  void (*choose_files)(const char16_t* title, size_t title_length, const char16_t* filter, size_t filter_length,
                       std::u16string* out);

  // The notification-area icon (QSystemTrayIcon is a widget class). activated
  // gets 1 for a left click, 2 for a double click, 3 for the context request,
  // 4 for a middle click, on the user-interface thread.
  bool (*tray_available)();
  void* (*tray_create)(const unsigned char* png, size_t png_length, const char16_t* tip, size_t tip_length,
                       void (*activated)(void* context, int reason), void* context);
  void (*tray_set_tip)(void* tray, const char16_t* tip, size_t tip_length);
  void (*tray_destroy)(void* tray);
};

}  // namespace lyravox
