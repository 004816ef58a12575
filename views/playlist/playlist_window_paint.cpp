// PlaylistWindow's face: the body and the mark of the focused pane, then what
// its parts paint beside their widgets (the panel, the status line, the bar);
// over everything the drop zones while files are dragged in, and "Loading"
// while the worker adds.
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

uint32_t WithAlpha(uint32_t rgb, int alpha) {
  return static_cast<uint32_t>(std::clamp(alpha, 0, 255)) << 24 | (rgb & 0xFFFFFFu);
}

}  // namespace

void PlaylistWindow::PaintContent(Surface& canvas) {
  const ScreenRect c = client_rect_;
  const uint32_t body = TheOptions().color_body & 0xFFFFFFu;
  canvas.SelectRegion(c.x, c.y, c.w, c.h);
  canvas.FillRaw(0xFF000000u | body);
  const PlaylistRows& lists = lists_.rows();
  if (view_ == kManagement && table_) {
    // The gap between the panes, and a mark on the pane the keys act on.
    const int gap_x = c.x + lists.x + lists.width;
    canvas.SetPen(0xFF000000u | AddRgb(body, 0x10));
    canvas.FillRect(gap_x + 1, c.y, 2, lists.height);
    const Widget& focused = pane_ == kListsPane ? static_cast<const Widget&>(lists) : *table_;
    canvas.SetPen(WithAlpha(TheOptions().color_click, 0xC0));
    canvas.FillRect(c.x + focused.x, c.y + focused.y + focused.height, focused.width, 1);
  }
  if (view_ == kNowPlaying) now_.PaintPanel(canvas, c);
  bar_.PaintStatus(canvas, c, Status());
  bar_.PaintBar(canvas, c, view_, focused_widget_ == &bar_.search());
  canvas.SelectRegion(0, 0, screen_rect_.w, screen_rect_.h + kBand);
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
