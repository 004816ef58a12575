/*
 * Draws the playlist window's entry table. EntryTable adds a press-and-drag mode and an insertion
 * line to the list view. EntryTableColumns and SaveEntryTableColumns turn the stored column widths
 * into list columns and back. EntryTableRows supplies each cell's text, number or image from the
 * list. The rows object copies one entry and reuses that copy for every column of the same row.
 */
#include "views/playlist/entry_table.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "config/options.h"
#include "gfx/skin_images.h"
#include "gui/gui_object.h"
#include "playlist/duration_scan.h"
#include "playlist/playlist.h"

namespace lyravox {

namespace {

// Headers, default widths, whether shown and fixed.
struct ColumnDefault {
  const char16_t* title;
  int kind;
  bool shown;
  bool fixed;
  uint32_t align;
};
// One entry per column in the settings' order: index i matches s.grid[i] and the column numbers
// RowCell switches on.
constexpr ColumnDefault kColumns[PlaylistWindowSettings::kColumns] = {
    {u"", kColumnImage, true, true, 0},
    {u"#", kColumnText, true, true, kTextCentre},
    {u"名称", kColumnText, true, false, 0},
    {u"歌手", kColumnText, true, false, 0},
    {u"专辑", kColumnText, true, false, 0},
    {u"时间", kColumnDuration, true, false, kTextRight},
    {u"最后播放", kColumnText, false, false, 0},
    {u"音轨", kColumnText, true, false, kTextRight},
    {u"类型", kColumnText, false, false, 0},
    {u"年代", kColumnText, false, false, 0},
    {u"评分", kColumnImage, true, true, 0},
    {u"心情指数", kColumnText, false, false, 0},
    {u"聆听情景", kColumnText, false, false, 0},
    {u"音量修正", kColumnText, false, false, 0},
    {u"均衡器", kColumnText, false, false, 0},
};
// Only the fixed columns (0, 1 and 10) use these widths; the others take their stored width.
constexpr int kFixedWidths[PlaylistWindowSettings::kColumns] = {22, 32, 0, 0, 0, 0, 0, 0, 0, 0, 70, 0, 0, 0, 0};

// The digits are ASCII, so each byte is widened to one UTF-16 unit.
std::u16string Number(int64_t n) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(n));
  return std::u16string(buf, buf + std::char_traits<char>::length(buf));
}

}  // namespace

// --- the table ------------------------------------------------------------------------------

bool EntryTable::OnMouseMove(int mx, int my) {
  const bool repaint = ListView::OnMouseMove(mx, my);
  // While pressed, every move goes to on_drag and asks for a repaint.
  if (pressed_ && on_drag) on_drag(mx, my);
  return repaint || pressed_;
}

bool EntryTable::OnLeftUp() {
  ListView::OnLeftUp();
  // Only a release after Press reports on_release, once, with the drag state already cleared.
  if (pressed_) {
    pressed_ = false;
    SetDragging(false);
    if (on_release) on_release();
  }
  return true;
}

void EntryTable::Press() {
  pressed_ = true;
  SetDragging(true);
}

void EntryTable::Paint(Surface& canvas, int px, int py) {
  if (before_paint) before_paint();
  ListView::Paint(canvas, px, py);
  if (insertion_ >= 0) {
    // The gap above row insertion_, in canvas coordinates: with no scroll, row 3's gap lies three
    // row heights below the header.
    const int ly = py + kHeaderHeight + insertion_ * kRowHeight - scroll();
    // Drawn only inside the rows area; one pixel above it is allowed, so the gap before the first
    // row shows.
    if (ly >= py + kHeaderHeight - 1 && ly <= py + height) {
      const SurfaceRect outer = canvas.Region();
      // Clips to the rows without the scroll bar, so the two-pixel line covers neither the header
      // nor the bar.
      canvas.SelectRegion(px, py + kHeaderHeight, std::max(0, width - kBarThickness), std::max(0, height - kHeaderHeight));
      canvas.SetPen(0xFF000000u | (TheOptions().color_click & 0xFFFFFFu));
      canvas.FillRect(px, ly - 1, width - kBarThickness, 2);
      canvas.SelectRegion(outer.x, outer.y, outer.w, outer.h);
    }
  }
}

void EntryTable::SetInsertionLine(int before) {
  // A negative value hides the line; an unchanged value does not mark the owner dirty.
  if (before == insertion_) return;
  insertion_ = before;
  if (owner()) owner()->SetDirty();
}

