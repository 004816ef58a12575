#pragma once
// A row of equal tabs, one of them selected; a press on another selects it.
#include <functional>
#include <string>
#include <vector>

#include "gui/widget.h"

namespace lyravox {

class TabStrip : public Widget {
 public:
  TabStrip(GuiObject* owner, int x, int y, int w, int h, int tab_width, std::vector<std::u16string> captions);
  void Select(int index);
  int selected() const { return selected_; }
  int hovered() const { return hovered_; }
  // The tab at a local position, -1 between or beside the tabs.
  int TabAt(int x, int y) const;

  bool OnMouseMove(int x, int y) override;
  bool OnLeftDown() override;
  bool OnLeftUp() override { return true; }
  void Paint(Surface& canvas, int x, int y) override;

  std::function<void(int)> on_select;

 private:
  int TabLeft(int index) const { return 20 + index * (tab_width_ + 2); }

  int tab_width_;
  std::vector<std::u16string> captions_;
  int selected_ = 0, hovered_ = -1;
};

}  // namespace lyravox
