#pragma once
// The program's two small dialogs, frame windows that run modally: a question
// with "确定" (and "取消"), and a line of text to edit. While one is open the
// window that asked is disabled and dimmed (glow 64, tint 160).
#include <string>

namespace lyravox {

class GuiObject;
class GuiWindow;

// True only when "确定" was pressed; closing the box is a cancel.
bool AskBox(GuiObject* owner, const std::u16string& text, bool ok_only);
// On "确定" (or Enter) text holds the edited line and the result is true.
bool InputBox(GuiObject* owner, const std::u16string& prompt, std::u16string& text);
// The box open right now (null when none), for tests and tools.
GuiWindow* ActiveBox();

}  // namespace lyravox
