/*
 * Places and paints the playlist window's bottom strip and runs its passing message. The
 * constructor creates the search box, the list buttons and four view buttons on the owner; Layout
 * positions them from the client size, and PaintBar draws from those positions. ShowMessage sets a
 * text and deadline, StepMessage moves message_level_ toward 255 or 0 each tick, MessageChangeUs
 * tells the caller when to tick next, and PaintStatus cross-fades status and message by that
 * level.
 */
#include "views/playlist/playlist_bar.h"

#include <algorithm>
#include <vector>

#include "config/options.h"
#include "gfx/coloured_text.h"
#include "gfx/font.h"
#include "gfx/skin_images.h"
#include "gfx/surface.h"
#include "gui/gui_tick.h"
#include "gui/shading.h"
#include "playlist/playlist_manager.h"

namespace lyravox {

namespace {

constexpr char16_t kSearchHint[] = u"快速查找 (可用拼音首字母代替汉字)";
// ICONBUTTON row 1 cells (eleven to a row) of the view bar.
constexpr int kIconPlay = 11, kIconList = 12, kIconStar = 14, kIconFolder = 17;

uint32_t WithAlpha(uint32_t rgb, int alpha) {
  return static_cast<uint32_t>(std::clamp(alpha, 0, 255)) << 24 | (rgb & 0xFFFFFFu);
}

}  // namespace

PlaylistBar::PlaylistBar(GuiObject* owner)
    : search_(owner, 38, 0, 200, 18),
      previous_list_(owner, 4, 0, &WindowButtonImage(), SurfaceRect{8 * 13, 13, 13, 13}, u"前一列表"),
      next_list_(owner, 20, 0, &WindowButtonImage(), SurfaceRect{7 * 13, 13, 13, 13}, u"后一列表") {
  search_.name = "search";
  previous_list_.name = "previous_list", next_list_.name = "next_list";
  static const char16_t* const kViewTips[] = {u"正在播放", u"列表管理", u"目录列表", u"智能列表"};
  static const int kViewIcons[] = {kIconPlay, kIconList, kIconFolder, kIconStar};
  for (int i = 0; i < 4; ++i) {
    // An icon index picks its 15-pixel cell, eleven to a row: kIconFolder 17 gives column 6, row
    // 1, so x 90 and y 15.
    const SurfaceRect cell{kViewIcons[i] % 11 * 15, kViewIcons[i] / 11 * 15, 15, 15};
    auto& button = view_buttons_[static_cast<size_t>(i)];
    button = std::make_unique<IconButton>(owner, 0, 0, &IconButtonImage(), cell, kViewTips[i]);
    button->name = "view." + std::to_string(i);
  }
}

void PlaylistBar::Layout(int w, int h) {
  const int bar_y = h - kBarHeight;
  previous_list_.x = 4, previous_list_.y = bar_y + 5;
  next_list_.x = 19, next_list_.y = bar_y + 5;
  // Four view buttons 17 pixels apart end 2 pixels from the right edge: w 400 puts them at 330,
  // 347, 364 and 381.
  const int views_x = w - 4 * 17 - 2;
  for (int i = 0; i < 4; ++i) {
    view_buttons_[static_cast<size_t>(i)]->x = views_x + i * 17;
    view_buttons_[static_cast<size_t>(i)]->y = bar_y + 4;
  }
  // The search box: its edit part, then its three buttons 15 pixels apart.
  const int search_x = 38, search_w = std::max(90, views_x - 8 - search_x);
  search_.x = search_x, search_.y = bar_y + 3;
  search_.width = search_w - 50, search_.height = 18;
  const int by = search_.y + (18 - 13) / 2, bx = search_x + search_w - 46;
  search_.previous_button().x = bx, search_.previous_button().y = by;
  search_.next_button().x = bx + 15, search_.next_button().y = by;
  search_.close_button().x = bx + 30, search_.close_button().y = by;
}

void PlaylistBar::RefreshTips(PlaylistManager& m) {
  const std::vector<PlaylistDescriptor> lists = m.Descriptors();
  const int playing = m.PlayingIndex();
  auto tip = [&](const char16_t* base, int step) {
    std::u16string text = base;
    // An index from AdjacentList outside the descriptors leaves the bare tip.
    const int to = m.AdjacentList(playing, step);
    if (to >= 0 && to < static_cast<int>(lists.size())) text += u": " + lists[static_cast<size_t>(to)].title;
    return text;
  };
  previous_list_.tool_tip = tip(u"前一列表", -1);
  next_list_.tool_tip = tip(u"后一列表", 1);
  previous_list_.enabled = next_list_.enabled = lists.size() >= 2;
}

void PlaylistBar::ShowMessage(std::u16string text, int64_t until_ms) {
  message_ = std::move(text);
  message_until_ms_ = until_ms;
}

bool PlaylistBar::StepMessage(int64_t now_ms) {
  // The message fades in over the status line and the status fades back after it.
  const bool on = !message_.empty() && now_ms < message_until_ms_;
  const int target = on ? 255 : 0;
  if (message_level_ == target) {
    if (!on && !message_.empty()) message_.clear();
    return false;
  }
  // Steps of 51 take five ticks from 0 to 255. A new message during a fade-out climbs back from
  // the current level.
  message_level_ = on ? std::min(255, message_level_ + 51) : std::max(0, message_level_ - 51);
  if (message_level_ == 0 && !on) message_.clear();  // faded out: gone
  return true;
}

int64_t PlaylistBar::MessageChangeUs(int64_t now_ms) const {
  const bool on = !message_.empty() && now_ms < message_until_ms_;
  if (message_level_ != (on ? 255 : 0)) return GuiTickAfter(1);  // fading
  // The deadline in milliseconds becomes microseconds: an end at 5000 ms gives 5000000.
  return on ? message_until_ms_ * 1000 : kNoChangeUs;
}

void PlaylistBar::PaintStatus(Surface& canvas, const ScreenRect& c, std::u16string_view status) const {
  const int top = c.y + c.h - kBarHeight - kStatusHeight;
  const uint32_t body = TheOptions().color_body & 0xFFFFFFu;
  canvas.SelectRegion(c.x, top, c.w, kStatusHeight);
  const uint32_t grey = AddRgb(body, 0x80);
  // The message and the status cross-fade.
  if (message_level_ < 255) {
    DrawColouredText(canvas, UiFont(), status, c.x + 6, top, c.w - 12, kStatusHeight, WithAlpha(grey, 255 - message_level_));
  }
  if (message_level_ > 0 && !message_.empty()) {
    DrawColouredText(canvas, UiFont(), message_, c.x + 6, top, c.w - 12, kStatusHeight,
                     WithAlpha(TheOptions().color_click, message_level_));
  }
  canvas.SelectRegion(c.x, c.y, c.w, c.h);
}

void PlaylistBar::PaintBar(Surface& canvas, const ScreenRect& c, int view, bool search_focused) const {
  const int top = c.y + c.h - kBarHeight;
  const uint32_t body = TheOptions().color_body & 0xFFFFFFu;
  canvas.GradientFill(c.x, top, c.w, kBarHeight, 0xFF000000u | AddRgb(body, 0x0C), 0xFF000000u | body, true);
  canvas.SetPen(0x30FFFFFFu);
  canvas.HLine(c.x, c.x + c.w - 1, top);
  // The view bar's chosen view sits on a lighter ground.
  const IconButton& chosen = *view_buttons_[static_cast<size_t>(view)];
  canvas.SetPen(0x30FFFFFFu);
  canvas.FillRect(c.x + chosen.x - 1, c.y + chosen.y - 1, chosen.width + 2, chosen.height + 2);
  if (search_.text().empty() && !search_focused) {
    // The hint is clipped to the edit part, not the buttons.
    canvas.SelectRegion(c.x + search_.x, c.y + search_.y, search_.width, search_.height);
    DrawColouredText(canvas, UiFont(), kSearchHint, c.x + search_.x + 3, c.y + search_.y, search_.width - 6,
                     search_.height, WithAlpha(AddRgb(body, 0x60), 0xFF));
    canvas.SelectRegion(c.x, c.y, c.w, c.h);
  }
}

}  // namespace lyravox
