#pragma once
// The playlist window's bottom strip: the status line (entries and total time
// of the shown list, or a passing message that fades in over it and away),
// and below it the bar: previous/next list, the quick-search field with its
// match counter and buttons, and the view bar of four buttons.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "gui/icon_button.h"
#include "gui/search_box.h"
#include "platform/ui/screen_rect.h"

namespace lyravox {

class GuiObject;
class PlaylistManager;
class Surface;

class PlaylistBar {
 public:
  static constexpr int kBarHeight = 24, kStatusHeight = 18;

  explicit PlaylistBar(GuiObject* owner);

  // Places the controls in a client area of w x h.
  void Layout(int w, int h);
  // The previous/next tips name the lists they would switch to; with one
  // list they are disabled.
  void RefreshTips(PlaylistManager& manager);

  // A passing message over the status line until until_ms.
  void ShowMessage(std::u16string text, int64_t until_ms);
  // One tick of the fade at now_ms; true when the picture changed.
  bool StepMessage(int64_t now_ms);
  // When the message next changes the picture, on the clock in us: the next
  // tick while it fades, its end while it shows, kNoChangeUs when gone.
  int64_t MessageChangeUs(int64_t now_ms) const;
  const std::u16string& message() const { return message_; }
  int message_level() const { return message_level_; }

  // The status line with the status text, the client area at c.
  void PaintStatus(Surface& canvas, const ScreenRect& c, std::u16string_view status) const;
  // The bar's ground, the chosen view's lighter ground and the search hint
  // while the field is empty and not focused.
  void PaintBar(Surface& canvas, const ScreenRect& c, int view, bool search_focused) const;

  SearchBox& search() { return search_; }
  IconButton& previous_list() { return previous_list_; }
  IconButton& next_list() { return next_list_; }
  IconButton& view_button(int i) { return *view_buttons_[static_cast<size_t>(i)]; }

 private:
  SearchBox search_;
  IconButton previous_list_, next_list_;
  std::array<std::unique_ptr<IconButton>, 4> view_buttons_;
  std::u16string message_;
  int64_t message_until_ms_ = 0;
  int message_level_ = 0;
};

}  // namespace lyravox
