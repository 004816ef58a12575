/*
 * Keeps a one-row ticker of lyric lines in step with playback. Each visible tick asks the loader
 * for the playing entry's content, takes any newer content and locates the sung stamp, marking the
 * strip dirty only when the stamp or its progress changed. NextChangeUs predicts the next pixel
 * step, so the window sleeps between steps. Painting draws the placed lines twice, into a glow
 * layer that is blurred and into a text layer, fades both at the ends and blits them over a tinted
 * plate. Line widths are measured lazily into a per-stamp cache that TakeContent resets.
 */
#include "views/info/mini_info_view.h"

#include <algorithm>

#include "config/options.h"
#include "config/window_settings.h"
#include "gfx/coloured_text.h"
#include "gui/gui_tick.h"
#include "lyrics/lyrics_holder.h"
#include "lyrics/picture_holder.h"
#include "playlist/file_add_worker.h"
#include "playlist/playlist.h"
#include "views/info/lyric_wrap.h"
#include "views/program_windows.h"

namespace lyravox {
namespace {

constexpr int kEdgeFade = 12;

// Replaces the top byte with the alpha clamped to 0..255, so 300 becomes 255 and -5 becomes 0.
uint32_t WithAlpha(uint32_t colour, int alpha) {
  return (colour & 0x00FFFFFFu) | (static_cast<uint32_t>(std::clamp(alpha, 0, 255)) << 24);
}

// Softens the alpha of a layer into a glow: two passes of a 3 x 3 box blur.
void Soften(Surface& s) {
  const int w = s.Width(), h = s.Height();
  std::vector<int> a(static_cast<size_t>(w) * h), b(a.size());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) a[static_cast<size_t>(y) * w + x] = static_cast<int>(s.Row(y)[x] >> 24);
  for (int pass = 0; pass < 2; ++pass) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        int sum = 0;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            // Edge pixels repeat the nearest row or column instead of reading outside the buffer.
            const int yy = std::clamp(y + dy, 0, h - 1), xx = std::clamp(x + dx, 0, w - 1);
            sum += a[static_cast<size_t>(yy) * w + xx];
          }
        b[static_cast<size_t>(y) * w + x] = sum / 9;
      }
    std::swap(a, b);
  }
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint32_t& p = s.Row(y)[x];
      // Every pixel turns white and carries the blurred alpha doubled and capped at 255 (100
      // becomes 200, 200 becomes 255), so the glow is white whatever colour the text had.
      p = WithAlpha(p | 0x00FFFFFFu, std::min(255, a[static_cast<size_t>(y) * w + x] * 2));
    }
}

}  // namespace

MiniInfoView::MiniInfoView() {
  snapshot_name = "info_mini";
  content_ = EmptyInfoContent();
  font_ = UiFont();
}

MiniInfoView::~MiniInfoView() { Destroy(); }

void MiniInfoView::Create(GuiObject* owner) {
  const WindowSettings& s = TheWindowSettings();
  WindowRect r = s.infoshow_mini.rect;
  // A width of zero or less means no rectangle has been stored yet.
  if (r.w <= 0) {
    // Under the mini bar (or the main window), as wide as it.
    const WindowRect& bar = s.main_mini.rect.w > 0 ? s.main_mini.rect : s.main.rect;
    r = {bar.x, bar.y + bar.h + kExtraH + 2, bar.w, kHeight};
  }
  SetWidthLimits(kMinWidth, kMaxWidth);
  PopupBar::Create(owner, r.x, r.y, std::clamp(r.w, kMinWidth, kMaxWidth), kHeight);
  SetAcceptDrops(true);
  dirty_ = true;
  subscriptions_.push_back(Hear(this, &MiniInfoView::OnLyricsLoaded));
  subscriptions_.push_back(Hear(this, &MiniInfoView::OnPicturesChanged));
  subscriptions_.push_back(Hear(this, &MiniInfoView::OnTagsDownloaded));
}

void MiniInfoView::Destroy() {
  subscriptions_.clear();
  PopupBar::Destroy();
}

void MiniInfoView::SaveSettings() {
  MiniInfoWindowSettings& s = TheWindowSettings().infoshow_mini;
  // Without a native window there is nothing to read, and the stored settings stay as they were.
  if (!native()) return;
  const ScreenRect c = ClientScreenRect();
  s.rect = {c.x, c.y, c.w, kHeight};
  s.show = IsVisible();
}

// Re-requesting and waking the tick makes the next Tick take the new content even when the play
// position has not moved.
void MiniInfoView::OnLyricsLoaded(const LyricsLoaded&) {
  loader_.Refresh();
  dirty_ = true;
  WakeGuiTick();
}

