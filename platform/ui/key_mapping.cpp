/*
 * Translates Qt key codes and typed text into the virtual-key codes and character codes the
 * windows' handlers expect. VirtualKeyOf is a fixed table from one key to one code, with the
 * number-pad flag choosing between keypad and main-keyboard codes for digits and arithmetic keys;
 * CharCodesOf decides what characters a press types from the key, the modifier bits and Qt's text.
 */
#include "platform/ui/key_mapping.h"

#include <Qt>

#include "platform/ui/native_window.h"

namespace lyravox {

uint32_t VirtualKeyOf(int key, bool keypad) {
  // Qt's Key_0..Key_9 are the ASCII digits, which are also the main-row codes; number-pad digits
  // go to 96..105, so keypad 5 gives 96 + 5 = 101.
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return keypad ? 96u + static_cast<uint32_t>(key - Qt::Key_0) : static_cast<uint32_t>(key);
  // Letters keep Qt's value, the upper-case ASCII letter, so Qt::Key_A gives 65 whether or not
  // Shift is held.
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return static_cast<uint32_t>(key);
  // F1..F24 map to 112..135 in order: F3 gives 112 + 2 = 114.
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return 112u + static_cast<uint32_t>(key - Qt::Key_F1);
  switch (key) {
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Shift: return 16;
    case Qt::Key_Control: return 17;
    case Qt::Key_Alt: return 18;
    case Qt::Key_Pause: return 19;
    case Qt::Key_CapsLock: return 20;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Space: return 32;
    case Qt::Key_PageUp: return 33;
    case Qt::Key_PageDown: return 34;
    case Qt::Key_End: return 35;
    case Qt::Key_Home: return 36;
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    case Qt::Key_Insert: return 45;
    case Qt::Key_Delete: return 46;
    // Only the number-pad asterisk has a code; a main-row asterisk gives 0, like any unmapped key.
    case Qt::Key_Asterisk: return keypad ? 106 : 0;
    // Off the number pad, plus gives 187, the same code as Equal.
    case Qt::Key_Plus: return keypad ? 107 : 187;
    case Qt::Key_Minus: return keypad ? 109 : 189;
    case Qt::Key_Period: return keypad ? 110 : 190;
    case Qt::Key_Slash: return keypad ? 111 : 191;
    case Qt::Key_Semicolon: return 186;
    case Qt::Key_Equal: return 187;
    case Qt::Key_Comma: return 188;
    case Qt::Key_QuoteLeft: return 192;
    case Qt::Key_BracketLeft: return 219;
    case Qt::Key_Backslash: return 220;
    case Qt::Key_BracketRight: return 221;
    case Qt::Key_Apostrophe: return 222;
    case Qt::Key_VolumeMute: return 173;
    case Qt::Key_VolumeDown: return 174;
    case Qt::Key_VolumeUp: return 175;
    case Qt::Key_MediaNext: return 176;
    case Qt::Key_MediaPrevious: return 177;
    case Qt::Key_MediaStop: return 178;
    case Qt::Key_MediaPlay:
    case Qt::Key_MediaPause:
    // Play, Pause and the toggle all give 179, so a handler cannot tell them apart.
    case Qt::Key_MediaTogglePlayPause: return 179;
    default: return 0;
  }
}

std::u16string CharCodesOf(int key, uint32_t modifiers, const std::u16string& text) {
  // Ctrl without Alt types control codes: Ctrl+C gives 'C' - 'A' + 1 = 3, and Ctrl with any
  // non-letter types nothing; Ctrl together with Alt falls through to the plain handling below.
  if ((modifiers & kModCtrl) && !(modifiers & kModAlt)) {
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return std::u16string(1, static_cast<char16_t>(key - Qt::Key_A + 1));
    return {};
  }
  // These keys type their control character whatever Qt's text holds.
  switch (key) {
    case Qt::Key_Backspace: return u"\b";
    case Qt::Key_Tab: return u"\t";
    case Qt::Key_Return:
    case Qt::Key_Enter: return u"\r";
    case Qt::Key_Escape: return u"\x1b";
    default: break;
  }
  std::u16string out;
  // Characters below 0x20 and the DEL character 0x7F are dropped from Qt's text; everything else
  // passes unchanged.
  for (char16_t c : text) {
    if (c >= 0x20 && c != 0x7F) out.push_back(c);
  }
  return out;
}

}  // namespace lyravox
