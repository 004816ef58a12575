/*
 * Supplies the playing list's entries to a PlaylistRows and paints the panel above them. Source
 * reads the list inside WithEntries, filling each row's icon, display text, length, marks and
 * hint, and gathers entries of unknown length for the duration scan. SetBounds gives the panel the
 * top of the area and the rows the rest; InRatingArea and PaintPanel read the panel's height back
 * from rows_.y. WheelRating and PaintPanel both take the last entry with the playing mark as the
 * current one.
 */
#include "views/playlist/now_playing_pane.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "config/options.h"
#include "gfx/coloured_text.h"
#include "gfx/font.h"
#include "gfx/skin_images.h"
#include "gfx/surface.h"
#include "gui/gui_object.h"
#include "gui/hint_popup.h"
#include "gui/list_view.h"
#include "gui/shading.h"
#include "playlist/duration_scan.h"
#include "playlist/playlist.h"
#include "views/playlist/search_marks.h"

namespace lyravox {

namespace {

// ICONBUTTON row 1 cells as PlaylistRows counts them (eleven to a row).
constexpr int kIconPlay = 11, kIconSearch = 15, kIconCross = 20, kIconArchive = 21;

// The first test that holds wins: a search match hides the cross, the cross hides the playing
// icon, and that hides the archive icon; -1 means no icon.
int IconFor(const ListedEntry& e, bool matched) {
  if (matched) return kIconSearch;
  if (e.unplayable) return kIconCross;
  if (e.playing) return kIconPlay;
  if (!e.package.empty()) return kIconArchive;
  return -1;
}

// Alpha is clamped into the top byte and the colour's own top byte dropped: 0x12345678 with alpha
// 300 gives 0xFF345678.
uint32_t WithAlpha(uint32_t rgb, int alpha) {
  return static_cast<uint32_t>(std::clamp(alpha, 0, 255)) << 24 | (rgb & 0xFFFFFFu);
}

}  // namespace

std::u16string UnplayableHint(UnplayableReason reason) {
  switch (reason) {
    case UnplayableReason::kFileMissing: return u"无法播放：文件不存在";
    case UnplayableReason::kUndecodable: return u"无法播放：无法解码";
    default: return u"无法播放";
  }
}

// The playing list's rows; unknown lengths go to the duration scan.
class NowPlayingPane::Source : public RowSource {
 public:
  // list_ refers to the pane's own member, which is built before source_ because it is declared
  // first.
  Source(std::function<Playlist&()>& list, const SearchMarks& marks) : list_(list), marks_(marks) {}
  int RowCount() const override { return list_().Count(); }
  void Rows(int first, std::vector<RowLook>& looks) const override {
    std::vector<TrackItem> unknown;
    const int mode = PlaylistEntry::GlobalDisplayMode();
    list_().WithEntries([&](const std::vector<ListedEntry*>& entries) {
      for (size_t i = 0; i < looks.size(); ++i) {
        const size_t at = static_cast<size_t>(first) + i;
        RowLook& look = looks[i];
        if (at >= entries.size()) {
          look = RowLook();
          continue;
        }
        const ListedEntry& e = *entries[at];
        look.icon = IconFor(e, marks_.Matches(e));
        BuildDisplayTextInto(e, mode, look.text);
        look.duration_ms = e.time >= 0 ? e.time : -1;
        look.selected = e.selected;
        look.highlight = e.playing;
        if (e.unplayable) look.hint = UnplayableHint(e.unplayable_reason);
        if (e.time < 0) unknown.push_back(e);
      }
    });
    // Outside the list's lock: the scan takes its own.
    for (const TrackItem& item : unknown) EnqueueDuration(item);
  }

