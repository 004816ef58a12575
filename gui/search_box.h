#pragma once
// The find field of the playlist: an edit box with buttons for the previous
// and next match and for ending the search; the number of matches shows in
// the box, and stepping through them needs at least two.
#include <functional>
#include <memory>

#include "gui/edit_box.h"
#include "gui/icon_button.h"

namespace lyravox {

class SearchBox : public EditBox {
 public:
  // w: the whole width, buttons included.
  SearchBox(GuiObject* owner, int x, int y, int w, int h);
  void SetMatchCount(int count);

  std::function<void()> on_find_previous, on_find_next, on_close_search;
  IconButton& previous_button() { return *previous_; }
  IconButton& next_button() { return *next_; }
  IconButton& close_button() { return *close_; }

 private:
  std::unique_ptr<IconButton> previous_, next_, close_;
};

}  // namespace lyravox
