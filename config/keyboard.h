#pragma once
// Global keys: the seven media keys and the eight user-defined hotkeys. A key
// word holds a virtual-key code in its low 16 bits and the modifiers in its top
// bits; the platform layer reports key-downs in that form (X11 grabs or the
// MPRIS interface) and HandleKeyDown decides whether the player uses them.
#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

namespace lyravox {

constexpr uint32_t kKeyShift = 0x80000000u;
constexpr uint32_t kKeyCtrl = 0x40000000u;
constexpr uint32_t kKeyAlt = 0x20000000u;
constexpr uint32_t kKeyModifierMask = kKeyShift | kKeyCtrl | kKeyAlt;
constexpr uint32_t kKeyCodeMask = 0xFFFFu;
constexpr uint32_t kKeyGroupEnabled = 0x80000000u;  // bit 31 of either mask

constexpr int kHotkeyCount = 8;
constexpr int kMediaKeyCount = 7;
constexpr uint32_t kDefaultMediaMask = 0x8000000Fu;
constexpr uint32_t kDefaultHotkeyMask = 0x800000FFu;
// Ctrl+Alt with P, X, B, N, O, S, PageDown and PageUp. Ctrl+Alt+F1..F12 never
// reach a program (the X server switches consoles) and Ctrl+Alt with the arrow
// keys switches workspaces on several desktops, so new settings avoid both;
// stored keys stay as the user set them.
constexpr std::array<uint32_t, kHotkeyCount> kDefaultHotkeys = {
    0x60000050u, 0x60000058u, 0x60000042u, 0x6000004Eu, 0x6000004Fu, 0x60000053u, 0x60000022u, 0x60000021u};

// What a key does; the hotkey id is the action number.
enum KeyAction : int {
  kActionPlayPause = 0,
  kActionStop = 1,
  kActionPrevious = 2,
  kActionNext = 3,
  kActionOpenFiles = 4,
  kActionMute = 5,
  kActionVolumeDown = 6,
  kActionVolumeUp = 7,
};

// Virtual-key codes of the media keys, by their mask bit (0-6).
constexpr std::array<uint16_t, kMediaKeyCount> kMediaKeys = {179, 178, 177, 176, 173, 174, 175};
// The action of media key bit n.
constexpr std::array<int, kMediaKeyCount> kMediaKeyActions = {0, 1, 2, 3, 5, 6, 7};

// The displayed name of an action ("播放/暂停", ...), for ids 0-7.
std::u16string ActionName(int action);

// "CTRL+ALT+F5" and the like; nothing for a key that has no name (and so
// cannot be assigned). The modifier spelling is the settings page's own.
std::optional<std::u16string> KeyName(uint32_t key_word);

// The stored key settings: the two masks and the eight hotkeys.
struct KeySettings {
  uint32_t multimedia = kDefaultMediaMask;
  uint32_t hotkey = kDefaultHotkeyMask;
  std::array<uint32_t, kHotkeyCount> hotkeys = kDefaultHotkeys;
  bool operator==(const KeySettings&) const = default;
};

// Outcome of offering a key-down to a hotkey row that waits for a key.
enum class HotkeyAssignment {
  kStillWaiting,  // SHIFT, CTRL or ALT alone: the row keeps waiting
  kAssigned,      // the key has a name and became the hotkey
  kRefused,       // the key has no name; the hotkey is unchanged
};

class Keyboard {
 public:
  using ActionHandler = std::function<void(int action)>;
  using ModifierState = std::function<uint32_t()>;

  // The actions run by HandleKeyDown (the base window turns them into player
  // commands). Called on the thread that delivered the key: post, don't block.
  void SetActionHandler(ActionHandler handler);
  // Where the one-argument HandleKeyDown learns which modifiers are held now.
  void SetModifierState(ModifierState state);
  // Called after any change of masks or hotkeys (the key grabs follow it).
  void SetChangeListener(std::function<void()> listener);

  // True when the key ran an action and must not reach other programs.
  bool HandleKeyDown(uint32_t virtual_key);
  bool HandleKeyDown(uint32_t virtual_key, uint32_t modifiers);
  // The action a key-down would run, without running it; -1 for none.
  int ActionFor(uint32_t virtual_key, uint32_t modifiers) const;

  KeySettings Settings() const;
  void SetSettings(const KeySettings& settings);

  uint32_t MediaMask() const;
  void SetMediaMask(uint32_t mask);
  uint32_t HotkeyMask() const;
  void SetHotkeyMask(uint32_t mask);
  // Mask bits: bit 31 the group, bit n a single key.
  bool MediaBit(int bit) const;
  void SetMediaBit(int bit, bool on);
  bool HotkeyBit(int bit) const;
  void SetHotkeyBit(int bit, bool on);

  uint32_t Hotkey(int id) const;  // 0 for ids outside 0-7
  void SetHotkey(int id, uint32_t key_word);  // ids outside 0-7 are ignored
  void ResetHotkey(int id);
  bool IsDefault(int id) const;

  // The settings page's rule: virtual_key pressed with modifiers held while
  // row id waits for a key.
  HotkeyAssignment AssignHotkey(int id, uint32_t virtual_key, uint32_t modifiers);

 private:
  void Changed();

  mutable std::mutex mutex_;
  KeySettings settings_;
  ActionHandler action_handler_;
  ModifierState modifier_state_;
  std::function<void()> change_listener_;
};

// The program's one keyboard.
Keyboard& TheKeyboard();

}  // namespace lyravox
