#include "gui/search_box.h"

#include <string>

#include "gfx/skin_images.h"
#include "gui/gui_object.h"

namespace lyravox {

SearchBox::SearchBox(GuiObject* owner, int x, int y, int w, int h) : EditBox(owner, x, y, w - 50, h, 255) {
  // The find buttons and Escape serve a search box: Tab passes it by.
  focus_policy = FocusPolicy::kNone;
  placeholder_over_text = true;  // the match count stands beside the query
  const int by = y + (h - 13) / 2, bx = x + w - 46;
  previous_ = std::make_unique<IconButton>(owner, bx, by, &WindowButtonImage(), SurfaceRect{3 * 13, 13, 13, 13}, u"查找上一个");
  next_ = std::make_unique<IconButton>(owner, bx + 15, by, &WindowButtonImage(), SurfaceRect{4 * 13, 13, 13, 13}, u"查找下一个");
  close_ = std::make_unique<IconButton>(owner, bx + 30, by, &WindowButtonImage(), SurfaceRect{2 * 13, 0, 13, 13}, u"结束查找");
  previous_->on_click = [this] {
    if (on_find_previous) on_find_previous();
  };
  next_->on_click = [this] {
    if (on_find_next) on_find_next();
  };
  close_->on_click = [this] {
    if (on_close_search) on_close_search();
  };
  SetMatchCount(0);
}

void SearchBox::SetMatchCount(int count) {
  std::u16string shown;
  if (count > 0) {
    for (char c : std::to_string(count)) shown.push_back(static_cast<char16_t>(c));
  }
  SetPlaceholder(std::move(shown));
  // One match has nowhere to step to.
  previous_->enabled = next_->enabled = count >= 2;
  if (owner()) owner()->SetDirty();
}

}  // namespace lyravox
