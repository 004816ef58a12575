#pragma once
// A path field: an edit box with a browse button (the platform's folder or
// file dialog) and optionally a clear button.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "gui/edit_box.h"
#include "gui/icon_button.h"

namespace lyravox {

class PathBox : public EditBox {
 public:
  // w: the whole width, buttons included. folder: browse for a folder, else a file.
  PathBox(GuiObject* owner, int x, int y, int w, int h, bool folder, bool clear_button);

  // Runs the dialog (on this thread; the windows keep painting) and writes the
  // choice into the box.
  void Browse();

  std::function<void()> on_browse, on_clear;
  // The dialog; tests put their own in place.
  std::function<std::optional<std::u16string>(bool folder, const std::u16string& start)> chooser;

  IconButton& browse_button() { return *browse_; }
  IconButton* clear_button() { return clear_.get(); }

 private:
  bool folder_;
  std::unique_ptr<IconButton> browse_, clear_;
};

}  // namespace lyravox
