/*
 * Turns the keyboard's settings into the set of keys to grab and keeps one process-wide grabber in
 * step with them. StartGlobalKeys creates the grabber and installs a change listener on the
 * keyboard, so every later SetSettings recomputes the grab set. PauseGlobalKeys swaps in an empty
 * set and restores it later. All shared state sits behind g_mutex, which is always taken before
 * the keyboard's own mutex.
 */
#include "config/global_keys.h"

#include <memory>
#include <mutex>

namespace lyravox {

// Media keys depend only on bits 0-6 and hotkeys only on bits 0-7, and each group needs bit 31 as
// well. A hotkey whose code part is 0 is never grabbed. A key already in the list is not added a
// second time.
std::vector<GlobalKeyGrabber::Key> KeysToGrab(const KeySettings& s) {
  std::vector<GlobalKeyGrabber::Key> keys;
  if (s.multimedia & kKeyGroupEnabled) {
    for (int bit = 0; bit < kMediaKeyCount; ++bit)
      if (s.multimedia & (1u << bit)) keys.push_back({kMediaKeys[bit], 0, true});
  }
  if (s.hotkey & kKeyGroupEnabled) {
    for (int id = 0; id < kHotkeyCount; ++id) {
      if (!(s.hotkey & (1u << id))) continue;
      // The stored word holds the code in its low 16 bits and the modifiers in its top three.
      GlobalKeyGrabber::Key key{static_cast<uint16_t>(s.hotkeys[id] & kKeyCodeMask), s.hotkeys[id] & kKeyModifierMask,
                                false};
      bool seen = false;
      for (const auto& k : keys) seen |= (k == key);
      if (!seen && key.virtual_key != 0) keys.push_back(key);
    }
  }
  return keys;
}

namespace {
std::mutex g_mutex;
std::unique_ptr<GlobalKeyGrabber> g_grabber;
// Set only while g_grabber is running, and it names the keyboard whose listener feeds that
// grabber.
Keyboard* g_keyboard = nullptr;
bool g_paused = false;

// The keys to grab now; g_mutex is held.
std::vector<GlobalKeyGrabber::Key> WantedKeys(const Keyboard& keyboard) {
  return g_paused ? std::vector<GlobalKeyGrabber::Key>{} : KeysToGrab(keyboard.Settings());
}
}  // namespace

// A second call returns true and keeps the first keyboard. Both lambdas capture keyboard by
// reference, so it must outlive the grabber until StopGlobalKeys. If Start fails, the grabber is
// dropped and nothing is recorded. SetChangeListener takes the keyboard's mutex while g_mutex is
// held, which is the same lock order the listener uses.
bool StartGlobalKeys(Keyboard& keyboard, const std::string& display) {
  std::lock_guard lock(g_mutex);
  if (g_grabber) return true;
  auto grabber = std::make_unique<GlobalKeyGrabber>(
      [&keyboard](uint16_t vk, uint32_t modifiers) { return keyboard.HandleKeyDown(vk, modifiers); });
  grabber->SetKeys(WantedKeys(keyboard));
  if (!grabber->Start(display)) return false;
  g_grabber = std::move(grabber);
  g_keyboard = &keyboard;
  keyboard.SetChangeListener([&keyboard] {
    std::lock_guard inner(g_mutex);
    if (g_grabber && g_keyboard == &keyboard) g_grabber->SetKeys(WantedKeys(keyboard));
  });
  return true;
}

// When the flag does not change, nothing is regrabbed. Unpausing reads the keyboard's settings as
// they are at that moment.
void PauseGlobalKeys(bool paused) {
  std::lock_guard lock(g_mutex);
  if (g_paused == paused) return;
  g_paused = paused;
  if (g_grabber && g_keyboard) g_grabber->SetKeys(WantedKeys(*g_keyboard));
}

// The listener is cleared first so that later settings changes stop reaching the grabber. The
// grabber is destroyed only after g_mutex is released.
void StopGlobalKeys() {
  std::unique_ptr<GlobalKeyGrabber> grabber;
  {
    std::lock_guard lock(g_mutex);
    if (g_keyboard) g_keyboard->SetChangeListener({});
    g_keyboard = nullptr;
    grabber = std::move(g_grabber);
  }
  grabber.reset();
}

}  // namespace lyravox
