#pragma once
// The now-playing view: a panel that shows the current entry of the playing
// list (title, artist and album, its length and its rating, which the wheel
// over the stars changes), and below it one row per entry of the playing
// list: its icon (search match, unplayable, playing, archive), its display
// text and its length.
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/screen_rect.h"
#include "views/playlist/playlist_rows.h"

namespace lyravox {

class GuiObject;
class Playlist;
class SearchMarks;
class Surface;
enum class UnplayableReason : uint8_t;

// The tool-tip of an entry the player could not play: why, as far as known.
std::u16string UnplayableHint(UnplayableReason reason);

class NowPlayingPane {
 public:
  static constexpr int kPanelHeight = 76;

  // list: the playing list; marks: the quick search's.
  NowPlayingPane(GuiObject* owner, std::function<Playlist&()> list, const SearchMarks& marks);
  ~NowPlayingPane();

  // The rows start reading the list (once the window is made).
  void Attach();
  PlaylistRows& rows() { return rows_; }
  const PlaylistRows& rows() const { return rows_; }
  // The panel over the top of w x list_h pixels, the rows below it.
  void SetBounds(int w, int list_h);
  void SetShown(bool shown) { rows_.SetShown(shown); }

  // Whether a client position is over the panel's rating area.
  bool InRatingArea(int cx, int cy) const;
  // The pointer is (over) or is not over the area of a list with entries:
  // the hint "歌曲评分" comes with it, the stars light. True when that changed.
  bool HoverRating(bool over);
  // One star per notch (delta / 120) on the current entry, kept within 0 to 5;
  // the list is marked modified. False when no entry is current.
  bool WheelRating(int delta);

  void PaintPanel(Surface& canvas, const ScreenRect& client) const;

 private:
  class Source;
  std::function<Playlist&()> list_;
  std::unique_ptr<Source> source_;
  PlaylistRows rows_;
  int width_ = 0;
  bool over_rating_ = false;
};

}  // namespace lyravox
