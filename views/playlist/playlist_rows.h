#pragma once
// The single-column lists of the playlist window (the now-playing rows and the
// lists pane): per row at most one icon, a text in the text or highlight colour
// and an optional duration at the right that the text fades out before; rows
// alternate shades and selected ones are darker; the hovered row's text
// scrolls when it does not fit; an insertion line can mark where dragged rows
// would land. Rows come from a source a screenful at a time, and one reused
// row surface paints them, so a list of any length costs only what is seen.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gfx/surface.h"
#include "gui/slider.h"
#include "gui/text_label.h"
#include "gui/widget.h"

namespace lyravox {

// What one row shows.
struct RowLook {
  int icon = -1;  // an ICONBUTTON cell (row 1: 4 match, 9 unplayable, 0 playing, 10 archive); -1 none
  std::u16string text;
  int64_t duration_ms = -1;  // -1: no duration column
  bool selected = false;
  bool highlight = false;  // drawn in the highlight colour (the playing entry or list)
  std::u16string hint;     // shown as a tool-tip while the row is under the cursor (why it cannot play)
};

class RowSource {
 public:
  virtual ~RowSource() = default;
  virtual int RowCount() const = 0;
  // Fills looks for the rows first .. first + looks.size() - 1 (all valid).
  virtual void Rows(int first, std::vector<RowLook>& looks) const = 0;
};

class PlaylistRows : public Widget {
 public:
  static constexpr int kRowHeight = 18, kBarThickness = 12, kIconSize = 15, kTextIndent = 20;

  PlaylistRows(GuiObject* owner, int x, int y, int w, int h);

  void SetSource(const RowSource* source);
  void SetBounds(int x, int y, int w, int h);
  // Shows or hides the rows together with their scroll bar.
  void SetShown(bool shown);
  // Count or contents changed: the scroll range follows, the window repaints.
  void RowsChanged();

  int scroll() const { return bar_->value(); }
  void SetScroll(int pixels);
  int PageRows() const { return std::max(1, height / kRowHeight); }
  int RowCount() const { return source_ ? source_->RowCount() : 0; }
  // The row at a local y, -1 outside the rows; RowAtClamped keeps it inside 0..count-1.
  int RowAt(int ly) const;
  int RowAtClamped(int ly) const;
  // Where dragged rows would go: the row under a local y, clamped to 0..count.
  int GapAt(int ly) const;
  void ScrollIntoView(int row);
  int hovered_row() const { return hovered_row_; }
  const TextLabel& hover_label() const { return hover_label_; }
  // The insertion line before row (0..count), -1 for none.
  void SetInsertionLine(int before);
  int insertion_line() const { return insertion_; }
  // While the button is held the list scrolls when the cursor leaves it
  // above or below, by its distance beyond the edge on every tick.
  bool pressed() const { return pressed_; }

  bool OnMouseMove(int x, int y) override;
  bool OnLeftDown() override;
  bool OnLeftUp() override;
  bool OnDoubleClick() override;
  bool OnWheel(int delta) override;
  bool Tick() override;
  // The hovered row's text moves (not its pauses), a held drag beyond the
  // edges scrolls: those ticks only.
  int64_t NextChangeUs() const override;
  void Paint(Surface& canvas, int x, int y) override;
  // The rows shown, "<name>.<row>", as wide as the widget.
  void DescribeInside(int x, int y, std::vector<WindowPart>& parts) const override;

  // A press on a row (-1: below the last row); moves while pressed report the
  // row under the cursor clamped to the list and the insertion gap; the release.
  std::function<void(int row)> on_press;
  std::function<void(int row, int gap)> on_drag;
  std::function<void()> on_release;
  std::function<void(int row)> on_double_click;

 private:
  int RowsWidth() const { return std::max(0, width - kBarThickness); }
  void UpdateRange();
  void UpdateHover();
  void PaintRow(const RowLook& look, int row, int w);

  const RowSource* source_ = nullptr;
  std::unique_ptr<Slider> bar_;
  Surface row_surface_;
  std::vector<RowLook> looks_;  // the rows on screen, reused frame to frame
  int hovered_row_ = -1;
  TextLabel hover_label_;
  int64_t label_tick_ = -1;  // the tick run the label last counted (it sleeps through pauses); -1 none
  bool hint_shown_ = false;  // the hovered row's hint is up
  int insertion_ = -1;
  bool pressed_ = false;
};

}  // namespace lyravox
