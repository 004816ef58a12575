#pragma once
// System-wide keys on X11: passive key grabs on the root window, so that the
// player's hotkeys and media keys reach it whichever window has the focus.
// Keys are named the program's way (virtual-key codes, modifier bits as in a
// key word: 0x40000000 CTRL, 0x20000000 ALT, 0x80000000 SHIFT); the mapping to
// X keysyms and modifier masks stays in here.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace lyravox {

class GlobalKeyGrabber {
 public:
  struct Key {
    uint16_t virtual_key = 0;
    uint32_t modifiers = 0;      // exact modifier set (CapsLock/NumLock never matter)
    bool any_modifiers = false;  // media keys: whatever else is held
    bool operator==(const Key&) const = default;
  };
  // Runs on the grabber's own thread for every press of a grabbed key, auto-
  // repeats included; the keyboard stays frozen until it returns. true: the key
  // was used and is swallowed; false: it is replayed to the focused window.
  using Handler = std::function<bool(uint16_t virtual_key, uint32_t modifiers)>;

  explicit GlobalKeyGrabber(Handler handler);
  ~GlobalKeyGrabber();
  GlobalKeyGrabber(const GlobalKeyGrabber&) = delete;
  GlobalKeyGrabber& operator=(const GlobalKeyGrabber&) = delete;

  // Connects to the X display (empty: $DISPLAY) and starts the event thread.
  // False when no X display can be reached (Wayland without XWayland, no
  // display at all); the program then simply has no global keys.
  bool Start(const std::string& display = {});
  void Stop();
  bool Running() const;

  // Replaces the grabbed set: keys no longer wanted are released first. Keys
  // without a key on this keyboard are skipped. Returns how many of the keys
  // could be grabbed (another program may hold a combination already).
  int SetKeys(const std::vector<Key>& keys);

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace lyravox
