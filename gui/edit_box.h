#pragma once
// A single-line text box: typing, composed (input-method) text, selection by
// keys and mouse, the clipboard, one level of undo that a second undo takes
// back, horizontal scrolling and a blinking caret. Text never grows past the
// capacity given at creation.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "gui/widget.h"

namespace lyravox {

class EditBox : public Widget {
 public:
  EditBox(GuiObject* owner, int x, int y, int w, int h, int capacity, bool read_only = false,
          std::u16string placeholder = {});

  // Replaces the text from outside (cut at the capacity): caret at the end, no
  // selection, no notification.
  void SetText(std::u16string_view text);
  void SetPlaceholder(std::u16string placeholder);
  void SelectAll();
  const std::u16string& text() const { return now_.text; }
  const std::u16string& placeholder() const { return placeholder_; }
  // The placeholder is a hint for an empty box; placeholder_over_text keeps it
  // beside a text (the search box's match count).
  bool placeholder_shown() const { return !placeholder_.empty() && (now_.text.empty() || placeholder_over_text); }
  bool placeholder_over_text = false;
  int capacity() const { return capacity_; }
  int caret() const { return now_.caret; }
  int selection_start() const { return now_.sel_start; }
  int selection_end() const { return now_.sel_end; }
  int scroll_offset() const { return offset_; }
  bool caret_shown() const { return blink_ <= 450; }

  bool OnMouseMove(int x, int y) override;
  bool OnLeftDown() override;
  bool OnLeftUp() override;
  bool OnDoubleClick() override;
  void OnKeyDown(uint32_t key, uint32_t flags) override;
  void OnChar(char16_t code) override;
  void OnFocusLost() override;
  bool Tick() override;
  // While focused the caret blinks: every tick; never otherwise.
  int64_t NextChangeUs() const override;
  bool InputMethodState(ImState* state) override;
  void Paint(Surface& canvas, int x, int y) override;

  bool background = false;  // fill the body colour 2 pixels around the box first
  std::function<void()> on_text_changed, on_enter, on_escape, on_focus_lost;

 private:
  struct State {
    std::u16string text;
    int caret = 0, sel_start = 0, sel_end = 0;
  };
  bool HasSelection() const { return now_.sel_end > now_.sel_start; }
  // The fixed end of the selection: the end the caret is not on. Derived from
  // the state rather than remembered, so that Select All, undo and deleting
  // can never leave it pointing past the text.
  int Anchor() const { return now_.caret == now_.sel_start ? now_.sel_end : now_.sel_start; }
  void Remember();               // copies the state into the undo buffer
  void Changed();                // after a modification
  void CaretMoved();             // scrolls the caret into view
  void DeleteSelection();
  void Insert(char16_t c);
  void Copy() const;
  void Paste();
  void Undo();
  void ExtendTo(int caret);      // Shift+key: the selection runs from the anchor to the new caret
  void MoveTo(int caret);        // the caret moves, the selection goes
  void FocusNext();
  int BoundaryAt(int local_x) const;
  void Measure();                // pixel position of every character boundary

  int capacity_;
  bool read_only_;
  std::u16string placeholder_;
  State now_, undo_;
  std::vector<int> positions_;  // positions_[i]: pixels before character i
  int offset_ = 0;
  int drag_anchor_ = 0;         // where the mouse selection started
  bool selecting_ = false;      // the mouse drags a selection
  bool hovered_ = false;
  int blink_ = 500;
};

}  // namespace lyravox
