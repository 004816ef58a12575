/*
 * Holds the key settings behind one mutex, decides which action a key-down runs, and names keys
 * for the settings page. Every setter ends in SetSettings, which calls the change listener only
 * when the settings really changed. Each callback (action handler, modifier state, listener) is
 * copied under the lock and called outside it. That lets a callback call back into Keyboard
 * without deadlocking on the non-recursive mutex.
 */
#include "config/keyboard.h"

#include "platform/text/encoding.h"

namespace lyravox {

// Ids outside 0-7 give an empty name.
std::u16string ActionName(int action) {
  static const char16_t* const kNames[kHotkeyCount] = {u"播放/暂停", u"停止",     u"上一首",   u"下一首",
                                                       u"打开文件",  u"静音",     u"音量降低", u"音量增高"};
  return action >= 0 && action < kHotkeyCount ? kNames[action] : u"";
}

namespace {

// Letters and digits name themselves. Codes 96-105 become NUMPAD0-9, so 99 gives "NUMPAD3". Codes
// 112-135 become F1-F24, so 116 gives "F5" (116 - 111 = 5). Any other code gives nothing, which is
// what makes it unassignable.
std::optional<std::u16string> BareKeyName(uint32_t vk) {
  if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z')) return std::u16string(1, static_cast<char16_t>(vk));
  if (vk >= 96 && vk <= 105) return u"NUMPAD" + std::u16string(1, static_cast<char16_t>(u'0' + vk - 96));
  if (vk >= 112 && vk <= 135) return u"F" + U16(std::to_string(vk - 111));
  switch (vk) {
    case 13: return u"RETURN";
    case 32: return u"SPACE";
    case 33: return u"PRIOR";
    case 34: return u"NEXT";
    case 35: return u"END";
    case 36: return u"HOME";
    case 37: return u"LEFT";
    case 38: return u"UP";
    case 39: return u"RIGHT";
    case 40: return u"DOWN";
    case 45: return u"INSERT";
    case 46: return u"DELETE";
    case 47: return u"HELP";
    case 107: return u"ADD";
    case 108: return u"SEPARATOR";
    case 109: return u"SUBTRACT";
    case 110: return u"DECIMAL";
    case 111: return u"DIVIDE";
    default: return std::nullopt;
  }
}

// Bit 31 is the group's enable bit, so it is accepted alongside the per-key bits.
bool ValidBit(int bit, int count) { return (bit >= 0 && bit < count) || bit == 31; }

}  // namespace

// Only the low 16 bits pick the key. The prefixes always follow the order Ctrl, Alt, Shift, so
// 0x60000050 (Ctrl and Alt with 0x50) gives "CTRL+ALT+P".
std::optional<std::u16string> KeyName(uint32_t key_word) {
  auto bare = BareKeyName(key_word & kKeyCodeMask);
  if (!bare) return std::nullopt;
  std::u16string name;
  if (key_word & kKeyCtrl) name += u"CTRL+";
  if (key_word & kKeyAlt) name += u"ALT+";
  if (key_word & kKeyShift) name += u"SHITF+";
  return name + *bare;
}

void Keyboard::SetActionHandler(ActionHandler handler) {
  std::lock_guard lock(mutex_);
  action_handler_ = std::move(handler);
}

void Keyboard::SetModifierState(ModifierState state) {
  std::lock_guard lock(mutex_);
  modifier_state_ = std::move(state);
}

void Keyboard::SetChangeListener(std::function<void()> listener) {
  std::lock_guard lock(mutex_);
  change_listener_ = std::move(listener);
}

// Media keys are matched by code alone, with any modifiers, and are checked first. The result is
// the mapped action rather than the bit: bit 4 (code 173) gives action 5. Hotkeys must match the
// whole word exactly. For example, code 0x50 with Ctrl+Alt builds 0x60000050, which matches
// default hotkey 0. When two hotkeys share a word, the lower id wins.
int Keyboard::ActionFor(uint32_t virtual_key, uint32_t modifiers) const {
  std::lock_guard lock(mutex_);
  const KeySettings& s = settings_;
  if (s.multimedia & kKeyGroupEnabled) {
    for (int bit = 0; bit < kMediaKeyCount; ++bit)
      if (virtual_key == kMediaKeys[bit] && (s.multimedia & (1u << bit))) return kMediaKeyActions[bit];
  }
  if (s.hotkey & kKeyGroupEnabled) {
    const uint32_t word = (virtual_key & kKeyCodeMask) | (modifiers & kKeyModifierMask);
    for (int id = 0; id < kHotkeyCount; ++id)
      if ((s.hotkey & (1u << id)) && s.hotkeys[id] == word) return id;
  }
  return -1;
}

// Without a modifier-state function the modifiers count as 0. Then only media keys and hotkeys
// stored without modifiers can match.
bool Keyboard::HandleKeyDown(uint32_t virtual_key) {
  ModifierState state;
  {
    std::lock_guard lock(mutex_);
    state = modifier_state_;
  }
  return HandleKeyDown(virtual_key, state ? state() : 0);
}

// A matched key is reported as handled even when no action handler is set.
bool Keyboard::HandleKeyDown(uint32_t virtual_key, uint32_t modifiers) {
  const int action = ActionFor(virtual_key, modifiers);
  if (action < 0) return false;
  ActionHandler handler;
  {
    std::lock_guard lock(mutex_);
    handler = action_handler_;
  }
  if (handler) handler(action);
  return true;
}

KeySettings Keyboard::Settings() const {
  std::lock_guard lock(mutex_);
  return settings_;
}

// Returning early on equal settings spares the listener, and so a needless regrab. The listener is
// called after the lock is released because it calls Settings() itself.
void Keyboard::SetSettings(const KeySettings& settings) {
  {
    std::lock_guard lock(mutex_);
    if (settings_ == settings) return;
    settings_ = settings;
  }
  Changed();
}

uint32_t Keyboard::MediaMask() const { return Settings().multimedia; }
uint32_t Keyboard::HotkeyMask() const { return Settings().hotkey; }

void Keyboard::SetMediaMask(uint32_t mask) {
  KeySettings s = Settings();
  s.multimedia = mask;
  SetSettings(s);
}

void Keyboard::SetHotkeyMask(uint32_t mask) {
  KeySettings s = Settings();
  s.hotkey = mask;
  SetSettings(s);
}

// Bit 31 is valid here, so MediaBit(31) reports whether the whole group is enabled.
bool Keyboard::MediaBit(int bit) const { return ValidBit(bit, kMediaKeyCount) && (MediaMask() & (1u << bit)); }
bool Keyboard::HotkeyBit(int bit) const { return ValidBit(bit, kHotkeyCount) && (HotkeyMask() & (1u << bit)); }

void Keyboard::SetMediaBit(int bit, bool on) {
  if (!ValidBit(bit, kMediaKeyCount)) return;
  const uint32_t m = MediaMask();
  SetMediaMask(on ? m | (1u << bit) : m & ~(1u << bit));
}

void Keyboard::SetHotkeyBit(int bit, bool on) {
  if (!ValidBit(bit, kHotkeyCount)) return;
  const uint32_t m = HotkeyMask();
  SetHotkeyMask(on ? m | (1u << bit) : m & ~(1u << bit));
}

uint32_t Keyboard::Hotkey(int id) const {
  if (id < 0 || id >= kHotkeyCount) return 0;
  return Settings().hotkeys[id];
}

void Keyboard::SetHotkey(int id, uint32_t key_word) {
  if (id < 0 || id >= kHotkeyCount) return;
  KeySettings s = Settings();
  s.hotkeys[id] = key_word;
  SetSettings(s);
}

void Keyboard::ResetHotkey(int id) {
  if (id >= 0 && id < kHotkeyCount) SetHotkey(id, kDefaultHotkeys[id]);
}

bool Keyboard::IsDefault(int id) const {
  return id >= 0 && id < kHotkeyCount && Hotkey(id) == kDefaultHotkeys[id];
}

// Codes 16-18 are the lone modifier keys, so the row keeps waiting for a real key. Ctrl with F5
// (0x74) builds 0x40000074, which is named "CTRL+F5" and stored. The new word is not compared with
// the other hotkeys.
HotkeyAssignment Keyboard::AssignHotkey(int id, uint32_t virtual_key, uint32_t modifiers) {
  if (id < 0 || id >= kHotkeyCount) return HotkeyAssignment::kRefused;
  virtual_key &= kKeyCodeMask;
  if (virtual_key >= 16 && virtual_key <= 18) return HotkeyAssignment::kStillWaiting;
  const uint32_t word = virtual_key | (modifiers & kKeyModifierMask);
  if (!KeyName(word)) return HotkeyAssignment::kRefused;
  SetHotkey(id, word);
  return HotkeyAssignment::kAssigned;
}

void Keyboard::Changed() {
  std::function<void()> listener;
  {
    std::lock_guard lock(mutex_);
    listener = change_listener_;
  }
  if (listener) listener();
}

// A function-local static, created on first use; its initialization is thread-safe under C++11.
Keyboard& TheKeyboard() {
  static Keyboard keyboard;
  return keyboard;
}

}  // namespace lyravox
