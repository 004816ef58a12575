#pragma once
// The tool-tip: one process-wide popup near the cursor with a glass panel and a
// haloed text. It fades in for 250 ms, stays for the time asked, fades out over
// 500 ms and hides; every show replaces the previous hint.
#include <string_view>

namespace lyravox {

class GuiObject;

void ShowHint(GuiObject* owner, std::u16string_view text, int milliseconds);
void HideHint();
bool HintVisible();
// The hint's popup object (created on the first show), for pictures of it.
GuiObject* HintObject();

}  // namespace lyravox
