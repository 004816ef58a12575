/*
 * A scrolling list widget drawn from a ListRows source. Rows have a fixed height, and the scroll
 * position is the value of an owned Slider whose range and thumb UpdateRange recomputes whenever
 * the rows or the size change. Each visible row is drawn into a one-row surface by PaintRow and
 * blitted onto the canvas; selected runs, the header, the bar strip and the rubber band are drawn
 * over the rows. Mouse, wheel and keys change the hovered, focused and pressed state and report
 * through the on_* callbacks. An EditBox can be placed over one row; it ends on enter or escape,
 * or on the tick after it loses focus.
 */
#include "gui/list_view.h"

#include <algorithm>
#include <cstdio>

#include "config/options.h"
#include "gfx/font.h"
#include "gfx/pixel_math.h"
#include "gui/gui_object.h"
#include "gui/gui_tick.h"
#include "gui/shading.h"
#include "gui/wheel.h"

namespace lyravox {

namespace {

constexpr uint32_t kVkPrior = 33, kVkNext = 34, kVkEnd = 35, kVkHome = 36, kVkUp = 38, kVkDown = 40;

// Copies at most 23 characters, widening each byte, and writes no terminator; the count returned
// is the view's length.
size_t Ascii(const char* s, char16_t (&out)[24]) {
  size_t n = 0;
  for (; s[n] && n < 23; ++n) out[n] = static_cast<char16_t>(s[n]);
  return n;
}

}  // namespace

// A negative time gives 0 characters. For example, 59999 ms gives "0:59", 61000 gives "1:01" and
// 3723000 gives "1:02:03".
size_t FormatDuration(int64_t ms, char16_t (&out)[24]) {
  if (ms < 0) return 0;
  const int64_t s = ms / 1000;
  char buf[24];
  if (s < 60) std::snprintf(buf, sizeof buf, "0:%02d", static_cast<int>(s));
  else if (s < 3600) std::snprintf(buf, sizeof buf, "%d:%02d", static_cast<int>(s / 60), static_cast<int>(s % 60));
  else
    std::snprintf(buf, sizeof buf, "%lld:%02d:%02d", static_cast<long long>(s / 3600), static_cast<int>(s / 60 % 60),
                  static_cast<int>(s % 60));
  return Ascii(buf, out);
}

ListView::ListView(GuiObject* owner, int x, int y, int w, int h, std::vector<ListColumn> columns, bool header)
    : Widget(), columns_(std::move(columns)), header_(header) {
  this->x = x, this->y = y, width = w, height = h;
  // The bar is listed before the list, so it paints on top of the list's bar area.
  bar_ = std::make_unique<Slider>(owner, x + w - kBarThickness, y + RowsTop(), kBarThickness, RowsHeight(), false, 10);
  // Scrolling moves the editor along with its row and repaints the owner.
  bar_->on_value_changed = [this](int) {
    PlaceEditor();
    if (this->owner()) this->owner()->SetDirty();
  };
  Register(owner);
  row_surface_.SetGdiBacked(true);
  // The width is at least 1, so the surface can still be created when the rows are narrower than
  // nothing.
  row_surface_.Create(std::max(1, RowsWidth()), kRowHeight, false);
  UpdateRange();
}

ListView::~ListView() {
  // The callback is cleared first, so destroying the list reports no end of an edit to owner code.
  on_edit_done = nullptr;
  EndEdit(false);
}

void ListView::Moved() {
  bar_->Move(x + width - kBarThickness, y + RowsTop());
  PlaceEditor();
}

void ListView::Resized() {
  bar_->SetGeometry(x + width - kBarThickness, y + RowsTop(), kBarThickness, RowsHeight());
  row_surface_.Create(std::max(1, RowsWidth()), kRowHeight, false);
  UpdateRange();
  PlaceEditor();
}

void ListView::SetRows(const ListRows* rows) {
  rows_ = rows;
  RowsChanged();
}

void ListView::RowsChanged() {
  UpdateRange();
  if (owner()) owner()->SetDirty();
}

void ListView::SetColumns(std::vector<ListColumn> columns) {
  columns_ = std::move(columns);
  if (owner()) owner()->SetDirty();
}

void ListView::UpdateRange() {
  const int count = rows_ ? rows_->RowCount() : 0;
  const int64_t total = int64_t{count} * kRowHeight;
  const int visible = RowsHeight();
  // The range is the rows' total height less the visible height, or 0 when all rows fit.
  bar_->SetRange(0, static_cast<int>(std::max<int64_t>(0, total - visible)));
  const int track = bar_->track_length();
  // The thumb follows visible / total: track 200, visible 300 and total 1200 give 50; with no rows
  // it fills the track.
  bar_->SetThumbLength(total > 0 ? static_cast<int>(std::min<int64_t>(track, int64_t{track} * visible / total)) : track);
  // Setting the current value again applies the new range to it.
  bar_->SetValue(bar_->value());
}

void ListView::SetScroll(int pixels) {
  const int before = bar_->value();
  bar_->SetValue(pixels);
  PlaceEditor();
  // The owner is repainted only when the slider's value really changed, for example not when the
  // request is clamped at an end.
  if (bar_->value() != before && owner()) owner()->SetDirty();
}

int ListView::first_visible_row() const { return scroll() / kRowHeight; }

int ListView::last_visible_row() const {
  const int count = rows_ ? rows_->RowCount() : 0;
  // Capped by the row count; with no rows this is -1, so loops up to it do not run.
  return std::min(count - 1, (scroll() + RowsHeight() - 1) / kRowHeight);
}

int ListView::PageRows() const { return RowsHeight() / kRowHeight; }

void ListView::DescribeInside(int px, int py, std::vector<WindowPart>& parts) const {
  const int top = RowsTop(), count = rows_ ? rows_->RowCount() : 0;
  // One part for each row from the first visible one until a row's top passes the list's height;
  // its state is 1 when hovered.
  for (int row = scroll() / kRowHeight; row < count; ++row) {
    const int y = top + row * kRowHeight - scroll();
    if (y >= height) break;
    parts.push_back({name + "." + std::to_string(row), {px, py + y, width, kRowHeight}, row == hovered_row_ ? 1 : 0});
  }
}

int ListView::RowAt(int ly) const {
  // ly is local to the list; the header and anything past the bottom give -1, as does a point
  // below the last row.
  if (ly < RowsTop() || ly >= height) return -1;
  const int row = (ly - RowsTop() + scroll()) / kRowHeight;
  return rows_ && row < rows_->RowCount() ? row : -1;
}

// Hidden columns take no width, but the index returned counts them.
int ListView::ColumnAt(int lx) const {
  int left = 0;
  for (size_t i = 0; i < columns_.size(); ++i) {
    if (!columns_[i].visible) continue;
    if (lx >= left && lx < left + columns_[i].width) return static_cast<int>(i);
    left += columns_[i].width;
  }
  return -1;
}

void ListView::ScrollIntoView(int row) {
  if (row < 0) return;
  const int top = row * kRowHeight;
  // Scrolls the least distance: a row above lands at the top, a row below lands at the bottom.
  if (top < scroll()) SetScroll(top);
  else if (top + kRowHeight > scroll() + RowsHeight()) SetScroll(top + kRowHeight - RowsHeight());
}

void ListView::FocusRow(int row) {
  const int count = rows_ ? rows_->RowCount() : 0;
  if (count == 0) return;
  // An empty list leaves the focus as it is and calls nothing; other rows are clamped into range.
  focused_row_ = std::clamp(row, 0, count - 1);
  ScrollIntoView(focused_row_);
  if (on_focus_row) on_focus_row(focused_row_);
  if (owner()) owner()->SetDirty();
}

int ListView::ColumnLeft(int column) const {
  int left = 0;
  for (int i = 0; i < column && i < static_cast<int>(columns_.size()); ++i) {
    if (columns_[static_cast<size_t>(i)].visible) left += columns_[static_cast<size_t>(i)].width;
  }
  return left;
}

void ListView::BeginEdit(int row, int column, std::u16string_view text) {
  // Any edit still open is accepted first.
  EndEdit(true);
  if (!rows_ || row < 0 || row >= rows_->RowCount() || !owner()) return;
  ScrollIntoView(row);
  edit_row_ = row;
  edit_left_ = ColumnLeft(column);
  // The editor is 15 pixels high and reaches from the column's left to 4 pixels short of the rows'
  // right edge; RegisterOnTop puts it above the list.
  editor_ = std::make_unique<EditBox>(nullptr, 0, 0, std::max(1, RowsWidth() - edit_left_ - 4), 15, 255);
  editor_->RegisterOnTop(owner());
  editor_->SetText(text);
  editor_->SelectAll();
  editor_->on_enter = [this] { EndEdit(true); };
  editor_->on_escape = [this] { EndEdit(false); };
  // The focus moves away in the middle of routing a press: end it afterwards.
  editor_->on_focus_lost = [this] { end_edit_pending_ = true; };
  end_edit_pending_ = false;
  PlaceEditor();
  owner()->SetFocusWidget(editor_.get());
}

void ListView::EndEdit(bool accept) {
  if (!editor_) return;
  // Taken out first: ending may come from the editor's own handlers.
  std::unique_ptr<EditBox> editor = std::move(editor_);
  const int row = edit_row_;
  edit_row_ = -1;
  const std::u16string text = editor->text();
  editor->on_enter = nullptr;
  editor->on_escape = nullptr;
  editor->on_focus_lost = nullptr;
  end_edit_pending_ = false;
  editor->Unregister();
  if (owner()) owner()->SetDirty();
  // The callback runs after the editor has been unregistered but before it is destroyed.
  if (on_edit_done) on_edit_done(row, accept, text);
  // The editor may be running one of its handlers: it goes once that is over.
  static std::unique_ptr<EditBox> retired;
  // The retired editor replaced here by the new one is destroyed at this point.
  retired = std::move(editor);
}

void ListView::PlaceEditor() {
  if (!editor_) return;
  // The top of the edited row, in the owner's coordinates.
  const int top = y + RowsTop() + edit_row_ * kRowHeight - scroll();
  editor_->x = x + edit_left_ + 2;
  // The editor is centred vertically in the row.
  editor_->y = top + (kRowHeight - editor_->height) / 2;
  // Scrolled out of the rows: hidden until it comes back.
  editor_->visible = top >= y + RowsTop() && top + kRowHeight <= y + height;
}

void ListView::BeginRubberBand(int bx, int by) {
  banding_ = true;
  band_x_ = bx, band_y_ = by;
}

void ListView::EndRubberBand() {
  banding_ = false;
  if (owner()) owner()->SetDirty();
}

bool ListView::OnMouseMove(int mx, int my) {
  mouse_x = mx, mouse_y = my;
  // The bar's column counts as outside.
  const bool inside = mx >= 0 && mx < RowsWidth() && my >= 0 && my < height;
  const int row = inside ? RowAt(my) : -1;
  const int column = inside && header_ && my < kHeaderHeight ? ColumnAt(mx) : -1;
  // During a rubber band every move counts as a change, so the band follows the cursor.
  const bool changed = row != hovered_row_ || column != hovered_column_ || banding_;
  hovered_row_ = row, hovered_column_ = column;
  return changed;
}

bool ListView::OnLeftDown() {
  // A press on the bar or outside the list is not taken.
  if (mouse_x < 0 || mouse_x >= RowsWidth() || mouse_y < 0 || mouse_y >= height) return false;
  if (header_ && mouse_y < kHeaderHeight) {
    pressed_column_ = ColumnAt(mouse_x);
    return true;
  }
  const int row = RowAt(mouse_y);
  // The focus moves only onto a row, but on_row_down also hears -1 for empty space below the rows.
  if (row >= 0) focused_row_ = row;
  if (on_row_down) on_row_down(row, ColumnAt(mouse_x));
  return true;
}

bool ListView::OnLeftUp() {
  if (pressed_column_ >= 0) {
    const int column = pressed_column_;
    pressed_column_ = -1;
    // A header click counts only when released on the same column and within the header.
    if (ColumnAt(mouse_x) == column && mouse_y >= 0 && mouse_y < kHeaderHeight && on_header_click) on_header_click(column);
  }
  if (banding_) EndRubberBand();
  return true;
}

bool ListView::OnDoubleClick() {
  const int row = mouse_x >= 0 && mouse_x < RowsWidth() ? RowAt(mouse_y) : -1;
  if (row < 0) return false;
  if (on_row_double_click) on_row_double_click(row);
  return true;
}

bool ListView::OnWheel(int delta) {
  // One notch, one row; parts of a notch scroll part of a row.
  SetScroll(scroll() - WheelSteps(wheel_rest_, delta, kRowHeight));
  // The rows moved under the cursor, so the hover is worked out again.
  OnMouseMove(mouse_x, mouse_y);
  return true;
}

void ListView::OnKeyDown(uint32_t key, uint32_t) {
  // Keys are ignored during a drag or a rubber band.
  if (dragging_ || banding_) return;
  const int count = rows_ ? rows_->RowCount() : 0;
  // A page moves one row less than fits, and at least one row: 10 rows in view give a step of 9.
  const int step = std::max(1, PageRows() - 1);
  switch (key) {
    case kVkPrior: FocusRow(focused_row_ - step); break;
    case kVkNext: FocusRow(focused_row_ + step); break;
    case kVkHome: FocusRow(0); break;
    case kVkEnd: FocusRow(count - 1); break;
    case kVkUp: FocusRow(focused_row_ - 1); break;
    case kVkDown: FocusRow(focused_row_ + 1); break;
    default: break;
  }
}

bool ListView::Tick() {
  if (end_edit_pending_) {
    // A focus loss is handled here, once the press that caused it has been routed.
    EndEdit(true);
    return true;
  }
  if (!dragging_) return false;
  // Dragging above or below: scroll by the distance beyond the edge.
  int beyond = 0;
  // The distance is negative above the rows: 3 pixels above gives -3; mouse_y equal to height
  // gives 1.
  if (mouse_y < RowsTop()) beyond = mouse_y - RowsTop();
  else if (mouse_y >= height) beyond = mouse_y - height + 1;
  if (beyond == 0) return false;
  const int before = scroll();
  SetScroll(before + beyond);
  OnMouseMove(mouse_x, mouse_y);
  // Returns true only when the list scrolled, so resting at either end asks for no repaint.
  return scroll() != before;
}

int64_t ListView::NextChangeUs() const {
  const bool beyond = dragging_ && (mouse_y < RowsTop() || mouse_y >= height);
  // A near tick is asked for only while an edit end is pending or a drag sits beyond an edge.
  return end_edit_pending_ || beyond ? GuiTickAfter(1) : kNoChangeUs;
}

void ListView::PaintRow(int row, int w) {
  const Options& o = TheOptions();
  Surface& s = row_surface_;
  s.SelectRegion(0, 0, w, kRowHeight);
  const bool selected = rows_->RowSelected(row);
  // Odd and even rows differ in shade, and a selected row is lighter again.
  uint32_t back = AddRgb(o.color_body, (row & 1) ? 0x10 : 0x08);
  if (selected) back = AddRgb(back, 0x30);
  s.FillRaw(0xFF000000u | back);
  const bool hovered = row == hovered_row_;
  const uint32_t text = hovered ? o.color_hover & 0xFFFFFFu : AddSaturating(back, 0x808080u) & 0xFFFFFFu;
  const uint32_t line = AddSaturating(back, 0x808080u) & 0xFFFFFFu;
  // The body colour's alpha feeds the alpha of the column lines.
  const uint32_t body_alpha = o.color_body >> 24;
  int left = 0;
  char16_t buf[24];
  for (size_t c = 0; c < columns_.size(); ++c) {
    const ListColumn& col = columns_[c];
    if (!col.visible) continue;
    ListCell cell;
    rows_->RowCell(row, static_cast<int>(c), cell);
    std::u16string_view shown;
    switch (col.kind) {
      case kColumnImage:
        if (cell.image) {
          auto* sheet = const_cast<Surface*>(cell.image);
          sheet->SelectRegion(cell.image_cell.x, cell.image_cell.y, cell.image_cell.w, cell.image_cell.h);
          // The image is centred in both the column and the row.
          s.BlitAlpha(*sheet, left + (col.width - cell.image_cell.w) / 2, (kRowHeight - cell.image_cell.h) / 2,
                      cell.image_opacity);
          sheet->SelectAll();
        }
        break;
      case kColumnRowNumber:
      case kColumnInteger: {
        char digits[24];
        // The row-number column counts from 1.
        std::snprintf(digits, sizeof digits, "%lld", static_cast<long long>(col.kind == kColumnRowNumber ? row + 1 : cell.number));
        shown = std::u16string_view(buf, Ascii(digits, buf));
        break;
      }
      case kColumnDuration: shown = std::u16string_view(buf, FormatDuration(cell.number, buf)); break;
      default: shown = cell.text; break;
    }
    if (!shown.empty()) {
      s.SetPen(0xFF000000u | text);
      s.SelectRegion(left + 4, 0, std::max(0, col.width - 8), kRowHeight);
      s.DrawText(UiFont(), shown, left + 4, 0, col.width - 8, kRowHeight, col.format);
      s.SelectRegion(0, 0, w, kRowHeight);
    }
    left += col.width;
    // The column's edge: a light line, a dark one beside it.
    const uint32_t add = c == static_cast<size_t>(hovered_column_) ? 0x60 : c == static_cast<size_t>(pressed_column_) ? 0x40 : 0x20;
    s.SetPen(((body_alpha + add) & 0xFF) << 24 | line);
    s.VLine(left - 1, 0, kRowHeight - 1);
    s.SetPen(0x18000000u);
    s.VLine(left - 2, 0, kRowHeight - 1);
  }
  if (hovered) PeakBand(s, 0, 0, w, kRowHeight, o.color_hover, 0x40);
}

void ListView::Paint(Surface& canvas, int px, int py) {
  const Options& o = TheOptions();
  const uint32_t pen = canvas.Pen();
  const SurfaceRect outer = canvas.Region();
  const int rows_w = RowsWidth(), rows_h = RowsHeight(), top = py + RowsTop();
  // The row surface is created again whenever the rows' width has changed.
  if (row_surface_.Width() != std::max(1, rows_w)) row_surface_.Create(std::max(1, rows_w), kRowHeight, false);
  // The rows, clipped to the list less its bar.
  canvas.SelectRegion(px, top, rows_w, rows_h);
  if (rows_) {
    for (int row = first_visible_row(); row <= last_visible_row(); ++row) {
      PaintRow(row, rows_w);
      if (row == edit_row_) {
        // Behind the editor the row's background, faded in over 30 pixels before it.
        const uint32_t back = row_surface_.Pixel(rows_w - 1, 0) & 0xFFFFFFu;
        // The 30 pixels before the edited column fade to the background, so the row's text fades
        // out into the editor rather than ending at a hard edge.
        row_surface_.GradientFill(edit_left_ - 30, 0, 30, kRowHeight, back, 0xFF000000u | back, false);
        row_surface_.SetPen(0xFF000000u | back);
        row_surface_.FillRect(edit_left_, 0, rows_w - edit_left_, kRowHeight);
      }
      row_surface_.SelectRegion(0, 0, rows_w, kRowHeight);
      // Rows cut by the top or bottom edge are clipped to the rows region selected above.
      canvas.Blit(row_surface_, px, top + row * kRowHeight - scroll(), true);
    }
  }
  // Shadows along the four inner edges, fading inward over 3 pixels.
  canvas.GradientFill(px, top, rows_w, 3, 0x20000000u, 0, true);
  canvas.GradientFill(px, top + rows_h - 3, rows_w, 3, 0, 0x20000000u, true);
  canvas.GradientFill(px, top, 3, rows_h, 0x20000000u, 0, false);
  canvas.GradientFill(px + rows_w - 3, top, 3, rows_h, 0, 0x20000000u, false);
  // Drawn while the rows region is still selected, so the shadows stay inside it.
  if (rows_) PaintBlocks(canvas, px, top);
  canvas.SelectRegion(outer.x, outer.y, outer.w, outer.h);
  if (header_) PaintHeader(canvas, px, py);
  canvas.SelectRegion(outer.x, outer.y, outer.w, outer.h);
  // The bar's strip: the body colour under the slider, which paints on top.
  canvas.SetPen(0xFF000000u | (o.color_body & 0xFFFFFFu));
  canvas.FillRect(px + rows_w, top, kBarThickness, rows_h);
  if (banding_) PaintRubberBand(canvas, px, py);
  canvas.SelectRegion(outer.x, outer.y, outer.w, outer.h);
  canvas.SetPen(pen);
}

// Runs of selected rows look raised: light lines inside their top and bottom
// edges, shadow lines outside them.
void ListView::PaintBlocks(Surface& canvas, int px, int top) {
  const int w = RowsWidth();
  const int first = first_visible_row(), last = last_visible_row();
  // Starts one row early, so a selected run ending just above the view still casts its shadow onto
  // the first visible row.
  for (int row = std::max(0, first - 1); row <= last; ++row) {
    if (!rows_->RowSelected(row)) continue;
    const int y = top + row * kRowHeight - scroll();
    // A run starts at row 0 or below an unselected row.
    if (row == 0 || !rows_->RowSelected(row - 1)) {
      PeakBand(canvas, px, y, w, 1, 0xFFFFFF, 0x30);
      PeakBand(canvas, px, y + 1, w, 1, 0xFFFFFF, 0x10);
      PeakBand(canvas, px, y - 1, w, 1, 0, 0x30);
      PeakBand(canvas, px, y - 2, w, 1, 0, 0x20);
      PeakBand(canvas, px, y - 3, w, 1, 0, 0x10);
    }
    if (row + 1 >= rows_->RowCount() || !rows_->RowSelected(row + 1)) {
      const int bottom = y + kRowHeight - 1;
      PeakBand(canvas, px, bottom, w, 1, 0xFFFFFF, 0x30);
      PeakBand(canvas, px, bottom - 1, w, 1, 0xFFFFFF, 0x10);
      PeakBand(canvas, px, bottom + 1, w, 1, 0, 0x30);
      PeakBand(canvas, px, bottom + 2, w, 1, 0, 0x20);
      PeakBand(canvas, px, bottom + 3, w, 1, 0, 0x10);
    }
  }
}

void ListView::PaintHeader(Surface& canvas, int px, int py) {
  const Options& o = TheOptions();
  // The header's lines use the body colour lightened by 0x80 per channel.
  const uint32_t line = AddSaturating(o.color_body & 0xFFFFFFu, 0x808080u) & 0xFFFFFFu;
  const uint32_t body_alpha = o.color_body >> 24;
  canvas.SelectRegion(px, py, RowsWidth(), kHeaderHeight);
  int left = px;
  for (size_t c = 0; c < columns_.size(); ++c) {
    const ListColumn& col = columns_[c];
    if (!col.visible) continue;
    if (!col.title.empty()) {
      // A hovered column's title is drawn lighter.
      canvas.SetPen(0xFF000000u | AddRgb(o.color_body, c == static_cast<size_t>(hovered_column_) ? 0xA0 : 0x80));
      canvas.DrawText(UiFont(), col.title, left + 4, py, col.width - 8, kHeaderHeight,
                      kTextCentre | kTextVCentre | kTextSingleLine | kTextEndEllipsis);
    }
    left += col.width;
    const uint32_t add = c == static_cast<size_t>(hovered_column_) ? 0x60 : c == static_cast<size_t>(pressed_column_) ? 0x40 : 0x20;
    canvas.SetPen(((body_alpha + add) & 0xFF) << 24 | line);
    canvas.VLine(left - 1, py, py + kHeaderHeight - 1);
    canvas.SetPen(0x08000000u);
    canvas.VLine(left - 2, py, py + kHeaderHeight - 1);
  }
}

// The band's inside looks raised: the canvas blitted onto itself three times
// with small shifts.
void ListView::PaintRubberBand(Surface& canvas, int px, int py) {
  // The band's corners are clamped to the rows area, and both ends count, so w and h are at least
  // 1.
  const int x0 = std::clamp(std::min(band_x_, mouse_x), 0, RowsWidth() - 1);
  const int x1 = std::clamp(std::max(band_x_, mouse_x), 0, RowsWidth() - 1);
  const int y0 = std::clamp(std::min(band_y_, mouse_y), RowsTop(), height - 1);
  const int y1 = std::clamp(std::max(band_y_, mouse_y), RowsTop(), height - 1);
  const int w = std::max(1, x1 - x0 + 1), h = std::max(1, y1 - y0 + 1);
  // Shared by every list; it only grows.
  static Surface copy;  // the band's pixels before the shifts
  if (copy.Width() < w || copy.Height() < h) copy.Create(std::max(copy.Width(), w), std::max(copy.Height(), h), false);
  canvas.SelectRegion(px + x0, py + y0, w, h);
  copy.SelectAll();
  copy.Blit(canvas, 0, 0, true);
  copy.SelectRegion(0, 0, w, h);
  copy.SetAlphaFlag(false);
  // Three weakening blends: one pixel up, one down and left, one down and right.
  canvas.BlitAlpha(copy, px + x0, py + y0 - 1, 80);
  canvas.BlitAlpha(copy, px + x0 - 1, py + y0 + 1, 64);
  canvas.BlitAlpha(copy, px + x0 + 1, py + y0 + 1, 48);
}

void ListView::SetShown(bool shown) {
  visible = shown;
  // The bar is shown or hidden together with the list.
  bar_->visible = shown;
  if (owner()) owner()->SetDirty();
}

}  // namespace lyravox
