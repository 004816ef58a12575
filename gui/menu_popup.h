#pragma once
// A menu on screen: a glass popup that fades in, highlights the item under
// the cursor, opens submenus after the cursor rested 500 ms, and runs modally.
// The chosen command is returned once the menu windows are gone.
#include <memory>
#include <vector>

#include "gui/gui_object.h"
#include "gui/menu.h"

namespace lyravox {

class NestedUiLoop;
class MenuPopup;

// The menus open together: one menu with its submenus, or the row of a menu
// bar. Input reaches whichever of them is under the cursor; a choice or a
// press outside all of them ends them all.
struct MenuSession {
  std::vector<MenuPopup*> roots;
  NestedUiLoop* loop = nullptr;
  int chosen = -1;
  void CloseAll();
  // The keyboard: Up and Down move through the items of the innermost menu,
  // Right and Enter open a submenu, Enter chooses, Left and Escape go back.
  bool Key(uint32_t key);
  bool has_keyboard = false;
  KeyInterceptor previous_interceptor;
};

// Where a submenu's content stands: its panel beside the parent's (the two
// glass edges overlapping by 2 pixels, so the parent's arrows stay in sight),
// its first item level with the parent's item at item_top (content
// coordinates); on the parent's left when the monitor has no room on its right.
ScreenPoint SubmenuOrigin(const ScreenRect& parent_content, int item_top, int sub_width, const ScreenRect& monitor);

class MenuPopup : public GuiObject {
 public:
  // session: the menus this one opens with (null: a session of its own).
  MenuPopup(Menu& menu, MenuPopup* parent, GuiObject* owner, MenuSession* session = nullptr);
  ~MenuPopup() override;

  // Shows the menu with its content's top-left at (x, y) on screen, kept on the monitor.
  void Open(int x, int y);
  // Closes this menu and its submenus.
  void Close();
  bool open() const { return open_; }
  // The command chosen in this menu or one of its submenus, -1 while none.
  int chosen() const { return session_->chosen; }
  int hovered() const { return hovered_; }
  MenuPopup* parent() const { return parent_; }
  // A key for this menu (the innermost open one of its session).
  void OnMenuKey(uint32_t key);
  MenuPopup* submenu() const { return child_.get(); }
  // The content rectangle on screen.
  ScreenRect ContentRect() const;
  // Runs a nested loop until the menu closes; returns the chosen command or -1.
  int RunModal();

  void OnNativeMouse(const MouseInput& input) override;
  void Tick(bool visible) override;
  void Present() override;
  bool Animating() const override { return open_; }

 private:
  // Where the items start in the window: below the title's band when there is one.
  int Top() const { return menu_.title().empty() ? 18 : 36; }
  // Input in screen coordinates for this menu.
  void Mouse(const MouseInput& input);
  void SetHovered(int item);
  void StepHover(int direction);
  void OpenSubmenu(int item);
  void CloseSubmenu();
  void Choose(int command);
  void Paint(Surface& canvas);

  Menu& menu_;
  MenuPopup* parent_;
  GuiObject* owner_;
  MenuSession own_session_;
  MenuSession* session_;
  std::unique_ptr<MenuPopup> child_;
  int child_item_ = -1;
  bool open_ = false;
  int hovered_ = -1;
  int pressed_ = -1;
  bool button_down_ = false;
  bool inside_ = false;
  int fade_in_ = 255;
  int fade_ = 0;
  // A submenu to open (item) or close (-2) once the cursor rested 500 ms.
  int scheduled_ = -1;
  int64_t rest_since_ms_ = 0;
};

// Opens menu at (x, y) and waits until it closes. Returns the chosen command
// or -1.
int ShowMenu(GuiObject* owner, Menu& menu, int x, int y);
// A row of up to four menus side by side, each under its title, run like
// ShowMenu; the owner is dimmed meanwhile as under a box.
int ShowMenuBar(GuiObject* owner, std::vector<Menu*> menus, int x, int y);
// The menu ShowMenu shows right now (null when none), for tests and tools.
MenuPopup* ActiveMenu();

}  // namespace lyravox
