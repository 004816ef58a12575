#pragma once
// The info view: the current track's lyrics scrolling in time with what is
// heard, beside its album or artist picture. The frame's top strip carries the
// background brightness buttons, the lyric time correction and the lyric
// search; the lyrics can be dragged to preview and seek a position; lyric and
// picture files can be dropped on it or linked from its menu.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "gfx/font.h"
#include "gfx/surface.h"
#include "gui/gui_window.h"
#include "platform/messages.h"
#include "views/program_events.h"
#include "views/info/info_loader.h"
#include "views/info/info_motion.h"

namespace lyravox {

class LyricSearchDialog;
class Menu;
class Playlist;

// The view's hit areas (window coordinates); kAreaNone elsewhere.
enum InfoArea : int {
  kAreaNone = -1,
  kAreaBright0 = 0,  // .. 3: background at 100 %, 75 %, 50 %, 25 %
  kAreaSearch = 10,
  kAreaTimeStrip = 11,
  kAreaEarlier = 12,
  kAreaLater = 13,
  kAreaLyrics = 14,
  kAreaPicture = 15,
};

// The context menu's commands.
enum InfoCommand : int {
  kInfoEarlier = 11, kInfoLater = 12, kInfoResetCorrection = 13,
  kInfoLinkLyrics = 21, kInfoLinkAlbumPicture = 22, kInfoLinkArtistPicture = 23,
  kInfoUnlinkLyrics = 24, kInfoUnlinkAlbumPicture = 25, kInfoUnlinkArtistPicture = 26,
  kInfoAutoDownload = 31, kInfoDownloadLyrics = 32, kInfoDownloadAlbumPicture = 33,
  kInfoDownloadArtistPicture = 34, kInfoModifyAfterDownload = 35, kInfoShowAlbumPicture = 36,
  kInfoShowArtistPicture = 37, kInfoShowLocalPicture = 38, kInfoShowEmbedPicture = 39,
  kInfoSearchLyrics = 41,
};

inline constexpr char16_t kInfoEmptyText[] = u"拖拽添加歌词 (LRC) 或专辑封面 (JPG)";

// The picture box's side: half the smaller window side within 128..256, at
// most the height less 48, scaled by picsize / 128.
int InfoPictureSide(int w, int h, int picsize);

// The colours of the lyrics at a brightness (0..3) for a theme.
struct InfoColours {
  uint32_t background, line, current, bar;
};
InfoColours InfoColoursFor(uint32_t body, uint32_t focus, uint32_t hint, int brightness);

class InfoView : public GuiWindow {
 public:
  InfoView();
  ~InfoView() override;

  // Creates the window at its stored rectangle (or beside the main window)
  // and starts following the player.
  void Create(GuiObject* owner);
  // Writes rectangle, brightness and picture scale back to the settings.
  void SaveSettings();
  void Destroy() override;
  // What it follows from Create until Destroy: the lyrics, pictures and tags
  // of the track are looked up again (a new picture fades in).
  void OnLyricsLoaded(const LyricsLoaded&);
  void OnPicturesChanged(const PicturesChanged&);
  void OnTagsDownloaded(const TagsDownloaded&);

  // --- parts for the menu, tests and tools ---------------------------------------------
  int AreaAt(int x, int y) const;
  // Every hit area with its name and rectangle (window coordinates), the
  // control strip's first: where the pointer finds them and what tests read.
  struct Area {
    int id;
    std::string name;
    SurfaceRect rect;
  };
  std::vector<Area> Areas() const;
  // The hit areas by name ("brightness.0".."3", "search", "earlier", "time_strip",
  // "later", "picture", "lyrics") besides the frame's parts.
  void DescribeParts(std::vector<WindowPart>& parts) const override;
  void BuildMenu(Menu& menu, Menu& correction, Menu& links, Menu& settings, Menu& functions) const;
  void RunCommand(int command);
  // Adds delta ms to the shown track's correction (its lyrics_offset).
  void ChangeCorrection(int32_t delta);
  // Waits for the loader and takes what it found (tests and benchmarks).
  void SettleLoads();
  // The file dialog of the link commands (title, filter); empty: the platform's.
  std::function<std::optional<std::u16string>(const std::u16string& title, const std::u16string& filter)>
      choose_file;