 private:
  std::function<Playlist&()>& list_;
  const SearchMarks& marks_;
};

NowPlayingPane::NowPlayingPane(GuiObject* owner, std::function<Playlist&()> list, const SearchMarks& marks)
    : list_(std::move(list)), source_(std::make_unique<Source>(list_, marks)), rows_(owner, 0, 0, 400, 200) {
  rows_.name = "now_rows";
}

NowPlayingPane::~NowPlayingPane() = default;

// The panel takes at most kPanelHeight: list_h 300 puts the rows at y 76 with 224 pixels; list_h
// 50 gives the panel all 50 and the rows none.
void NowPlayingPane::SetBounds(int w, int list_h) {
  width_ = w;
  const int panel_h = std::min(kPanelHeight, list_h);
  rows_.SetBounds(0, panel_h, w, list_h - panel_h);
}

void NowPlayingPane::Attach() { rows_.SetSource(source_.get()); }

bool NowPlayingPane::InRatingArea(int cx, int cy) const {
  // The star row spans y 53 to 71, so it counts only when the panel, whose height is rows_.y, is
  // tall enough to show it.
  return cx >= width_ - 76 && cx < width_ - 10 && cy >= 53 && cy < 71 && rows_.y >= 71;
}

bool NowPlayingPane::HoverRating(bool over) {
  // Only a change returns true; the hint comes on entering, not on every move.
  if (over == over_rating_) return false;
  over_rating_ = over;
  if (over) ShowHint(rows_.owner(), u"歌曲评分", 1000);
  return true;
}

bool NowPlayingPane::WheelRating(int delta) {
  Playlist& list = list_();
  int current = -1;
  int rating = 0;
  list.WithEntries([&](const std::vector<ListedEntry*>& entries) {
    // The last entry with the playing mark is current, as in PaintPanel. delta / 120 truncates:
    // 240 adds two stars, 60 none, and rating 4 plus 240 stays at 5.
    for (int i = static_cast<int>(entries.size()) - 1; i >= 0 && current < 0; --i)
      if (entries[static_cast<size_t>(i)]->playing) current = i, rating = entries[static_cast<size_t>(i)]->rating;
  });
  if (current < 0) return false;
  list.SetRating(current, static_cast<int16_t>(std::clamp(rating + delta / 120, 0, 5)));
  list.SetModified(true);
  return true;
}

void NowPlayingPane::PaintPanel(Surface& canvas, const ScreenRect& c) const {
  const int h = rows_.y;
  // rows_.y is the panel's height; drawing is clipped to it, and the whole client is selected
  // again at the end.
  if (h <= 0) return;
  const Options& o = TheOptions();
  const uint32_t body = o.color_body & 0xFFFFFFu;
  canvas.SelectRegion(c.x, c.y, c.w, h);
  canvas.GradientFill(c.x, c.y, c.w, h, 0xFF000000u | AddRgb(body, 0x14), 0xFF000000u | AddRgb(body, 0x04), true);
  // The current entry (the playing mark; nothing is marked by looking).
  std::optional<PlaylistEntry> entry;
  list_().WithEntries([&](const std::vector<ListedEntry*>& entries) {
    for (size_t i = entries.size(); i-- > 0 && !entry;)
      if (entries[i]->playing) entry = *entries[i];
  });
  const int text_w = c.w - 16;
  if (entry) {
    DrawColouredTextCut(canvas, UiFont(), entry->title, c.x + 8, c.y + 4, text_w, 20, WithAlpha(o.color_click, 0xFF));
    // Artist and album joined by a dash, or whichever is present; with both empty the line is
    // empty.
    const std::u16string second = entry->artist.empty() ? entry->album
                                  : entry->album.empty() ? entry->artist
                                                         : entry->artist + u" - " + entry->album;
    DrawColouredTextCut(canvas, UiFont(), second, c.x + 8, c.y + 26, text_w, 18, WithAlpha(AddRgb(body, 0x90), 0xFF));
    char16_t duration[24];
    const size_t n = FormatDuration(entry->time, duration);
    DrawColouredText(canvas, UiFont(), std::u16string_view(duration, n), c.x + 8, c.y + 53, 80, 18,
                     WithAlpha(AddRgb(body, 0x70), 0xFF));
  } else {
    DrawColouredText(canvas, UiFont(), u"LyraVox", c.x + 8, c.y + 4, text_w, 20, WithAlpha(AddRgb(body, 0x60), 0xFF));
  }
  // The rating area: five stars, filled up to the rating, lit under the pointer.
  Surface& stars = RatingImage();
  const int rating = entry ? std::clamp<int>(entry->rating, 0, 5) : 0;
  const int left = c.x + c.w - 76 + 1, top = c.y + 53 + 3;
  for (int i = 0; i < 5; ++i) {
    // The strip's filled star sits at x 0 and the empty one at x 10; stars are 13 pixels apart,
    // fully opaque under the pointer, else alpha 220 filled and 110 empty.
    stars.SelectRegion(i < rating ? 0 : 10, 0, 10, 12);
    canvas.BlitAlpha(stars, left + i * 13, top, over_rating_ ? 255 : i < rating ? 220 : 110);
  }
  // The selection stays on the returned image, so it is reset for its next user.
  stars.SelectAll();
  canvas.SetPen(0x30FFFFFFu);
  canvas.HLine(c.x, c.x + c.w - 1, c.y + h - 1);
  canvas.SelectRegion(c.x, c.y, c.w, c.h);
}

}  // namespace lyravox
