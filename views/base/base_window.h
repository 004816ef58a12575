#pragma once
// The program's base window: it stands for the running program. It has no
// picture of its own; it carries out the commands of menus, buttons, the tray
// and global keys, owns the tray icon and its menu, and hides or shows every
// window at once. Made before the windows, it hears each event of
// views/program_events.h before they do: the now-playing snapshot is read
// afresh after every one, and the tray's tip follows the track.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "gui/menu.h"
#include "platform/event_hub.h"
#include "platform/ui/tray_icon.h"

namespace lyravox {

class GuiObject;
struct PlaylistEntry;

// A global key's action (config/keyboard.h KeyAction), posted from the key
// thread; the base window runs it.
struct GlobalKeyAction {
  int action = 0;
};

// The tray icon's tip: "Lyravox", then " - artist - title" (the artist part
// only when there is one), cut to 63 characters.
std::u16string TrayTip(const PlaylistEntry* current);

class BaseWindow {
 public:
  // On the window thread, before the windows subscribe.
  BaseWindow();
  BaseWindow(const BaseWindow&) = delete;
  BaseWindow& operator=(const BaseWindow&) = delete;

  // Carries out a command (views/program_windows.h Command) at once; posted
  // ones (PostCommand) come here too.
  void OnCommand(intptr_t command);

  // The tray icon: false when it could not be made. A notification area that
  // appears later shows it; while none shows it, the leading window keeps an
  // entry in the task bar.
  bool AddTrayIcon();
  bool TrayIconVisible() const { return tray_.visible(); }
  // The leading window (the main window, or the mini bar in mini mode) has a
  // task-bar entry exactly when no tray icon can bring the program back.
  void UpdateTaskbarEntry();
  // A second start or the desktop's "raise": the windows the program hid come
  // back, and the leading one comes out of the task bar, to the front, activated.
  void BringForward();
  void UpdateTrayTip();
  void RemoveTrayIcon();
  bool tray_menu_open() const { return tray_menu_open_; }
  // What a click on the tray icon does; the context request opens the menu.
  void OnTrayClick(TrayIcon::Click click);

  // The minimise button: every window hides behind the tray icon. Without a
  // tray icon nothing would bring them back, so the main window is minimised
  // the desktop's way instead (its task bar keeps it).
  void Minimise();
  // Every window of the program at once, as minimising the program does.
  void HideAll();
  void ShowAll();
  void BringAllToTop();
  bool hidden() const { return hidden_; }

  // Runs a global key's action (on the user-interface thread).
  void OnKeyAction(int action);
  // The tray menu for the current state (tests look at it).
  void BuildTrayMenu(Menu& menu) const;

 private:
  void Subscribe();
  void OpenFileDialog();
  void ShowTrayMenu();
  void AskAboutUpdate();
  // The program's windows that exist now, in the order they come to the top.
  std::vector<GuiObject*> Windows() const;

  TrayIcon tray_;
  bool tray_menu_open_ = false;
  bool hidden_ = false;
  std::vector<GuiObject*> hidden_windows_;
  std::vector<Subscription> subscriptions_;
};

// The program's web site, opened by the menu and by the update notice.
inline constexpr char kWebSiteUrl[] = "https://lyravox.org/";

}  // namespace lyravox
