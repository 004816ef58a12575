#pragma once
// The table widget: rows of 18 pixels with typed columns, an optional header,
// a vertical scroll bar, a hovered row, selected rows raised as blocks and a
// rubber band. The rows come from the caller one cell at a time, so a list
// of any length costs only the rows on screen.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "gfx/surface.h"
#include "gui/edit_box.h"
#include "gui/slider.h"
#include "gui/widget.h"

namespace lyravox {

enum ListColumnKind : int { kColumnImage = 0, kColumnRowNumber = 1, kColumnInteger = 2, kColumnText = 4, kColumnDuration = 5 };

struct ListColumn {
  int kind = kColumnText;
  int width = 0;
  uint32_t format = kTextSingleLine | kTextVCentre | kTextEndEllipsis;
  bool visible = true;
  std::u16string title;  // the header's caption
};

// One cell's value, filled in by the rows' owner.
struct ListCell {
  std::u16string_view text;  // text columns; must stay valid while the row paints
  int64_t number = 0;        // integers; durations in ms (-1 unknown)
  const Surface* image = nullptr;  // image columns: a sheet and the cell in it
  SurfaceRect image_cell;
  int image_opacity = 255;
};

class ListRows {
 public:
  virtual ~ListRows() = default;
  virtual int RowCount() const = 0;
  virtual bool RowSelected(int row) const = 0;
  virtual void RowCell(int row, int column, ListCell& cell) const = 0;
};

// "0:%02d" under a minute, "%d:%02d" under an hour, else "%d:%02d:%02d";
// nothing for -1. Writes into out and returns the length.
size_t FormatDuration(int64_t ms, char16_t (&out)[24]);

class ListView : public Widget {
 public:
  static constexpr int kRowHeight = 18, kHeaderHeight = 19, kBarThickness = 12;

  ListView(GuiObject* owner, int x, int y, int w, int h, std::vector<ListColumn> columns, bool header);
  ~ListView() override;

  void SetRows(const ListRows* rows);
  // The rows changed (count, contents or selection).
  void RowsChanged();
  void SetColumns(std::vector<ListColumn> columns);
  const std::vector<ListColumn>& columns() const { return columns_; }

  int scroll() const { return bar_->value(); }
  // Shows or hides the list with its scroll bar (a widget of the window's own).
  void SetShown(bool shown);
  void SetScroll(int pixels);
  int first_visible_row() const;
  int last_visible_row() const;
  int hovered_row() const { return hovered_row_; }
  int focused_row() const { return focused_row_; }
  // Whole rows that fit.
  int PageRows() const;
  // The row at a local y (-1 outside the rows).
  int RowAt(int y) const;
  void ScrollIntoView(int row);
  // While rows are dragged the list scrolls by the cursor's distance beyond
  // its edge on every tick.
  void SetDragging(bool dragging) { dragging_ = dragging; }
  // The in-place editor over a row, from a column's left edge to the list's
  // right: Enter (or the focus moving away) ends it with the text, Escape
  // without. on_edit_done hears of either.
  void BeginEdit(int row, int column, std::u16string_view text);
  void EndEdit(bool accept);
  bool editing() const { return editor_ != nullptr; }
  EditBox* editor() const { return editor_.get(); }
  // A rubber band from a local point to the cursor, until ended.
  void BeginRubberBand(int x, int y);
  void EndRubberBand();

  bool OnMouseMove(int x, int y) override;
  bool OnLeftDown() override;
  bool OnLeftUp() override;
  bool OnDoubleClick() override;
  bool OnWheel(int delta) override;
  void OnKeyDown(uint32_t key, uint32_t flags) override;
  bool Tick() override;
  // Every tick while a drag is held beyond the rows (they scroll) or an edit
  // waits to end; never otherwise.
  int64_t NextChangeUs() const override;
  void Paint(Surface& canvas, int x, int y) override;
  // The rows shown, "<name>.<row>", as wide as the widget.
  void DescribeInside(int x, int y, std::vector<WindowPart>& parts) const override;

  std::function<void(int row, int column)> on_row_down;  // a press on a row
  std::function<void(int row)> on_row_double_click;
  std::function<void(int column)> on_header_click;
  std::function<void(int row)> on_focus_row;  // keys moved the focused row
  std::function<void(int row, bool accepted, const std::u16string& text)> on_edit_done;

 protected:
  // Moved or resized: the scroll bar, the row surface and the editor follow.
  void Moved() override;
  void Resized() override;

 private:
  int wheel_rest_ = 0;  // wheel delta short of a pixel
  int RowsTop() const { return header_ ? kHeaderHeight : 0; }
  int RowsHeight() const { return std::max(0, height - RowsTop()); }
  int RowsWidth() const { return std::max(0, width - kBarThickness); }
  int ColumnAt(int x) const;
  void UpdateRange();
  void PaintRow(int row, int width);
  void PaintBlocks(Surface& canvas, int x, int y);
  void PaintHeader(Surface& canvas, int x, int y);
  void PaintRubberBand(Surface& canvas, int x, int y);
  void FocusRow(int row);
  int ColumnLeft(int column) const;
  void PlaceEditor();

  std::vector<ListColumn> columns_;
  bool header_;
  const ListRows* rows_ = nullptr;
  std::unique_ptr<Slider> bar_;
  Surface row_surface_;
  int hovered_row_ = -1, hovered_column_ = -1, pressed_column_ = -1;
  int focused_row_ = -1;
  bool dragging_ = false;
  bool banding_ = false;
  int band_x_ = 0, band_y_ = 0;
  std::unique_ptr<EditBox> editor_;
  int edit_row_ = -1, edit_left_ = 0;
  bool end_edit_pending_ = false;  // the editor lost the focus: ends on the next tick
};

}  // namespace lyravox
