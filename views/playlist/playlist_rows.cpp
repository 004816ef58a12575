/*
 * Draws and drives a single-column list whose rows are fetched from a RowSource only for the part
 * on screen. A Slider owned by the widget holds the scroll offset in pixels. RowsChanged
 * recomputes the slider's range and thumb from the row count times kRowHeight, then reads the
 * hovered row again. The mouse handlers store the cursor, keep the hovered row and its scrolling
 * TextLabel in step, and pass presses, drags, releases and double clicks to the callbacks. Tick
 * moves the hover label and scrolls while a held press is outside the rows; Paint draws each
 * visible row into one reused row surface and blits it to the canvas.
 */
#include "views/playlist/playlist_rows.h"

#include <algorithm>

#include "config/options.h"
#include "gfx/font.h"
#include "gfx/pixel_math.h"
#include "gfx/skin_images.h"
#include "gui/gui_object.h"
#include "gui/gui_tick.h"
#include "gui/hint_popup.h"
#include "gui/list_view.h"
#include "gui/shading.h"

namespace lyravox {

namespace {

constexpr int kFadeWidth = 16;  // the text fades out over this many pixels before the duration

}  // namespace

PlaylistRows::PlaylistRows(GuiObject* owner, int x, int y, int w, int h)
    : Widget(), hover_label_(1, kRowHeight, 0xFFFFFFFFu) {
  this->x = x, this->y = y, width = w, height = h;
  // The bar takes the rightmost kBarThickness pixels and the rows get the rest (RowsWidth). When
  // the bar moves, the cursor stays put but now points at another row, so the hover is worked out
  // again.
  bar_ = std::make_unique<Slider>(owner, x + w - kBarThickness, y, kBarThickness, h, false, 10);
  bar_->on_value_changed = [this](int) {
    UpdateHover();
    if (this->owner()) this->owner()->SetDirty();
  };
  Register(owner);
  row_surface_.SetGdiBacked(true);
  // RowsWidth is 0 when the widget is narrower than the bar, so the surface is kept at least 1
  // pixel wide; Paint recreates it whenever the width changes.
  row_surface_.Create(std::max(1, RowsWidth()), kRowHeight, false);
  // No source is set yet, so RowCount is 0 and the range starts at 0..0.
  UpdateRange();
}

void PlaylistRows::SetSource(const RowSource* source) {
  source_ = source;
  RowsChanged();
}

void PlaylistRows::SetBounds(int bx, int by, int w, int h) {
  // Negative sizes become 0; RowsChanged then fits the scroll range to the new height.
  x = bx, y = by, width = std::max(0, w), height = std::max(0, h);
  bar_->x = x + width - kBarThickness, bar_->y = y;
  bar_->width = kBarThickness, bar_->height = height;
  RowsChanged();
}

void PlaylistRows::SetShown(bool shown) {
  visible = bar_->visible = shown;
  // Dropping the press stops a hidden list from scrolling on its own in Tick, which scrolls only
  // while pressed_ is set.
  if (!shown) pressed_ = false;
  if (owner()) owner()->SetDirty();
}

void PlaylistRows::RowsChanged() {
  UpdateRange();
  UpdateHover();
  if (owner()) owner()->SetDirty();
}

void PlaylistRows::UpdateRange() {
  // The product is taken in 64 bits so a huge list cannot overflow int. Example: 100 rows give
  // 1800 pixels; at height 360 the range is 0..1440 and the thumb is a fifth of the track.
  const int64_t total = int64_t{RowCount()} * kRowHeight;
  bar_->SetRange(0, static_cast<int>(std::max<int64_t>(0, total - height)));
  const int track = bar_->track_length();
  bar_->SetThumbLength(total > 0 ? static_cast<int>(std::min<int64_t>(track, int64_t{track} * height / total)) : track);
  bar_->SetValue(bar_->value());
}

void PlaylistRows::SetScroll(int pixels) {
  const int before = bar_->value();
  bar_->SetValue(pixels);
  // A bar already at its limit does not move, and then there is no hover update and no repaint.
  if (bar_->value() != before) {
    UpdateHover();
    if (owner()) owner()->SetDirty();
  }
}

void PlaylistRows::DescribeInside(int px, int py, std::vector<WindowPart>& parts) const {
  const int top = 0, count = RowCount();
  // Starts at the first row that is even partly visible; y is relative to the widget's top, so
  // that row may begin above 0.
  for (int row = scroll() / kRowHeight; row < count; ++row) {
    const int y = top + row * kRowHeight - scroll();
    if (y >= height) break;
    // The hovered row is reported with state 1 and every other row with 0.
    parts.push_back({name + "." + std::to_string(row), {px, py + y, width, kRowHeight}, row == hovered_row_ ? 1 : 0});
  }
}

int PlaylistRows::RowAt(int ly) const {
  if (ly < 0 || ly >= height) return -1;
  // Example: scroll 40 and ly 10 give (10 + 40) / 18 = row 2; the empty space below the last row
  // gives -1.
  const int row = (ly + scroll()) / kRowHeight;
  return row < RowCount() ? row : -1;
}

int PlaylistRows::RowAtClamped(int ly) const {
  const int count = RowCount();
  if (count == 0) return -1;
  // A cursor above or below the rows counts as being on the top or bottom pixel, so a drag past
  // the edges reports the first or last row that is seen, kept inside 0..count-1.
  const int64_t row = (int64_t{std::clamp(ly, 0, std::max(0, height - 1))} + scroll()) / kRowHeight;
  return static_cast<int>(std::clamp<int64_t>(row, 0, count - 1));
}

int PlaylistRows::GapAt(int ly) const {
  // Unlike RowAtClamped, the result may equal the count, which means after the last row. Example:
  // ly 25 and scroll 0 give gap 1, before row 1.
  const int64_t gap = (int64_t{std::clamp(ly, 0, std::max(0, height - 1))} + scroll()) / kRowHeight;
  return static_cast<int>(std::clamp<int64_t>(gap, 0, RowCount()));
}

void PlaylistRows::ScrollIntoView(int row) {
  if (row < 0) return;
  // Example: row 10 at height 100 and scroll 0 has its top at 180, below the view, so the scroll
  // becomes 180 + 18 - 100 = 98 and the row ends at the bottom.
  const int top = row * kRowHeight;
  if (top < scroll()) SetScroll(top);
  else if (top + kRowHeight > scroll() + height) SetScroll(top + kRowHeight - height);
}

void PlaylistRows::SetInsertionLine(int before) {
  if (before == insertion_) return;
  insertion_ = before;
  if (owner()) owner()->SetDirty();
}

void PlaylistRows::UpdateHover() {
  // A cursor over the scroll bar counts as being on no row.
  const bool inside = mouse_x >= 0 && mouse_x < RowsWidth();
  const int row = inside ? RowAt(mouse_y) : -1;
  std::u16string text, hint;
  if (row >= 0 && source_) {
    // Only the hovered row is asked for, through a one-element vector.
    std::vector<RowLook> one(1);
    source_->Rows(row, one);
    text = std::move(one[0].text);
    hint = std::move(one[0].hint);
  }
  // A changed text on the same row also counts, because the source can change a row's contents
  // under a still cursor.
  if (row != hovered_row_ || text != hover_label_.text()) {
    // Taken before hovered_row_ is overwritten. The tool-tip reacts only to a change of row, not
    // to a new text on the same row.
    const bool new_row = row != hovered_row_;
    hovered_row_ = row;
    hover_label_.SetText(std::move(text));
    label_tick_ = -1;  // its pause counts from the next tick on
    if (owner()) owner()->SetDirty();
    // A row that says why it cannot play says so in a tool-tip.
    if (new_row && !hint.empty()) {
      ShowHint(owner(), hint, 2000);
      hint_shown_ = true;
    } else if (new_row && hint_shown_) {
      HideHint();
      hint_shown_ = false;
    }
  }
}

bool PlaylistRows::OnMouseMove(int mx, int my) {
  mouse_x = mx, mouse_y = my;
  const int before = hovered_row_;
  UpdateHover();
  if (pressed_ && on_drag) on_drag(RowAtClamped(my), GapAt(my));
  // True while pressed, so the owner keeps taking moves during a drag even when the hover does not
  // change.
  return before != hovered_row_ || pressed_;
}

bool PlaylistRows::OnLeftDown() {
  // Presses on the scroll bar or outside the rows are left unhandled.
  if (mouse_x < 0 || mouse_x >= RowsWidth() || mouse_y < 0 || mouse_y >= height) return false;
  pressed_ = true;
  // The row is -1 when the press lands below the last row.
  if (on_press) on_press(RowAt(mouse_y));
  return true;
}

bool PlaylistRows::OnLeftUp() {
  // Only a release whose press started here is handled.
  if (!pressed_) return false;
  pressed_ = false;
  if (on_release) on_release();
  return true;
}

bool PlaylistRows::OnDoubleClick() {
  const int row = mouse_x >= 0 && mouse_x < RowsWidth() ? RowAt(mouse_y) : -1;
  if (row < 0) return false;
  if (on_double_click) on_double_click(row);
  return true;
}

bool PlaylistRows::OnWheel(int delta) {
  if (mouse_x < 0 || mouse_x >= width || mouse_y < 0 || mouse_y >= height) return false;
  // The whole width, bar included, takes the wheel. Integer division: a delta of 240 scrolls up 2
  // rows (36 pixels), while a delta of 60 scrolls nothing.
  SetScroll(scroll() - delta / 120 * kRowHeight);  // one notch, one row, as every list
  return true;
}

bool PlaylistRows::Tick() {
  // The label counts in ticks; those the thread slept through in a pause
  // count too, so it moves when it would have with a tick every period.
  const int64_t index = GuiTickIndex();
  // The first tick after a reset counts as one step. After that the elapsed tick count is used,
  // from 1 to 40; for example a last index of 100 and a current index of 105 give 5 steps.
  const int64_t steps = label_tick_ < 0 ? 1 : std::clamp<int64_t>(index - label_tick_, 1, 40);
  label_tick_ = index;
  bool moved = false;
  for (int64_t i = 0; i < steps; ++i) moved |= hover_label_.Tick();
  // A moving label needs a repaint only while a row is hovered.
  bool repaint = moved && hovered_row_ >= 0;
  if (!pressed_) return repaint;
  // Held beyond the top or bottom: scroll by the distance beyond the edge.
  int beyond = 0;
  // Example: a cursor at -7 scrolls up 7 pixels on each tick, and one 2 pixels below the bottom
  // edge scrolls down 3.
  if (mouse_y < 0) beyond = mouse_y;
  else if (mouse_y >= height) beyond = mouse_y - height + 1;
  if (beyond == 0) return repaint;
  const int before = scroll();
  SetScroll(before + beyond);
  // The content moved under a still cursor, so the drag is reported again with the new row and
  // gap.
  if (scroll() != before && on_drag) on_drag(RowAtClamped(mouse_y), GapAt(mouse_y));
  return repaint || scroll() != before;
}

int64_t PlaylistRows::NextChangeUs() const {
  // Scrolling while held outside the rows needs every tick.
  if (pressed_ && (mouse_y < 0 || mouse_y >= height)) return GuiTickAfter(1);
  if (hovered_row_ < 0) return kNoChangeUs;
  // A negative count means the label does not move any more.
  const int ticks = hover_label_.TicksToNextMove();
  return ticks < 0 ? kNoChangeUs : GuiTickAfter(ticks);
}

void PlaylistRows::PaintRow(const RowLook& look, int row, int w) {
  const Options& o = TheOptions();
  Surface& s = row_surface_;
  s.SelectRegion(0, 0, w, kRowHeight);
  const uint32_t body = o.color_body & 0xFFFFFFu;
  // Odd and even rows get different lifts of the body colour.
  uint32_t back = AddRgb(body, (row & 1) ? 0x10 : 0x08);
  // Selected rows are raised well above both shades of the stripes (a darker
  // row hardly shows on a dark body), as the table's selected rows are.
  if (look.selected) back = AddRgb(body, 0x38);
  s.FillRaw(0xFF000000u | back);
  if (look.icon >= 0) {
    Surface& sheet = IconButtonImage();
    // The sheet has 11 cells to a row. Example: icon 15 is column 4 of row 1, so the cell starts
    // at (60, 15).
    sheet.SelectRegion(look.icon % 11 * kIconSize, look.icon / 11 * kIconSize, kIconSize, kIconSize);
    s.BlitAlpha(sheet, 2, (kRowHeight - kIconSize) / 2, 255);
    // The sheet is shared, so its region is put back after the blit.
    sheet.SelectAll();
  }
  const bool hovered = row == hovered_row_;
  // The highlight colour wins over hover, and hover wins over the grey derived from the
  // background.
  const uint32_t text = look.highlight ? o.color_click & 0xFFFFFFu
                        : hovered      ? o.color_hover & 0xFFFFFFu
                                       : AddSaturating(back, 0x909090u) & 0xFFFFFFu;
  int text_right = w - 4;
  if (look.duration_ms >= 0) {
    char16_t buf[24];
    // FormatDuration returns the length it wrote into buf.
    const std::u16string_view shown(buf, FormatDuration(look.duration_ms, buf));
    const int dw = MeasureText(UiFont(), shown).cx;
    s.SetPen(0xFF000000u | AddSaturating(back, 0x707070u));
    s.DrawText(UiFont(), shown, w - 4 - dw, 0, dw, kRowHeight, kTextRight | kTextVCentre | kTextSingleLine);
    s.SelectRegion(0, 0, w, kRowHeight);
    // The text stops 6 pixels left of the duration, which itself ends 4 pixels from the right
    // edge.
    text_right = w - 10 - dw;
  }
  const int text_w = std::max(0, text_right - kTextIndent);
  if (hovered && !look.text.empty()) {
    // The hover label is clipped to the text area and scrolls within it.
    hover_label_.SetWidth(text_w);
    hover_label_.SetColour(0xFF000000u | text);
    s.SelectRegion(kTextIndent, 0, text_w, kRowHeight);
    hover_label_.Draw(s, kTextIndent, 0);
    s.SelectRegion(0, 0, w, kRowHeight);
  } else if (!look.text.empty()) {
    s.SetPen(0xFF000000u | text);
    s.SelectRegion(kTextIndent, 0, text_w, kRowHeight);
    if (look.duration_ms >= 0) {
      // It fades out before the duration (below).
      s.DrawText(UiFont(), look.text, kTextIndent, 0, text_w + kFadeWidth, kRowHeight,
                 kTextVCentre | kTextSingleLine | kTextNoPrefix);
    } else {
      // Nothing to fade into: a name too long ends in "…" (the lists pane).
      s.DrawText(UiFont(), look.text, kTextIndent, 0, text_w, kRowHeight,
                 kTextVCentre | kTextSingleLine | kTextNoPrefix | kTextEndEllipsis);
    }
    s.SelectRegion(0, 0, w, kRowHeight);
  }
  if (look.duration_ms >= 0 || hovered) {
    // The text fades into the row before the duration instead of ending in a cut.
    const int fade_x = std::max(kTextIndent, text_right - kFadeWidth);
    // The gradient goes from the background with no alpha to the opaque background. Example: w 200
    // and a 30-pixel duration give text_right 160 and a fade from 144 to 160.
    s.GradientFill(fade_x, 0, text_right - fade_x, kRowHeight, back, 0xFF000000u | back, false);
  }
  if (look.selected) {
    // A glow and a bar of the click colour mark the row as chosen.
    PeakBand(s, 0, 0, w, kRowHeight, o.color_click, 0x30);
    s.SetPen(0xFF000000u | (o.color_click & 0xFFFFFFu));
    s.FillRect(0, 1, 2, kRowHeight - 2);
  }
  // The hover band is drawn last, over any selection marks.
  if (hovered) PeakBand(s, 0, 0, w, kRowHeight, o.color_hover, 0x40);
}

void PlaylistRows::Paint(Surface& canvas, int px, int py) {
  const Options& o = TheOptions();
  const SurfaceRect outer = canvas.Region();
  // The canvas region and pen are saved and restored before returning, so the owner's drawing
  // state is kept.
  const uint32_t pen = canvas.Pen();
  const int rows_w = RowsWidth();
  if (row_surface_.Width() != std::max(1, rows_w)) row_surface_.Create(std::max(1, rows_w), kRowHeight, false);
  canvas.SelectRegion(px, py, rows_w, height);
  canvas.SetPen(0xFF000000u | AddRgb(o.color_body, 0x04));
  canvas.FillRect(px, py, rows_w, height);
  const int count = RowCount();
  const int first = scroll() / kRowHeight;
  // Example: scroll 40 and height 100 draw rows 2 through 7, because (40 + 100 - 1) / 18 is 7, or
  // fewer when the list is shorter.
  const int last = std::min(count - 1, (scroll() + height - 1) / kRowHeight);
  if (source_ && last >= first) {
    looks_.resize(static_cast<size_t>(last - first + 1));
    source_->Rows(first, looks_);
    for (int row = first; row <= last; ++row) {
      PaintRow(looks_[static_cast<size_t>(row - first)], row, rows_w);
      row_surface_.SelectRegion(0, 0, rows_w, kRowHeight);
      // A partly visible top or bottom row is clipped by the region selected on the canvas.
      canvas.Blit(row_surface_, px, py + row * kRowHeight - scroll(), true);
    }
  }
  if (insertion_ >= 0) {
    const int ly = py + insertion_ * kRowHeight - scroll();
    canvas.SetPen(0xFF000000u | (o.color_click & 0xFFFFFFu));
    // A 2-pixel line centred on the boundary above row insertion_.
    canvas.FillRect(px, ly - 1, rows_w, 2);
  }
  // Inner shadows along the edges, as the other lists have.
  canvas.GradientFill(px, py, rows_w, 3, 0x20000000u, 0, true);
  canvas.GradientFill(px, py + height - 3, rows_w, 3, 0, 0x20000000u, true);
  // The bar's column lies outside the rows' region, so the outer region is restored before it is
  // filled.
  canvas.SelectRegion(outer.x, outer.y, outer.w, outer.h);
  canvas.SetPen(0xFF000000u | (o.color_body & 0xFFFFFFu));
  canvas.FillRect(px + rows_w, py, kBarThickness, height);
  canvas.SetPen(pen);
}

}  // namespace lyravox
