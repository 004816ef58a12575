#pragma once
// A row that stands for one setting: a mark at its left (a check box with a
// tick, or a round radio button) and the caption beside it. The whole row
// answers the mouse; a click acts, and a check row turns its mark over.
#include <functional>
#include <string>

#include "gui/three_state_widget.h"

namespace lyravox {

class CheckRow : public ThreeStateWidget {
 public:
  enum class Mark { kCheck, kRadio };

  CheckRow(GuiObject* owner, int x, int y, int w, int h, std::u16string caption, Mark mark = Mark::kCheck);

  // The mark shown: what `bound` answers when given (a setting read as it is
  // now), else `checked`.
  bool IsChecked() const { return bound ? bound() : checked; }
  void SetCaption(std::u16string caption);
  const std::u16string& caption() const { return caption_; }
  Mark mark() const { return mark_; }

  bool OnLeftDown() override;
  bool OnLeftUp() override;
  void Paint(Surface& canvas, int x, int y) override;

  bool checked = false;
  std::function<bool()> bound;
  // Shown greyed: the row takes its press (the window does not move) but does
  // not act. Unlike a disabled widget it still hears the mouse.
  bool greyed = false;
  // The caption's width when it is not the row's width less the mark (-1).
  int caption_width = -1;

 private:
  void Clicked();

  std::u16string caption_;
  Mark mark_;
};

}  // namespace lyravox