int EntryTable::GapAt(int ly) const {
  // At least 1, so the clamp below keeps a valid range when the table is no taller than its
  // header.
  const int rows_h = std::max(1, height - kHeaderHeight);
  // The row under the pointer; the caller clamps it to the count.
  return (std::clamp(ly - kHeaderHeight, 0, rows_h - 1) + scroll()) / kRowHeight;
}

int EntryTable::RowAtClamped(int ly) const {
  const int rows_h = std::max(1, height - kHeaderHeight);
  return (std::clamp(ly - kHeaderHeight, 0, rows_h - 1) + scroll()) / kRowHeight;
}

// --- the columns ----------------------------------------------------------------------------

std::vector<ListColumn> EntryTableColumns(const PlaylistWindowSettings& s) {
  std::vector<ListColumn> columns;
  for (int i = 0; i < PlaylistWindowSettings::kColumns; ++i) {
    const ColumnDefault& d = kColumns[i];
    ListColumn c;
    c.kind = d.kind;
    c.title = d.title;
    const int stored = s.grid[static_cast<size_t>(i)];
    // A stored width keeps its size whatever its sign: -250 gives 250, and 0 gives the minimum of
    // 16.
    c.width = d.fixed ? kFixedWidths[i] : std::clamp(std::abs(stored), 16, 600);
    // Shown as by default; a width stored as 0 or below hides a column.
    c.visible = d.shown && (d.fixed || stored > 0);
    c.format = kTextSingleLine | kTextVCentre | kTextEndEllipsis | d.align;
    columns.push_back(std::move(c));
  }
  return columns;
}

void SaveEntryTableColumns(const std::vector<ListColumn>& columns, PlaylistWindowSettings& s) {
  for (size_t i = 0; i < columns.size() && i < s.grid.size(); ++i) {
    // Fixed columns are never written; a default-shown column that is hidden is stored as its
    // negative width.
    if (!kColumns[i].fixed)
      s.grid[i] = columns[i].visible || !kColumns[i].shown ? columns[i].width : -columns[i].width;
  }
}

// --- the cells ------------------------------------------------------------------------------

EntryTableRows::EntryTableRows(std::function<Playlist&()> list) : list_(std::move(list)) {
  // Rating stars: five filled stars side by side.
  rating_strip_.Create(50, 12, true);
  // Clears the strip, then places five 10x12 star cells at x 0, 10, 20, 30 and 40.
  rating_strip_.FillRaw(0);
  Surface& stars = RatingImage();
  for (int i = 0; i < 5; ++i) {
    stars.SelectRegion(0, 0, 10, 12);
    rating_strip_.Blit(stars, i * 10, 0, true);
  }
  // The star image is shared, so its full region is selected again.
  stars.SelectAll();
}

int EntryTableRows::RowCount() const { return list_().Count(); }

bool EntryTableRows::RowSelected(int row) const { return list_().IsSelected(row); }

void EntryTableRows::RowCell(int row, int column, ListCell& cell) const {
  // One CopyAt per row; an unknown duration (time below 0) is queued whenever its row is copied
  // in.
  if (row != row_) {
    row_ = row;
    entry_ = list_().CopyAt(row);
    if (entry_ && entry_->time < 0) EnqueueDuration(*entry_);
  }
  if (!entry_) return;
  const PlaylistEntry& e = *entry_;
  switch (column) {
    // Order counts from 0 and shows from 1.
    case 1: text_ = Number(int64_t{e.order} + 1); break;
    case 2: text_ = e.title; break;
    case 3: text_ = e.artist; break;
    case 4: text_ = e.album; break;
    // The duration goes out as a number, not as text.
    case 5: cell.number = e.time; return;
    // A track index of 0 or below shows as empty.
    case 7: text_ = e.track_index > 0 ? Number(e.track_index) : std::u16string(); break;
    case 10:
      if (e.rating >= 1 && e.rating <= 5) {
        cell.image = &rating_strip_;
        // Crops the strip to the rating: 3 gives a width of 30, which shows three stars.
        cell.image_cell = {0, 0, 10 * e.rating, 12};
      }
      return;
    default: return;  // the columns this window sets nothing in
  }
  // Each column its own text: the view reads them while the row paints.
  texts_[static_cast<size_t>(column)] = text_;
  cell.text = texts_[static_cast<size_t>(column)];
}

}  // namespace lyravox
