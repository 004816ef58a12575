#pragma once
// The platform window under every window object of the toolkit: a frameless
// top-level window that shows a canvas the program drew itself, with per-pixel
// alpha, and reports raw input. Nothing here moves or sizes windows on its own:
// the toolkit runs its own drag loops and calls SetGeometry. No Qt types here.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/screen_rect.h"

namespace lyravox {

enum class NativeWindowKind {
  kFrame,  // a tool window owned by another one: no taskbar or pager entry, takes focus
  kPopup,  // menus, drag images: never takes the focus
  kHint,   // tool-tips: no focus and transparent for input
};

enum class MouseButton { kNone, kLeft, kRight, kMiddle };
enum class MouseAction { kPress, kRelease, kMove, kWheel, kLeave };

// Modifier bits of key and mouse events.
enum : uint32_t { kModShift = 1, kModCtrl = 2, kModAlt = 4 };

struct MouseInput {
  MouseAction action = MouseAction::kMove;
  MouseButton button = MouseButton::kNone;  // the button that changed (press, release)
  int x = 0, y = 0;                         // window coordinates
  int screen_x = 0, screen_y = 0;           // screen coordinates
  int wheel = 0;                            // 120 per notch, positive away from the user
  bool left_down = false, right_down = false;
  uint32_t modifiers = 0;
};

struct ImState {
  bool enabled = false;
  ScreenRect caret;
  std::u16string surrounding;  // the edited line
  int cursor = 0;              // caret index in it
};

// What the window owner answers and receives. Every call comes on the
// user-interface thread from the platform's event loop.
class NativeWindowListener {
 public:
  virtual ~NativeWindowListener() = default;
  virtual void OnNativeMouse(const MouseInput& input) = 0;
  // key: a virtual-key code (VK_*); repeat: auto-repeat of a held key.
  virtual void OnNativeKeyDown(uint32_t key, uint32_t modifiers, bool repeat) { (void)key, (void)modifiers, (void)repeat; }
  // One WM_CHAR-style code per character: Ctrl+A..Ctrl+Z give 1..26, Backspace 8, Enter 13.
  virtual void OnNativeChar(char16_t code) { (void)code; }
  virtual void OnNativeActivate(bool active) { (void)active; }
  // Input method: while enabled the window takes composed text; the caret
  // rectangle is in window coordinates.
  virtual ImState NativeImState() { return {}; }
  virtual void OnNativeImCommit(const std::u16string& text) { (void)text; }
  // File drops (only when the window accepts drops): positions in window coordinates.
  virtual bool OnNativeDragOver(int x, int y) { (void)x, (void)y; return true; }
  virtual void OnNativeDrop(std::vector<std::u16string> paths, int x, int y) { (void)paths, (void)x, (void)y; }
  // The window manager asks to close the window (Alt+F4, a task bar's close):
  // the window stays; what closing means is the owner's to decide.
  virtual void OnNativeClose() {}
};

class NativeWindow {
 public:
  // Creates the platform window hidden. owner: the window this one belongs to
  // (a frame window's base window), or null.
  NativeWindow(NativeWindowKind kind, NativeWindow* owner, NativeWindowListener* listener);
  ~NativeWindow();
  NativeWindow(const NativeWindow&) = delete;
  NativeWindow& operator=(const NativeWindow&) = delete;

  NativeWindowKind Kind() const;
  void SetGeometry(const ScreenRect& rect);
  void Move(int x, int y);
  ScreenRect Geometry() const;
  void Show(bool activate);
  void Hide();
  bool Visible() const;
  bool Active() const;
  void Activate();
  // The title window managers, pagers and tools see (the window draws its own).
  void SetTitle(const std::u16string& title);
  // To the top of the other windows, without taking the focus.
  void Raise();
  // Minimised the desktop's way: its task bar brings the window back.
  void Minimize();
  // A frame window with an entry in task bars and pagers, as an ordinary
  // application window, or without (a tool window, the default). The program
  // gives its leading window one when no tray icon can bring it back.
  void SetTaskbarEntry(bool entry);
  bool HasTaskbarEntry() const;
  // Shown, out of the minimised state, on top and asked to be activated
  // (_NET_ACTIVE_WINDOW on X11: the window manager decides).
  void BringToFront();
  void SetTopmost(bool topmost);
  void SetAcceptDrops(bool accept);
  void SetCursorShape(int zone);  // 0 arrow, 1..8 the resize zones of a frame
  // Explicit mouse grab (menus: a press outside still reaches them).
  void SetCapture(bool capture);
  // The caret moved: the input method asks for the new rectangle.
  void UpdateInputMethod();

  // Shows w x h pixels (0xAARRGGBB words, `stride` words per row) as the
  // window's picture. premultiplied says whether the colours are already
  // multiplied by their alpha; straight ones are multiplied while copying.
  void Present(const uint32_t* pixels, int stride, int w, int h, bool premultiplied);
  // Without a compositing manager the canvas is shaped by its alpha and drawn
  // over this colour (0xRRGGBB).
  void SetOpaqueBackdrop(uint32_t rgb);
  // Without a compositing manager these pixels (window coordinates) stay in the
  // shape whatever their alpha, so that a nearly clear bar can still be
  // clicked; they show blended over the backdrop.
  void SetSolidRect(const ScreenRect& rect);

  // The id of the platform window (an X window id on X11), for tests and tools.
  uint64_t PlatformId() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// Called on the user-interface thread each time a window's picture reaches a
// mapped, exposed window: the moment a picture is really on the screen
// (start-up benchmarks wait for the first). Empty to stop.
void SetOnScreenObserver(std::function<void()> observer);

// Called on the user-interface thread before any input (pointer, keys, focus,
// drops, the window manager's close) reaches a window: whatever sleeps until
// something happens wakes here. Empty to stop.
void SetInputObserver(std::function<void()> observer);

// The program's icon (a PNG file's bytes) for every window: task bars, window
// switchers and the window manager show it.
void SetApplicationIcon(std::string_view png);

}  // namespace lyravox
