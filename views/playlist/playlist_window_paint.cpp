// PlaylistWindow's face: the body, the status line with its passing message,
// the bottom bar's ground and the search hint; over everything the drop
// zones while files are dragged in, and "Loading" while the worker adds.
// The lists, buttons and the search field are widgets and paint themselves.
#include <algorithm>

#include "config/options.h"
#include "gfx/coloured_text.h"
#include "gfx/font.h"
#include "gfx/skin_images.h"
#include "gfx/surface.h"
#include "gui/list_view.h"
#include "gui/shading.h"
#include "playlist/playlist.h"
#include "playlist/playlist_manager.h"
#include "views/playlist/playlist_window.h"

namespace lyravox {

namespace {

constexpr char16_t kSearchHint[] = u"快速查找 (可用拼音首字母代替汉字)";

uint32_t WithAlpha(uint32_t rgb, int alpha) {
  return static_cast<uint32_t>(std::clamp(alpha, 0, 255)) << 24 | (rgb & 0xFFFFFFu);
}

}  // namespace

void PlaylistWindow::PaintContent(Surface& canvas) {
  const ScreenRect c = client_rect_;
  const uint32_t body = TheOptions().color_body & 0xFFFFFFu;
  canvas.SelectRegion(c.x, c.y, c.w, c.h);
  canvas.FillRaw(0xFF000000u | body);
  if (view_ == kManagement && table_) {
    // The gap between the panes, and a mark on the pane the keys act on.
    const int gap_x = c.x + lists_rows_.x + lists_rows_.width;
    canvas.SetPen(0xFF000000u | AddRgb(body, 0x10));
    canvas.FillRect(gap_x + 1, c.y, 2, lists_rows_.height);
    const Widget& focused = pane_ == kListsPane ? static_cast<const Widget&>(lists_rows_) : *table_;
    canvas.SetPen(WithAlpha(TheOptions().color_click, 0xC0));
    canvas.FillRect(c.x + focused.x, c.y + focused.y + focused.height, focused.width, 1);
  }
  if (view_ == kNowPlaying) PaintPanel(canvas);
  PaintStatus(canvas);
  PaintBar(canvas);
  canvas.SelectRegion(0, 0, screen_rect_.w, screen_rect_.h + kBand);
}

void PlaylistWindow::PaintPanel(Surface& canvas) {
  const ScreenRect c = client_rect_;
  const int h = now_rows_.y;
  if (h <= 0) return;
  const Options& o = TheOptions();
  const uint32_t body = o.color_body & 0xFFFFFFu;
  canvas.SelectRegion(c.x, c.y, c.w, h);
  canvas.GradientFill(c.x, c.y, c.w, h, 0xFF000000u | AddRgb(body, 0x14), 0xFF000000u | AddRgb(body, 0x04), true);
  // The current entry (the playing mark; nothing is marked by looking).
  std::optional<PlaylistEntry> entry;
  manager().PlayingList().WithEntries([&](const std::vector<ListedEntry*>& entries) {
    for (size_t i = entries.size(); i-- > 0 && !entry;)
      if (entries[i]->playing) entry = *entries[i];
  });
  const int text_w = c.w - 16;
  if (entry) {
    DrawColouredTextCut(canvas, UiFont(), entry->title, c.x + 8, c.y + 4, text_w, 20, WithAlpha(o.color_click, 0xFF));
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
    stars.SelectRegion(i < rating ? 0 : 10, 0, 10, 12);
    canvas.BlitAlpha(stars, left + i * 13, top, over_rating_ ? 255 : i < rating ? 220 : 110);
  }
  stars.SelectAll();
  canvas.SetPen(0x30FFFFFFu);
  canvas.HLine(c.x, c.x + c.w - 1, c.y + h - 1);
  canvas.SelectRegion(c.x, c.y, c.w, c.h);
}

void PlaylistWindow::PaintStatus(Surface& canvas) {
  const ScreenRect c = client_rect_;
  const int top = c.y + c.h - kBarHeight - kStatusHeight;
  const uint32_t body = TheOptions().color_body & 0xFFFFFFu;
  canvas.SelectRegion(c.x, top, c.w, kStatusHeight);
  const uint32_t grey = AddRgb(body, 0x80);
  // The message and the status cross-fade.
  if (message_level_ < 255) {
    DrawColouredText(canvas, UiFont(), Status(), c.x + 6, top, c.w - 12, kStatusHeight, WithAlpha(grey, 255 - message_level_));
  }
  if (message_level_ > 0 && !message_.empty()) {
    DrawColouredText(canvas, UiFont(), message_, c.x + 6, top, c.w - 12, kStatusHeight,
                     WithAlpha(TheOptions().color_click, message_level_));
  }
  canvas.SelectRegion(c.x, c.y, c.w, c.h);
}

void PlaylistWindow::PaintBar(Surface& canvas) {
  const ScreenRect c = client_rect_;
  const int top = c.y + c.h - kBarHeight;
  const uint32_t body = TheOptions().color_body & 0xFFFFFFu;
  canvas.GradientFill(c.x, top, c.w, kBarHeight, 0xFF000000u | AddRgb(body, 0x0C), 0xFF000000u | body, true);
  canvas.SetPen(0x30FFFFFFu);
  canvas.HLine(c.x, c.x + c.w - 1, top);
  // The view bar's chosen view sits on a lighter ground.
  const IconButton& chosen = *view_buttons_[static_cast<size_t>(view_)];
  canvas.SetPen(0x30FFFFFFu);
  canvas.FillRect(c.x + chosen.x - 1, c.y + chosen.y - 1, chosen.width + 2, chosen.height + 2);
  if (search_.text().empty() && focused_widget_ != &search_) {
    canvas.SelectRegion(c.x + search_.x, c.y + search_.y, search_.width, search_.height);
    DrawColouredText(canvas, UiFont(), kSearchHint, c.x + search_.x + 3, c.y + search_.y, search_.width - 6,
                     search_.height, WithAlpha(AddRgb(body, 0x60), 0xFF));
    canvas.SelectRegion(c.x, c.y, c.w, c.h);
  }
}

void PlaylistWindow::PaintOverlay(Surface& canvas) {
  const ScreenRect c = client_rect_;
  canvas.SelectRegion(c.x, c.y, c.w, c.h);
  drops_.Paint(canvas, c.x, c.y);
  if (loading_) PaintLoading(canvas);
  canvas.SelectRegion(0, 0, screen_rect_.w, screen_rect_.h + kBand);
}

void PlaylistWindow::PaintLoading(Surface& canvas) {
  const ScreenRect c = client_rect_;
  const int list_h = std::max(0, c.h - kBarHeight - kStatusHeight);
  canvas.SetPen(0x90000000u);
  canvas.FillRect(c.x, c.y, c.w, list_h);
  // The spinner turns above the word.
  Surface& spinner = PackHintImage();
  const int frame = loading_frame_ / 4 % 4;
  spinner.SelectRegion(frame * 40, 0, 40, 40);
  canvas.BlitAlpha(spinner, c.x + (c.w - 40) / 2, c.y + list_h / 2 - 34, 255);
  spinner.SelectAll();
  const std::u16string_view text = u"Loading";
  const int tw = MeasureText(UiFont(), text).cx;
  DrawColouredText(canvas, UiFont(), text, c.x + (c.w - tw) / 2, c.y + list_h / 2 + 8, tw + 4, 18, 0xFFFFFFFFu);
}

}  // namespace lyravox
