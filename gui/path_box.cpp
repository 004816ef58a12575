/*
 * Builds a path field as an edit box narrowed to leave room for icon buttons: a browse button
 * placed 4 pixels right of the field and, optionally, a clear button 15 pixels further. Browse
 * passes the current text to the replaceable chooser and writes back whatever it returns, and
 * skips the write when it returns nothing.
 */
#include "gui/path_box.h"

#include "gfx/skin_images.h"
#include "gui/gui_object.h"
#include "platform/ui/file_dialogs.h"

namespace lyravox {

PathBox::PathBox(GuiObject* owner, int x, int y, int w, int h, bool folder, bool clear_button)
    : EditBox(owner, x, y, w - (clear_button ? 35 : 20), h, 1023), folder_(folder) {
  // The 13-pixel icons are centred vertically on the field, for example y + 3 when h is 20.
  const int by = y + (h - 13) / 2, bx = x + width + 4;
  browse_ = std::make_unique<IconButton>(owner, bx, by, &WindowButtonImage(), SurfaceRect{0, 13, 13, 13});
  browse_->on_click = [this] { Browse(); };
  if (clear_button) {
    clear_ = std::make_unique<IconButton>(owner, bx + 15, by, &WindowButtonImage(), SurfaceRect{2 * 13, 0, 13, 13}, u"清除");
    clear_->on_click = [this] {
      SetText(u"");
      if (on_text_changed) on_text_changed();
      if (on_clear) on_clear();
    };
  }
  chooser = [](bool folder, const std::u16string& start) {
    return folder ? ChooseFolder(u"", start) : ChooseFile(u"", start, u"所有文件 (*.*)");
  };
}

void PathBox::Browse() {
  if (on_browse) on_browse();
  if (!chooser) return;
  const std::optional<std::u16string> chosen = chooser(folder_, text());
  if (!chosen) return;
  SetText(*chosen);
  if (on_text_changed) on_text_changed();
}

}  // namespace lyravox