void MiniInfoView::OnPicturesChanged(const PicturesChanged&) { OnLyricsLoaded({}); }
void MiniInfoView::OnTagsDownloaded(const TagsDownloaded&) { OnLyricsLoaded({}); }

Playlist* MiniInfoView::PlayingList() const { return Now().list; }

// Blocks until the loader is idle, so content_ matches the playing entry when this returns.
void MiniInfoView::SettleLoads() {
  const std::optional<PlaylistEntry> entry = Now().entry;
  loader_.Request(entry ? &*entry : nullptr);
  loader_.WaitIdle();
  TakeContent();
}

void MiniInfoView::TakeContent() {
  // Only content with a serial newer than the held one is taken; otherwise the cache, position and
  // dirty flag stay as they are.
  auto newer = loader_.TakeNewer(content_->serial);
  if (!newer) return;
  content_ = std::move(newer);
  if (Playlist* list = PlayingList(); list && content_->track) {
    const int i = list->FindTrack(*content_->track);
    // The playlist entry's own lyrics offset becomes the document's correction; a track not found
    // in the list leaves the correction untouched.
    if (auto entry = i >= 0 ? list->CopyAt(i) : std::nullopt) content_->lyrics->SetCorrection(entry->lyrics_offset);
  }
  // New content drops every cached width, and the reset position forces LocateTicker to run on the
  // next tick even at an unchanged position.
  widths_.assign(static_cast<size_t>(content_->lyrics->StampCount()), -1);
  last_position_ = -1;
  painted_empty_ = false;
  dirty_ = true;
}

int MiniInfoView::LineWidth(int stamp) const {
  if (stamp < 0 || static_cast<size_t>(stamp) >= widths_.size()) return 0;
  int& w = widths_[static_cast<size_t>(stamp)];
  if (w < 0) {
    const Lyrics& lyrics = *content_->lyrics;
    std::u16string text = lyrics.LineText(lyrics.StampLine(stamp));
    // Measured on the same truncated text that PaintBar draws, so placement and drawing agree.
    if (text.size() > kMaxWrappedChars) text.resize(kMaxWrappedChars);
    w = MeasureText(font_, text).cx;
  }
  return w;
}

std::vector<TickerItem> MiniInfoView::Placement() {
  return PlaceTicker(at_, content_->lyrics->StampCount(), client_rect_.w, [this](int i) { return LineWidth(i); });
}

void MiniInfoView::Tick(bool visible) {
  if (visible && native_) {
    const NowPlaying& now = Now();
    loader_.Request(now.entry ? &*now.entry : nullptr);
    TakeContent();
    if (TheWindows().playback) {
      Lyrics& lyrics = *content_->lyrics;
      if (const int32_t length = now.length_ms; length > 0) lyrics.SetLength(length);
      // Half a tick of lead, as in the info view.
      const int32_t p = now.position_ms + kGuiTickMs / 2;
      moving_ = now.open && now.playing() && lyrics.StampCount() > 0;
      if (lyrics.StampCount() == 0) {
        if (!painted_empty_) painted_empty_ = true, dirty_ = true;
      } else if (p != last_position_) {
        last_position_ = p;
        const TickerPosition at = LocateTicker(lyrics, p, [this](int i) { return LineWidth(i); });
        // Only a visible change marks the strip dirty, so a position that moves less than a pixel
        // causes no repaint.
        if (at.current != at_.current || at.progress != at_.progress) at_ = at, dirty_ = true;
      }
    }
  } else {
    loader_.Suspend();  // hidden: the holders serve the views that show
  }
  PopupBar::Tick(visible);
}

