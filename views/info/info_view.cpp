#include "views/info/info_view.h"

#include <algorithm>
#include <string>

#include "config/options.h"
#include "config/window_settings.h"
#include "gfx/skin_images.h"
#include "gui/gui_tick.h"
#include "gui/hint_popup.h"
#include "gui/menu.h"
#include "gui/menu_popup.h"
#include "lyrics/lyrics_holder.h"
#include "lyrics/picture_holder.h"
#include "lyrics/picture_set.h"
#include "online/online_settings.h"
#include "platform/clock.h"
#include "platform/ui/desktop.h"
#include "platform/ui/file_dialogs.h"
#include "playlist/file_add_worker.h"
#include "playlist/playlist.h"
#include "playlist/playlist_manager.h"
#include "views/info/lyric_search_dialog.h"
#include "views/info/lyric_wrap.h"
#include "views/program_windows.h"

namespace lyravox {
namespace {

const char16_t* const kAreaTips[] = {u"背景亮度 = 100%", u"背景亮度 = 75%", u"背景亮度 = 50%", u"背景亮度 = 25%"};

std::u16string AreaTip(int area) {
  if (area >= kAreaBright0 && area <= kAreaBright0 + 3) return kAreaTips[area];
  switch (area) {
    case kAreaSearch: return u"下载歌词信息";
    case kAreaTimeStrip: return u"调整歌词时间 (滚轮或上下拖动)";
    case kAreaPicture: return u"调整图片大小 (滚轮)";
    default: return {};
  }
}

}  // namespace

int InfoPictureSide(int w, int h, int picsize) {
  int side = std::clamp(std::min(w, h) / 2, 128, 256);
  side = std::min(side, h - 48);
  return std::max(0, side * std::clamp(picsize, 64, 128) / 128);
}

InfoColours InfoColoursFor(uint32_t body, uint32_t focus, uint32_t hint, int brightness) {
  const int keep = 4 - std::clamp(brightness, 0, 3);  // quarters of each channel that stay
  auto channel = [](uint32_t c, int shift) { return static_cast<int>((c >> shift) & 0xFF); };
  uint32_t bg = 0xFF000000u;
  for (int shift : {16, 8, 0}) bg |= static_cast<uint32_t>(channel(body, shift) * keep / 4) << shift;
  // Mixes a colour into the background: amount of 256.
  auto mix = [&](uint32_t colour, int amount) {
    uint32_t out = 0xFF000000u;
    for (int shift : {16, 8, 0}) {
      const int b = channel(bg, shift), c = channel(colour, shift);
      out |= static_cast<uint32_t>(b + (c - b) * amount / 256) << shift;
    }
    return out;
  };
  InfoColours colours;
  colours.background = bg;
  colours.line = mix(hint, 140);     // the other lines: clearly dimmer than the sung one
  colours.current = mix(hint, 256);  // the hint colour itself
  colours.bar = focus | 0xFF000000u;
  return colours;
}

InfoView::InfoView() {
  snapshot_name = "info";
  content_ = EmptyInfoContent();
  lyric_font_ = UiFont();
  // The strip's plates are 15 rows high: its texts are set a little smaller
  // than the user-interface font, whose cell would be cut at their edges.
  if (!strip_font_.Create(u"Microsoft YaHei", kStripBottom - kStripTop)) strip_font_ = UiFont();
  const int height = lyric_font_.Height();
  pitch_ = height > 0 ? height + 6 : 20;
}

InfoView::~InfoView() {
  search_dialog_.reset();
  Destroy();
}

void InfoView::Create(GuiObject* owner) {
  const InfoWindowSettings& s = TheWindowSettings().infoshow;
  brightness_ = std::clamp(s.bright, 0, 3);
  picture_scale_ = std::clamp(s.picsize, 64, 128);
  // Stored rectangles are the client area on screen.
  WindowRect r = s.rect;
  if (r.w <= 0 || r.h <= 0) {
    // To the right of the main window and of the playlist window under it
    // (at least 400 wide at first), top edges aligned, frames touching.
    const WindowRect& main = TheWindowSettings().main.rect;
    const ScreenRect c = ClientRightOf({main.x, main.y, std::max(main.w, 400), main.h}, 360, 240);
    r = {c.x, c.y, c.w, c.h};
  }
  SetMinClientSize(200, 100);
  SetResizeFlags(0xFF);
  SetFrameButtons(0);
  SetTopmost(s.topmost);
  GuiWindow::Create(owner, r.x - kMarginX, r.y - kMarginY, r.w, r.h);
  SetReflection(s.reflect);
  SetAcceptDrops(true);
  hover_fade_ = 0;
  fade_.Restart();
  subscriptions_.push_back(Hear(this, &InfoView::OnLyricsLoaded));
  subscriptions_.push_back(Hear(this, &InfoView::OnPicturesChanged));
  subscriptions_.push_back(Hear(this, &InfoView::OnTagsDownloaded));
}

void InfoView::Destroy() {
  subscriptions_.clear();
  GuiWindow::Destroy();
}

void InfoView::SaveSettings() {
  InfoWindowSettings& s = TheWindowSettings().infoshow;
  if (native()) {
    s.rect = {screen_rect_.x + kMarginX, screen_rect_.y + kMarginY, client_rect_.w, client_rect_.h};
    s.show = IsVisible();
    s.topmost = topmost();
    s.reflect = reflection();
  }
  s.bright = brightness_;
  s.picsize = picture_scale_;
}

void InfoView::OnPicturesChanged(const PicturesChanged&) {
  fade_.Restart();
  OnLyricsLoaded({});
}

void InfoView::OnLyricsLoaded(const LyricsLoaded&) {
  loader_.Refresh();
  SetDirty();
  WakeGuiTick();
}

void InfoView::OnTagsDownloaded(const TagsDownloaded&) { OnLyricsLoaded({}); }

// --- the playing list ---------------------------------------------------------------------

Playlist* InfoView::PlayingList() const { return Now().list; }

std::optional<PlaylistEntry> InfoView::CurrentEntry() const { return Now().entry; }

bool InfoView::ListHasEntries() const {
  Playlist* list = PlayingList();
  return list && list->Count() > 0;
}

bool InfoView::ShownTrackListed() const {
  Playlist* list = PlayingList();
  return list && content_->track && list->FindTrack(*content_->track) >= 0;
}

int32_t InfoView::correction() const { return content_->lyrics->Correction(); }

// --- layout ------------------------------------------------------------------------------------

SurfaceRect InfoView::PictureBox() const {
  if (content_->pictures.empty()) return {client_rect_.x, client_rect_.y, 0, 0};
  const int side = InfoPictureSide(screen_rect_.w, screen_rect_.h, picture_scale_);
  // Room for the reflection (a third of the side) under the box where it fits.
  const int room = client_rect_.h - side - side / 3;
  const int top = client_rect_.y + std::max(std::min(room / 2, 12), (client_rect_.h - side) / 2 - side / 6);
  return {client_rect_.x + 10, std::max(client_rect_.y, top), side, side};
}

SurfaceRect InfoView::LyricArea() const {
  const SurfaceRect box = PictureBox();
  const int left = box.w > 0 ? box.x + box.w + 15 : client_rect_.x;
  return {left, client_rect_.y, client_rect_.x + client_rect_.w - left, client_rect_.h};
}

std::vector<InfoView::Area> InfoView::Areas() const {
  std::vector<Area> areas;
  const int w = screen_rect_.w, h = kStripBottom - kStripTop + 1;
  for (int n = 0; n < 4; ++n) areas.push_back({kAreaBright0 + n, "brightness." + std::to_string(n), {9 + 20 * n, kStripTop, 20, h}});
  if (ListHasEntries()) {
    const int c = (w - 72) / 2;
    areas.push_back({kAreaSearch, "search", {w - 91, kStripTop, 83, h}});
    areas.push_back({kAreaEarlier, "earlier", {c - 12, kStripTop, 12, h}});
    areas.push_back({kAreaTimeStrip, "time_strip", {c, kStripTop, 72, h}});
    areas.push_back({kAreaLater, "later", {c + 72, kStripTop, 12, h}});
  }
  if (const SurfaceRect box = PictureBox(); box.w > 0) areas.push_back({kAreaPicture, "picture", box});
  const SurfaceRect lyrics = LyricArea();
  areas.push_back({kAreaLyrics, "lyrics", {lyrics.x, 21, lyrics.w, client_rect_.y + client_rect_.h - 21}});
  return areas;
}

int InfoView::AreaAt(int x, int y) const {
  // The strip's rows belong to the strip alone, what lies under them included.
  const bool in_strip = y >= kStripTop && y <= kStripBottom;
  for (const Area& a : Areas()) {
    if ((a.id < kAreaLyrics) != in_strip) continue;  // the strip's areas come before the lyrics
    const SurfaceRect& r = a.rect;
    if (x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h) return a.id;
  }
  return kAreaNone;
}

void InfoView::DescribeParts(std::vector<WindowPart>& parts) const {
  GuiWindow::DescribeParts(parts);
  for (const Area& a : Areas()) {
    const int state = a.id == pressed_area_ && left_pressed_ ? 2 : a.id == hover_area_ ? 1 : 0;
    parts.push_back({a.name, {a.rect.x, a.rect.y, a.rect.w, a.rect.h}, state});
  }
}

// --- input -------------------------------------------------------------------------------------

bool InfoView::OnMouseMove(int x, int y) {
  bool repaint = GuiWindow::OnMouseMove(x, y);
  if (left_pressed_ && pressed_area_ == kAreaTimeStrip) {
    // Dragging up shows the lyrics earlier: 50 ms per pixel.
    if (y != strip_drag_y_) ChangeCorrection((strip_drag_y_ - y) * 50), strip_drag_y_ = y;
    return true;
  }
  if (dragging_) return true;
  const int area = AreaAt(x, y);
  if (area != hover_area_) {
    hover_area_ = area;
    if (const std::u16string tip = AreaTip(area); !tip.empty()) ShowHint(this, tip, 1000);
    else HideHint();
    repaint = true;
  }
  return repaint;
}

void InfoView::OnMouseLeave() {
  GuiWindow::OnMouseLeave();
  if (hover_area_ != kAreaNone) HideHint();
  hover_area_ = kAreaNone;
  dirty_ = true;
}

bool InfoView::OnLeftDown() {
  const int area = AreaAt(mouse_x_, mouse_y_);
  pressed_area_ = area;
  switch (area) {
    case kAreaBright0: case kAreaBright0 + 1: case kAreaBright0 + 2: case kAreaBright0 + 3:
      SetBrightness(area - kAreaBright0);
      return true;
    case kAreaEarlier:
    case kAreaLater:
      repeat_sign_ = area == kAreaEarlier ? 1 : -1;
      ChangeCorrection(repeat_sign_ * 50);
      repeat_.Press(GuiClock().NowMs());
      return true;
    case kAreaTimeStrip:
      strip_drag_y_ = mouse_y_;
      return true;
    case kAreaSearch:
      return true;
    case kAreaLyrics:
      if (content_->lyrics->StampCount() > 0) {
        LocateLyrics(GuiClock().NowMs());  // the tick may have slept since the line began
        dragging_ = true;
        drag_anchor_ = pixel_position_ + mouse_y_;
        drag_time_ = DragPreviewTime(*content_->lyrics, pixel_position_, pitch_);
        return true;
      }
      break;
    default:
      break;
  }
  pressed_area_ = kAreaNone;
  return GuiWindow::OnLeftDown();  // elsewhere the window moves
}

bool InfoView::OnLeftUp() {
  const int pressed = std::exchange(pressed_area_, kAreaNone);
  repeat_.Release();
  if (dragging_) {
    dragging_ = false;
    drag_time_ = DragPreviewTime(*content_->lyrics, drag_anchor_ - mouse_y_, pitch_);
    Playback().Seek(drag_time_);
    // Instead of waiting for the player on this thread, the target stands in
    // for its position for 100 ms.
    seek_hold_ms_ = drag_time_;
    seek_hold_until_ = GuiClock().NowMs() + 100;
    return true;
  }
  if (pressed == kAreaSearch && AreaAt(mouse_x_, mouse_y_) == kAreaSearch) OpenSearch();
  if (pressed != kAreaNone) return true;
  return GuiWindow::OnLeftUp();
}

bool InfoView::OnRightUp() {
  Menu correction, links, settings, functions, menu;
  BuildMenu(menu, correction, links, settings, functions);
  const ScreenPoint cursor = CursorPosition();
  const int command = ShowMenu(this, menu, cursor.x, cursor.y);
  if (command > 0) RunCommand(command);
  return true;
}

void InfoView::OnWheel(int delta) {
  const int area = AreaAt(mouse_x_, mouse_y_);
  const int notches = delta / 120;
  if (area == kAreaTimeStrip && pressed_area_ == kAreaNone && notches != 0) {
    ChangeCorrection(notches * 200);
  } else if (area == kAreaPicture && notches != 0) {
    picture_scale_ = std::clamp(picture_scale_ + 4 * notches, 64, 128);
    dirty_ = true;
  } else if (area == kAreaLyrics && !untimed_.empty() && notches != 0) {
    ScrollUntimed(-notches * 2 * pitch_);  // two rows a notch
  }
  WakeGuiTick();
}

void InfoView::OnDropFiles(std::vector<std::u16string> paths, int, int) {
  Playlist* list = PlayingList();
  if (!list) return;
  const InfoDropKind kind = DropOnInfoView(*list, paths).first;
  if (kind == InfoDropKind::kLyrics) ReloadLyrics();
  else if (kind == InfoDropKind::kPicture) ReloadPictures();
}

void InfoView::SetBrightness(int level) {
  brightness_ = std::clamp(level, 0, 3);
  dirty_ = true;
}

// --- the time correction ---------------------------------------------------------------------

void InfoView::ChangeCorrection(int32_t delta) {
  int32_t value = correction() + delta;
  if (Playlist* list = PlayingList(); list && content_->track) {
    const TrackItem& track = *content_->track;
    const bool found = list->WithEntriesMutable([&](std::vector<ListedEntry*>& entries) {
      for (ListedEntry* e : entries) {
        if (!SameTrack(*e, track)) continue;
        e->lyrics_offset += delta;
        value = e->lyrics_offset;
        return true;
      }
      return false;
    });
    if (found) list->SetModified(true);
  }
  content_->lyrics->SetCorrection(value);
  // The program's document may be busy loading: the worker passes it on.
  loader_.Post([value] { Lyrics::Instance().SetCorrection(value); });
  dirty_ = true;
}

// --- the tick ---------------------------------------------------------------------------------

void InfoView::Tick(bool visible) {
  if (visible && native_) StepTick();
  else loader_.Suspend();  // hidden: the holders serve the views that show
  GuiWindow::Tick(visible);
}

void InfoView::SettleLoads() {
  if (auto entry = CurrentEntry()) loader_.Request(&*entry);
  else loader_.Request(nullptr);
  loader_.WaitIdle();
  TakeContent();
}

void InfoView::TakeContent() {
  auto newer = loader_.TakeNewer(content_->serial);
  if (!newer) return;
  const bool pictures_changed = newer->pictures.size() != content_->pictures.size() ||
                                (newer->track.has_value() != content_->track.has_value()) ||
                                (newer->track && content_->track && !SameTrack(*newer->track, *content_->track));
  content_ = std::move(newer);
  untimed_.clear();
  untimed_scroll_ = 0;
  if (content_->lyrics->StampCount() == 0) {
    for (int i = 0, n = content_->lyrics->UntimedCount(); i < n; ++i) {
      std::u16string line = content_->lyrics->UntimedLine(i);
      if (line.empty() && (untimed_.empty() || untimed_.back().empty())) continue;
      untimed_.push_back(std::move(line));
    }
    while (!untimed_.empty() && untimed_.back().empty()) untimed_.pop_back();
  }
  // The listed entry holds the correction; the loader's copy may predate the
  // latest change.
  if (Playlist* list = PlayingList(); list && content_->track) {
    const int i = list->FindTrack(*content_->track);
    if (auto entry = i >= 0 ? list->CopyAt(i) : std::nullopt) content_->lyrics->SetCorrection(entry->lyrics_offset);
  }
  if (pictures_changed) fade_.Restart();
  rows_.clear();
  current_line_ = -1;
  dirty_ = true;
}

void InfoView::StepTick() {
  const int64_t now = GuiClock().NowMs();
  // 1. The control strip shows while the cursor is near the top edge.
  const ScreenPoint cursor = CursorPosition();
  const int rx = cursor.x - screen_rect_.x, ry = cursor.y - screen_rect_.y;
  const bool near_top = rx >= 0 && rx < screen_rect_.w && ry >= -18 && ry < 38;
  strip_wanted_ = near_top || left_pressed_ || right_pressed_;
  const int fade = StepHoverFade(hover_fade_, strip_wanted_);
  if (fade != hover_fade_) hover_fade_ = fade, dirty_ = true;
  // 2. Held correction buttons repeat.
  if (repeat_.held() && repeat_.Due(now)) ChangeCorrection(repeat_sign_ * 50);
  // 3. What the loader found for the current track.
  if (auto entry = CurrentEntry()) loader_.Request(&*entry);
  else loader_.Request(nullptr);
  TakeContent();
  LocateLyrics(now);
  // 5. The pictures fade into each other. A picture held still counts the
  // ticks slept through too, so the next one comes on time.
  const int64_t tick = GuiTickIndex();
  const int pictures = static_cast<int>(content_->pictures.size());
  if (pictures > 0) {
    for (int64_t i = last_tick_ < 0 ? 1 : tick - last_tick_; i > 1 && fade_.phase() == 1 && fade_.counter() > 1; --i)
      fade_.Step(pictures);
    if (fade_.Step(pictures)) dirty_ = true;
  }
  last_tick_ = tick;
}

// --- when the view next changes ---------------------------------------------------------------

namespace {

// The strip above the window is outside it: no pointer events come from
// there, so the cursor is looked at this often while it is elsewhere (a
// look is a round trip to the X server; the strip shows or fades a little late).
constexpr int64_t kCursorLookUs = 400'000;

}  // namespace

int64_t InfoView::NextChangeUs() const {
  if (!IsVisible()) return kNoChangeUs;
  const bool fading = hover_fade_ != (strip_wanted_ ? 255 : 0);
  const bool picture_moving = !content_->pictures.empty() && fade_.phase() != 1;
  if (dirty_ || !AnimationsSettled() || fading || dragging_ || repeat_.held() || glide_.moving() || picture_moving)
    return GuiTickAfter(1);
  // Inside the window the pointer's own events wake the tick.
  int64_t next = cursor_inside() ? kNoChangeUs : GuiTickStartUs() + kCursorLookUs;
  if (content_->pictures.size() >= 2) next = std::min(next, GuiTickAfter(fade_.counter()));
  if (seek_hold_ms_ >= 0) next = std::min(next, seek_hold_until_ * 1000);
  return std::min({next, NextLyricChangeUs(), WidgetsNextChangeUs()});
}

int64_t InfoView::NextLyricChangeUs() const {
  if (!lyrics_moving_) return kNoChangeUs;
  const Lyrics& lyrics = *content_->lyrics;
  const int64_t p = located_at_;
  int64_t at = kNoChangeUs;  // in adjusted lyric time
  if (current_line_ >= 0) {
    at = lyrics.NextStampTime(current_line_);  // the next line (or the end of the last)
  } else if (const int64_t first = lyrics.StampTimeAfter(p); first >= 0) {
    at = first;  // the first line (none after the end of the last)
  }
  if (at == kNoChangeUs) return kNoChangeUs;
  return GuiTickStartUs() + std::max<int64_t>(0, at - p) * 1000;
}

void InfoView::LocateLyrics(int64_t now_ms) {
  Lyrics& lyrics = *content_->lyrics;
  lyrics_moving_ = false;
  if (dragging_) {
    const int32_t t = DragPreviewTime(lyrics, drag_anchor_ - mouse_y_, pitch_);
    if (t != drag_time_) drag_time_ = t, dirty_ = true;
    return;
  }
  if (!TheWindows().playback) return;
  const NowPlaying& now = Now();
  if (const int32_t length = now.length_ms; length > 0) lyrics.SetLength(length);
  int32_t position = now.position_ms;
  if (seek_hold_ms_ >= 0) {
    if (now_ms < seek_hold_until_) position = seek_hold_ms_;
    else seek_hold_ms_ = -1;
  }
  lyrics_moving_ = now.open && now.playing() && seek_hold_ms_ < 0 && lyrics.StampCount() > 0;
  // The line changes on the tick nearest to its stamp rather than on the one
  // after it: half a tick of lead halves the worst lag behind what is heard.
  const int32_t shown = position + kGuiTickMs / 2;
  const int line = lyrics.Locate(shown);
  if (line != current_line_) {
    current_line_ = line;
    if (line >= 0) glide_.Start(pitch_);
    dirty_ = true;
  } else if (glide_.moving()) {
    glide_.Decay();
    dirty_ = true;
  }
  located_at_ = int64_t{shown} + lyrics.Correction() + lyrics.Offset();
  if (line >= 0) {
    const int64_t p = located_at_;
    const int64_t start = lyrics.StampTime(line), end = lyrics.NextStampTime(line);
    const int fraction = end > start ? static_cast<int>((p - start) * pitch_ / (end - start)) : 0;
    pixel_position_ = line * pitch_ + std::clamp(fraction, 0, pitch_);
  } else {
    pixel_position_ = 0;
  }
  last_position_ = position;
}

// --- menu and commands ------------------------------------------------------------------------

namespace {

void SetCheck(Menu::Item& item, bool on) {
  if (!on) return;
  item.icon_sheet = &MenuIconImage();
  item.icon_cell = SurfaceRect{0, 0, 14, 14};
}

}  // namespace

void InfoView::BuildMenu(Menu& menu, Menu& correction, Menu& links, Menu& settings, Menu& functions) const {
  const TrackItem* track = content_->track ? &*content_->track : nullptr;
  correction.AddItem(u"歌词提前半秒", kInfoEarlier);
  correction.AddItem(u"歌词推迟半秒", kInfoLater);
  correction.AddItem(u"");
  correction.AddItem(u"复位", kInfoResetCorrection, this->correction() != 0);
  correction.Layout();

  links.AddItem(u"关联歌词文件", kInfoLinkLyrics);
  links.AddItem(u"关联专辑图片", kInfoLinkAlbumPicture);
  links.AddItem(u"关联歌手图片", kInfoLinkArtistPicture);
  links.AddItem(u"");
  links.AddItem(u"取消歌词关联", kInfoUnlinkLyrics, track && !track->lyrics.empty());
  links.AddItem(u"取消专辑图片关联", kInfoUnlinkAlbumPicture, track && !track->picture.empty());
  links.AddItem(u"取消歌手图片关联", kInfoUnlinkArtistPicture, track && !track->artist_picture.empty());
  links.Layout();

  const Options& o = TheOptions();
  SetCheck(settings.AddItem(u"启用自动下载", kInfoAutoDownload), o.auto_download_info);
  settings.AddItem(u"");
  SetCheck(settings.AddItem(u"下载歌词", kInfoDownloadLyrics), o.download_lyrics);
  SetCheck(settings.AddItem(u"下载专辑图片", kInfoDownloadAlbumPicture), o.download_album_picture);
  SetCheck(settings.AddItem(u"下载歌手图片", kInfoDownloadArtistPicture), o.download_artist_picture);
  SetCheck(settings.AddItem(u"下载后修改歌曲信息", kInfoModifyAfterDownload), o.modify_info_after_download);
  settings.AddItem(u"");
  SetCheck(settings.AddItem(u"显示专辑图片", kInfoShowAlbumPicture), o.display_album_picture);
  SetCheck(settings.AddItem(u"显示歌手图片", kInfoShowArtistPicture), o.display_artist_picture);
  SetCheck(settings.AddItem(u"显示本地默认图片", kInfoShowLocalPicture), o.display_local_picture);
  SetCheck(settings.AddItem(u"显示文件内嵌图片", kInfoShowEmbedPicture), o.display_embed_picture);
  settings.Layout();

  functions.AddItem(u"下载歌词信息", kInfoSearchLyrics);
  functions.Layout();

  menu.AddItem(u"时间修正").submenu = &correction;
  menu.AddItem(u"文件关联").submenu = &links;
  menu.AddItem(u"设置").submenu = &settings;
  menu.AddItem(u"功能").submenu = &functions;
  menu.Layout();
}

void InfoView::RunCommand(int command) {
  if (command >= kInfoAutoDownload && command <= kInfoShowEmbedPicture) return ToggleOption(command);
  // The others act on the shown track, and only while it is still listed.
  if (!ShownTrackListed()) return;
  switch (command) {
    case kInfoEarlier: ChangeCorrection(500); break;
    case kInfoLater: ChangeCorrection(-500); break;
    case kInfoResetCorrection: ChangeCorrection(-correction()); break;
    case kInfoLinkLyrics: case kInfoLinkAlbumPicture: case kInfoLinkArtistPicture: LinkFile(command); break;
    case kInfoUnlinkLyrics: case kInfoUnlinkAlbumPicture: case kInfoUnlinkArtistPicture: UnlinkFile(command); break;
    case kInfoSearchLyrics: OpenSearch(); break;
    default: break;
  }
}

void InfoView::LinkFile(int command) {
  // The track and list as they are now: the dialog may stay open while the
  // song changes, and the file is for the song the menu was opened on.
  Playlist* list = PlayingList();
  if (!list || !content_->track) return;
  const TrackItem track = *content_->track;
  PlaylistManager* manager = TheWindows().manager;
  const int list_id = manager && list == &manager->PlayingList() ? manager->PlayingId() : 0;
  auto choose = [this](const std::u16string& title, const std::u16string& filter) {
    return choose_file ? choose_file(title, filter) : ChooseFile(title, u"", filter);
  };
  std::optional<std::u16string> file;
  if (command == kInfoLinkLyrics) {
    file = choose(u"关联歌词文件", u"歌词文件 (*.Lrc *.lrc *.LRC)");
  } else {
    file = choose(command == kInfoLinkAlbumPicture ? u"关联专辑图片" : u"关联歌手图片",
                  u"图片文件 (*.bmp *.gif *.jpg *.jpeg *.BMP *.GIF *.JPG *.JPEG)");
  }
  if (!file) return;
  // That list by its id, wherever it is now (another may play by now).
  PlaylistManager::Hold hold;
  if (list_id != 0) {
    hold = manager->HoldList(list_id);
    list = hold ? &*hold : nullptr;
  }
  if (!list) return;
  if (command == kInfoLinkLyrics) list->SetLyrics(track, *file);
  else if (command == kInfoLinkAlbumPicture) list->SetPicture(track, *file);
  else list->SetArtistPicture(track, *file);
  // Shown again only when it is still the song shown.
  if (!content_->track || !SameTrack(*content_->track, track)) return;
  if (command == kInfoLinkLyrics) ReloadLyrics();
  else ReloadPictures();
}

void InfoView::UnlinkFile(int command) {
  Playlist* list = PlayingList();
  if (!list || !content_->track) return;
  const TrackItem& track = *content_->track;
  if (command == kInfoUnlinkLyrics) list->SetLyrics(track, u""), ReloadLyrics();
  else if (command == kInfoUnlinkAlbumPicture) list->SetPicture(track, u""), ReloadPictures();
  else list->SetArtistPicture(track, u""), ReloadPictures();
}

void InfoView::ToggleOption(int command) {
  Options& o = TheOptions();
  bool* flags[] = {&o.auto_download_info, &o.download_lyrics, &o.download_album_picture,
                   &o.download_artist_picture, &o.modify_info_after_download, &o.display_album_picture,
                   &o.display_artist_picture, &o.display_local_picture, &o.display_embed_picture};
  bool& flag = *flags[command - kInfoAutoDownload];
  flag = !flag;
  ApplyOnlineSettings(o);
  SetPictureOptions({o.display_album_picture, o.display_artist_picture, o.display_local_picture,
                     o.display_embed_picture});
  if (command >= kInfoShowAlbumPicture) ReloadPictures();
}

void InfoView::ReloadLyrics() {
  loader_.Post([] { LyricsHolder::Instance().ResetTrackCopy(); });
  // The loader's copy of the track is stale as well (its links changed).
  if (auto entry = CurrentEntry()) loader_.Request(&*entry, true);
}

void InfoView::ReloadPictures() {
  loader_.Post([] { PictureHolder::Instance().ResetTrackCopy(); });
  if (auto entry = CurrentEntry()) loader_.Request(&*entry, true);
  fade_.Restart();
}

void InfoView::OpenSearch() {
  if (!content_->track) return;
  if (!search_dialog_) search_dialog_ = std::make_unique<LyricSearchDialog>();
  search_dialog_->OpenFor(this, *content_->track);
}

}  // namespace lyravox
