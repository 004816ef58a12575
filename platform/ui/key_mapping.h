#pragma once
// Qt's key events in the codes the windows are written with: virtual-key codes
// for key-down handlers and WM_CHAR-style character codes. No Qt types here:
// qt_key is a Qt::Key value.
#include <cstdint>
#include <string>

namespace lyravox {

// 0 for keys without a virtual-key code. keypad: the key came from the number pad.
uint32_t VirtualKeyOf(int qt_key, bool keypad);
// The character codes a key press types: Ctrl+A..Ctrl+Z give 1..26, Backspace 8,
// Tab 9, Enter 13, Escape 27, printable text as it is; Delete and other
// control keys type nothing. modifiers: kModShift | kModCtrl | kModAlt.
std::u16string CharCodesOf(int qt_key, uint32_t modifiers, const std::u16string& text);

}  // namespace lyravox
