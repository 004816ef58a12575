#pragma once
// A row of equal tabs, one of them selected; a press on another selects it.
// A column of tabs (a dialog's page list) stands down the strip's left with a
// line along its right edge that opens at the selected tab.
#include <functional>
#include <string>
#include <vector>

#include "gui/widget.h"

namespace lyravox {

class TabStrip : public Widget {
 public:
  enum class Layout { kRow, kColumn };

  // A row: tabs of tab_width from 20 pixels in, 2 apart. A column: tabs of
  // tab_extent rows from `lead` rows down, edge to edge.
  TabStrip(GuiObject* owner, int x, int y, int w, int h, int tab_width, std::vector<std::u16string> captions);
  TabStrip(GuiObject* owner, int x, int y, int w, int h, int tab_extent, int lead, std::vector<std::u16string> captions);
  void Select(int index);
  int selected() const { return selected_; }
  int hovered() const { return hovered_; }
  // The tab at a local position, -1 between or beside the tabs.
  int TabAt(int x, int y) const;

  bool OnMouseMove(int x, int y) override;
  bool OnLeftDown() override;
  bool OnLeftUp() override { return true; }
  void Paint(Surface& canvas, int x, int y) override;
  void DescribeInside(int x, int y, std::vector<WindowPart>& parts) const override;

  std::function<void(int)> on_select;

 private:
  int TabStart(int index) const { return lead_ + index * (tab_extent_ + gap_); }
  void PaintRow(Surface& canvas, int x, int y);
  void PaintColumn(Surface& canvas, int x, int y);

  Layout layout_ = Layout::kRow;
  int tab_extent_;
  int lead_ = 20, gap_ = 2;
  std::vector<std::u16string> captions_;
  int selected_ = 0, hovered_ = -1;
};

}  // namespace lyravox