int64_t MiniInfoView::NextChangeUs() const {
  if (!IsVisible()) return kNoChangeUs;
  if (dirty_ || cursor_inside() || !AnimationsSettled()) return GuiTickAfter(1);
  int64_t next = WidgetsNextChangeUs();
  if (!moving_ || at_.current < 0) {
    // Before the first line (or after the last) the ticker stands until a line begins.
    if (moving_) {
      const Lyrics& lyrics = *content_->lyrics;
      // Before the first stamp the wake is at the next stamp time after p: p at 500 and a first
      // stamp at 2000 wake 1.5 s after the tick start.
      const int64_t p = int64_t{last_position_} + lyrics.Correction() + lyrics.Offset();
      if (const int64_t first = lyrics.StampTimeAfter(p); first >= 0)
        return std::min(next, GuiTickStartUs() + (first - p) * 1000);
    }
    return next;
  }
  // The sung line moves a pixel at a time over its stamp's span: wake for the next pixel.
  const Lyrics& lyrics = *content_->lyrics;
  const int64_t p = int64_t{last_position_} + lyrics.Correction() + lyrics.Offset();
  const int64_t start = lyrics.StampTime(at_.current), end = lyrics.NextStampTime(at_.current);
  const int64_t span = int64_t{LineWidth(at_.current)} + kTickerGap;
  int64_t at = end;
  // This is the time at which progress reaches progress + 1, rounded up and never later than the
  // next stamp. A span of 100 px over 0 to 1000 with progress 50 gives (51 * 1000 + 99) / 100 =
  // 510.
  if (end > start && span > 0) at = std::min(at, start + ((at_.progress + 1) * (end - start) + span - 1) / span);
  return std::min(next, GuiTickStartUs() + std::max<int64_t>(0, at - p) * 1000);
}

void MiniInfoView::OnDropFiles(std::vector<std::u16string> paths, int, int) {
  Playlist* list = PlayingList();
  if (!list) return;
  // Only the kind of the drop is used. The holder's copy for that kind is reset through the
  // loader, and then the playing entry is requested again.
  const InfoDropKind kind = DropOnInfoView(*list, paths).first;
  if (kind == InfoDropKind::kNone) return;
  if (kind == InfoDropKind::kLyrics) loader_.Post([] { LyricsHolder::Instance().ResetTrackCopy(); });
  else loader_.Post([] { PictureHolder::Instance().ResetTrackCopy(); });
  NowPlayingChanged();
  if (const std::optional<PlaylistEntry> entry = Now().entry) loader_.Request(&*entry, true);
}

void MiniInfoView::PaintBar(Surface& canvas) {
  const int cx = client_rect_.x, cy = client_rect_.y, w = client_rect_.w, h = client_rect_.h;
  const Options& o = TheOptions();
  // The body colour as a plate with a faint edge, a little firmer under the cursor.
  canvas.SetPen(WithAlpha(o.color_body, 0xD0 + fade_level() * 0x28 / 255));
  canvas.FillRect(cx, cy, w, h);
  canvas.SetPen(0x40FFFFFFu);
  canvas.FrameRoundRect(cx - 2, cy - 2, w + 4, h + 4);
  const std::vector<TickerItem> items = Placement();
  if (items.empty()) return;
  for (Surface* s : {&glow_, &text_}) {
    // The layers are reallocated only when the client size changes, and they are cleared to
    // transparent on each paint.
    if (s->Width() != w || s->Height() != h) s->Create(w, h, true);
    s->SelectAll();
    s->FillRaw(0);
    s->SetAlphaFlag(true);
  }
  const Lyrics& lyrics = *content_->lyrics;
  for (const TickerItem& item : items) {
    std::u16string text = lyrics.LineText(lyrics.StampLine(item.stamp));
    if (text.size() > kMaxWrappedChars) text.resize(kMaxWrappedChars);
    // A line that starts left of the strip is drawn scrolled, not from its start.
    const int x = std::max(item.x, 0), scroll = x - item.x;
    // The width is the text's remaining width plus 2, clipped at the strip's right edge; a line
    // lying wholly past either edge is skipped.
    const int width = std::min(LineWidth(item.stamp) - scroll + 2, w - x);
    if (width < 1) continue;
    const bool current = item.stamp == at_.current;
    // The current line is white in the glow and the opaque hover colour in the text layer; every
    // other line is light grey in both.
    DrawColouredText(glow_, font_, text, x, 0, width, h, current ? 0xFFFFFFFFu : 0xFFD0D0D0u, scroll);
    DrawColouredText(text_, font_, text, x, 0, width, h, current ? (o.color_hover | 0xFF000000u) : 0xFFD0D0D0u, scroll);
  }
  Soften(glow_);
  // The row fades in at its left edge and out at its right.
  for (Surface* s : {&glow_, &text_}) {
    s->AlphaGradient(0, 0, kEdgeFade, h, 0, 255, false);
    s->AlphaGradient(w - kEdgeFade, 0, kEdgeFade, h, 255, 0, false);
  }
  canvas.SelectRegion(cx, cy, w, h);
  // The glow is blended at 0x50 under the text inside the client clip, and the clip is then
  // restored to the whole window.
  canvas.BlitAlpha(glow_, cx, cy, 0x50);
  canvas.Blit(text_, cx, cy);
  canvas.SelectRegion(0, 0, screen_rect_.w, screen_rect_.h);
}

}  // namespace lyravox