  int brightness() const { return brightness_; }
  int picture_scale() const { return picture_scale_; }
  int hover_area() const { return hover_area_; }
  int pressed_area() const { return pressed_area_; }
  int hover_fade() const { return hover_fade_; }
  const PictureFade& picture_fade() const { return fade_; }
  bool dragging_lyrics() const { return dragging_; }
  int32_t drag_time() const { return drag_time_; }
  int current_line() const { return current_line_; }
  int line_pitch() const { return pitch_; }
  int glide_offset() const { return glide_.offset(); }
  int32_t correction() const;
  const InfoContent& content() const { return *content_; }
  // The lyric search dialog once it was opened (41 and the strip's button).
  LyricSearchDialog* search_dialog() const { return search_dialog_.get(); }
  // Where things are drawn (window coordinates).
  SurfaceRect PictureBox() const;
  SurfaceRect LyricArea() const;
  // The width lyric rows are wrapped to: the area less a margin on the left
  // and a wider one on the right, so no line runs up to the frame.
  static constexpr int kLyricLeft = 4, kLyricRight = 12;
  // The control strip's rows on the frame's top glass.
  static constexpr int kStripTop = 2, kStripBottom = 16;
  static int LyricTextWidth(const SurfaceRect& area) { return area.w - kLyricLeft - kLyricRight; }
  // The rows a lyric line takes in the lyric area: start index of each.
  const std::vector<size_t>& RowsOf(int line, const std::u16string& text, int width);
  // Lyrics without times: the lines shown as they are (blank runs made one,
  // none at either end), and how far they are scrolled up (the wheel).
  const std::vector<std::u16string>& untimed_lines() const { return untimed_; }
  int untimed_scroll() const { return untimed_scroll_; }

  // --- handlers ----------------------------------------------------------------------------
  bool OnMouseMove(int x, int y) override;
  bool OnLeftDown() override;
  bool OnLeftUp() override;
  bool OnRightUp() override;
  void OnWheel(int delta) override;
  void OnMouseLeave() override;
  void OnDropFiles(std::vector<std::u16string> paths, int x, int y) override;
  void Tick(bool visible) override;
  int64_t NextChangeUs() const override;
  void PaintContent(Surface& canvas) override;
  void PaintOverlay(Surface& canvas) override;

 private:
  Playlist* PlayingList() const;
  std::optional<PlaylistEntry> CurrentEntry() const;
  bool ShownTrackListed() const;
  bool ListHasEntries() const;
  void StepTick();
  void TakeContent();
  void LocateLyrics(int64_t now_ms);
  // When the playing lyrics next move on to another line.
  int64_t NextLyricChangeUs() const;
  void SetBrightness(int level);
  void LinkFile(int command);
  void UnlinkFile(int command);
  void ToggleOption(int command);
  void ReloadLyrics();
  void ReloadPictures();
  void OpenSearch();
  int CharWidth(char16_t c);
  // Drawing (info_view_paint.cpp).
  void PaintStrip(Surface& canvas);
  void StripText(Surface& canvas, std::u16string_view text, int x, int alpha);
  void PaintPicture(Surface& canvas, const InfoColours& colours);
  void PaintLyrics(Surface& canvas, const InfoColours& colours);
  // Draws stamp i's text with its top at `top` of the layer; returns its rows.
  int PaintLine(Surface& layer, int stamp, int top, int width, const InfoColours& colours, bool current);
  int RowCount(int stamp, int width);
  void PaintEmpty(Surface& canvas, const InfoColours& colours);
  void PaintUntimed(Surface& canvas, const InfoColours& colours);
  // The height of all untimed lines, wrapped to the lyric area.
  int UntimedHeight(int width);
  void ScrollUntimed(int pixels);

  InfoLoader loader_;
  std::vector<Subscription> subscriptions_;
  std::unique_ptr<LyricSearchDialog> search_dialog_;
  std::shared_ptr<const InfoContent> content_;
  Font lyric_font_, strip_font_;
  int pitch_ = 20;
  int brightness_ = 1;
  int picture_scale_ = 100;
  int pressed_area_ = kAreaNone;
  int hover_area_ = kAreaNone;
  int hover_fade_ = 0;
  bool strip_wanted_ = false;  // the cursor near the top edge or a button held, at the last tick
  int64_t last_tick_ = -1;     // the tick index of the last step (ticks slept through are caught up)
  CorrectionRepeat repeat_;
  int repeat_sign_ = 0;
  int strip_drag_y_ = 0;
  // Lyric drag: anchor = the pixel position at the press plus the cursor's y.
  bool dragging_ = false;
  int drag_anchor_ = 0;
  int32_t drag_time_ = 0;
  // After a seek the player needs a moment; meanwhile the target is shown.
  int32_t seek_hold_ms_ = -1;
  int64_t seek_hold_until_ = 0;
  int current_line_ = -1;
  int32_t last_position_ = -1;
  int pixel_position_ = 0;  // current line * pitch + the share of its way
  int64_t located_at_ = 0;  // the adjusted lyric time (corrected and offset) the last step looked at
  bool lyrics_moving_ = false;  // playing, with stamps, not held by a seek or a drag
  LyricGlide glide_;
  PictureFade fade_;
  // Wrapped rows of the lines drawn lately, for the lyric area's width.
  int rows_width_ = -1;
  uint64_t rows_serial_ = 0;
  std::unordered_map<int, std::vector<size_t>> rows_;
  std::unordered_map<char16_t, int> char_widths_;
  Surface layer_;  // the lyrics before their top and bottom fades
  std::vector<std::u16string> untimed_;
  int untimed_scroll_ = 0;
  // The shown picture at its drawn size, and its reflection.
  Surface scaled_, reflection_;
  int scaled_index_ = -1;
  uint64_t scaled_serial_ = 0;
};

}  // namespace lyravox
