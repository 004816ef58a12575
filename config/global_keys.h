#pragma once
// Keeps the system-wide key grabs in step with the keyboard settings: every
// enabled hotkey and media key is grabbed, everything else is left to other
// programs, and grabbed presses go to Keyboard::HandleKeyDown.
#include <string>
#include <vector>

#include "config/keyboard.h"
#include "platform/ui/global_key_grabber.h"

namespace lyravox {

// The keys that the settings ask to be grabbed: enabled media keys with any
// modifiers, enabled hotkeys with exactly their modifiers.
std::vector<GlobalKeyGrabber::Key> KeysToGrab(const KeySettings& settings);

// Starts the grabs for keyboard on the display (empty: $DISPLAY) and follows
// its later changes. False when there is no X display; nothing is grabbed then.
bool StartGlobalKeys(Keyboard& keyboard, const std::string& display = {});
void StopGlobalKeys();
// While the settings wait for a new hotkey, every key goes to the focused
// window, the player's own keys included: the grabs are released and come
// back (as the keyboard holds them then) when the pause ends.
void PauseGlobalKeys(bool paused);

}  // namespace lyravox
