/*
 * Edits one line of UTF-16 text held in a State (text, caret, selection), with a second State as
 * the undo buffer. Each edit first copies the state with Remember, changes the text through
 * DeleteSelection and Insert, then calls Changed, which remeasures every character boundary,
 * scrolls the caret into view and notifies. positions_ holds text.size() + 1 pixel offsets, so
 * caret and selection indices must stay within 0..size before anything reads it. Painting composes
 * the text as blue coverage on a shared off-screen surface, then turns that into the text colour's
 * alpha and blits it into the box.
 */
#include "gui/edit_box.h"

#include <algorithm>

#include "config/options.h"
#include "gfx/font.h"
#include "gfx/pixel_math.h"
#include "gfx/surface.h"
#include "gui/gui_object.h"
#include "gui/gui_tick.h"
#include "gui/shading.h"
#include "platform/ui/desktop.h"

namespace lyravox {

namespace {

constexpr uint32_t kVkBack = 8, kVkTab = 9, kVkReturn = 13, kVkEscape = 27, kVkEnd = 35, kVkHome = 36,
                   kVkLeft = 37, kVkRight = 39, kVkDelete = 46;

// The text of every box is composed here before it goes onto the canvas.
Surface& TextSurface(int w, int h) {
  static Surface surface;
  // The surface only grows, never below 128 x 18, and keeps its larger size in each dimension:
  // asking 50 x 30 of a 128 x 18 surface gives 128 x 30.
  if (surface.Width() < w || surface.Height() < h) {
    surface.SetGdiBacked(true);
    surface.Create(std::max({surface.Width(), w, 128}), std::max({surface.Height(), h, 18}), true);
  }
  return surface;
}

}  // namespace

// A capacity below 1 becomes 1.
EditBox::EditBox(GuiObject* owner, int x, int y, int w, int h, int capacity, bool read_only, std::u16string placeholder)
    : Widget(FocusPolicy::kTab), capacity_(std::max(1, capacity)), read_only_(read_only), placeholder_(std::move(placeholder)) {
  this->x = x, this->y = y, width = w, height = h;
  // Both buffers hold the capacity from the start: editing never allocates.
  now_.text.reserve(static_cast<size_t>(capacity_) + 1);
  undo_.text.reserve(static_cast<size_t>(capacity_) + 1);
  // One more boundary than characters, so capacity + 1 entries.
  positions_.reserve(static_cast<size_t>(capacity_) + 1);
  // Measure runs before anything reads positions_, which CaretMoved and Paint index by the caret.
  Measure();
  Register(owner);
}

void EditBox::SetText(std::u16string_view text) {
  // Text past the capacity is dropped, not rejected; the undo buffer is left as it was.
  now_.text.assign(text.substr(0, static_cast<size_t>(capacity_)));
  now_.caret = now_.sel_start = now_.sel_end = static_cast<int>(now_.text.size());
  Measure();
  CaretMoved();
  if (owner()) owner()->SetDirty();
}

void EditBox::SetPlaceholder(std::u16string placeholder) {
  if (placeholder == placeholder_) return;
  placeholder_ = std::move(placeholder);
  if (owner()) owner()->SetDirty();
}

void EditBox::SelectAll() {
  now_.sel_start = 0;
  now_.sel_end = now_.caret = static_cast<int>(now_.text.size());
  CaretMoved();
}

void EditBox::Measure() {
  // positions_[0] is 0 and positions_[i] is the width of the first i characters; each prefix is
  // measured whole, so n characters take n measurements of growing length.
  positions_.assign(1, 0);
  const std::u16string_view text = now_.text;
  for (size_t i = 1; i <= text.size(); ++i) positions_.push_back(MeasureText(UiFont(), text.substr(0, i)).cx);
}

void EditBox::Remember() {
  // Assigned, not swapped, so now_ keeps its contents for the edit that follows.
  undo_.text.assign(now_.text);
  undo_.caret = now_.caret, undo_.sel_start = now_.sel_start, undo_.sel_end = now_.sel_end;
}

void EditBox::Changed() {
  // Measure must come first: CaretMoved reads positions_ at the new caret.
  Measure();
  CaretMoved();
  if (on_text_changed) on_text_changed();
}

void EditBox::CaretMoved() {
  const int c = positions_[static_cast<size_t>(now_.caret)];
  // Scrolls by the least amount: with width 100, a caret at pixel 130 and offset 0 gives offset
  // 34, so the caret lands at pixel 96 of the text area.
  if (c - offset_ < 0) offset_ = c;
  if (c - offset_ >= width - 4) offset_ = c + 4 - width;
  // 0 starts the shown part of the blink cycle; 500 is past the shown limit of 450, so an
  // unfocused box shows no caret.
  blink_ = has_focus ? 0 : 500;  // a moved caret shows at once
  if (owner()) {
    owner()->SetDirty();
    // Lets the input method read the new caret place through InputMethodState.
    owner()->InputMethodChanged();
  }
}

void EditBox::DeleteSelection() {
  if (!HasSelection()) return;
  // The caret collapses to where the selection began.
  now_.text.erase(static_cast<size_t>(now_.sel_start), static_cast<size_t>(now_.sel_end - now_.sel_start));
  now_.caret = now_.sel_end = now_.sel_start;
}

void EditBox::Insert(char16_t c) {
  // Insert checks no capacity; its callers check room first.
  now_.text.insert(now_.text.begin() + now_.caret, c);
  ++now_.caret;
  now_.sel_start = now_.sel_end = now_.caret;
}

void EditBox::Copy() const {
  if (HasSelection())
    SetClipboardText(now_.text.substr(static_cast<size_t>(now_.sel_start), static_cast<size_t>(now_.sel_end - now_.sel_start)));
}

void EditBox::Paste() {
  const std::u16string pasted = ClipboardText();
  // Undo is remembered even when the clipboard yields nothing printable.
  Remember();
  DeleteSelection();
  // Control characters (tabs, line breaks) are left out; the capacity stops it.
  for (char16_t c : pasted) {
    // Example: pasting "ab", a line break and "cd" into an empty box of capacity 3 gives "abc":
    // the break is skipped and "d" finds the box full.
    if (c < 32) continue;
    if (static_cast<int>(now_.text.size()) >= capacity_) break;
    Insert(c);
  }
  Changed();
}

void EditBox::Undo() {
  // Swapping makes a second undo restore the undone state.
  std::swap(now_, undo_);
  Changed();
}

void EditBox::ExtendTo(int caret) {
  // Without a selection the caret is the anchor; with one, the end the caret is not on stays
  // fixed.
  const int anchor = HasSelection() ? Anchor() : now_.caret;
  now_.caret = std::clamp(caret, 0, static_cast<int>(now_.text.size()));
  // Example: caret 2 with no selection, Shift+Right twice: anchor 2 gives selection 2..3, then
  // Anchor() is 2 again, giving 2..4.
  now_.sel_start = std::min(anchor, now_.caret);
  now_.sel_end = std::max(anchor, now_.caret);
  CaretMoved();
}

void EditBox::MoveTo(int caret) {
  now_.caret = std::clamp(caret, 0, static_cast<int>(now_.text.size()));
  now_.sel_start = now_.sel_end = now_.caret;
  CaretMoved();
}

void EditBox::FocusNext() {
  GuiObject* window = owner();
  if (!window) return;
  const auto& list = window->widgets();
  const auto self = std::find(list.begin(), list.end(), this);
  if (self == list.end()) return;
  const size_t start = static_cast<size_t>(self - list.begin());
  // The search wraps; at i equal to list.size() it comes back to this box, so a box that is the
  // only tab stop keeps its focus.
  for (size_t i = 1; i <= list.size(); ++i) {
    Widget* w = list[(start + i) % list.size()];
    if (w->IsEnabled() && w->focus_policy == FocusPolicy::kTab) {
      window->SetFocusWidget(w);
      return;
    }
  }
}

void EditBox::OnChar(char16_t code) {
  // Control codes as Ctrl+letter sends them: 1 selects all and 3 copies even when read only; 22
  // pastes, 24 cuts, 25 and 26 undo only when editable.
  switch (code) {
    case 1: SelectAll(); return;
    case 3: Copy(); return;
    default: break;
  }
  if (read_only_) return;
  switch (code) {
    case 22: Paste(); return;
    case 24:
      if (!HasSelection()) return;
      Copy();
      Remember();
      DeleteSelection();
      Changed();
      return;
    case 25:
    // Since undo swaps, either code also redoes.
    case 26: Undo(); return;
    default: break;
  }
  if (code < 32) return;
  // The selection counts as freed: a full box of capacity 5 with 2 characters selected still takes
  // a typed character.
  const bool room = static_cast<int>(now_.text.size()) - (now_.sel_end - now_.sel_start) < capacity_;
  if (!room) return;  // a full box takes nothing
  Remember();
  DeleteSelection();
  Insert(code);
  Changed();
}

void EditBox::OnKeyDown(uint32_t key, uint32_t flags) {
  const int length = static_cast<int>(now_.text.size());
  // Only Shift alone extends; Shift with other modifiers falls through and moves like the plain
  // key.
  if (flags == kModShift) {
    switch (key) {
      case kVkLeft: ExtendTo(now_.caret - 1); return;
      case kVkRight: ExtendTo(now_.caret + 1); return;
      case kVkHome: ExtendTo(0); return;
      case kVkEnd: ExtendTo(length); return;
      default: break;
    }
  }
  switch (key) {
    case kVkBack:
    case kVkDelete:
      if (read_only_) return;
      if (HasSelection()) {
        Remember();
        DeleteSelection();
      } else if (key == kVkBack && now_.caret > 0) {
        Remember();
        // The caret steps back before the erase, so the character left of it goes.
        now_.text.erase(static_cast<size_t>(--now_.caret), 1);
        now_.sel_start = now_.sel_end = now_.caret;
      } else if (key == kVkDelete && now_.caret < length) {
        Remember();
        // The character right of the caret goes; the caret and the empty selection stay put.
        now_.text.erase(static_cast<size_t>(now_.caret), 1);
      } else {
        // Nothing to delete: no undo state is taken and no change is reported.
        return;
      }
      Changed();
      return;
    // MoveTo clamps, so Left at 0 or Right at the end only drops the selection.
    case kVkLeft: MoveTo(now_.caret - 1); return;
    case kVkRight: MoveTo(now_.caret + 1); return;
    case kVkHome: MoveTo(0); return;
    case kVkEnd: MoveTo(length); return;
    case kVkTab: FocusNext(); return;
    case kVkReturn:
      if (on_enter) on_enter();
      return;
    case kVkEscape:
      // Escape clears the selection but keeps the text, before the owner's handler runs.
      now_.sel_start = now_.sel_end = now_.caret;
      if (owner()) owner()->SetDirty();
      if (on_escape) on_escape();
      return;
    default: return;
  }
}

int EditBox::BoundaryAt(int local_x) const {
  // A character belongs to the left side while the cursor is left of its middle.
  const int at = local_x - 2 + offset_;
  for (size_t i = 0; i + 1 < positions_.size(); ++i) {
    if (at < (positions_[i] + positions_[i + 1]) / 2) return static_cast<int>(i);
  }
  // Right of every middle: the end of the text.
  return static_cast<int>(now_.text.size());
}

bool EditBox::OnMouseMove(int x, int y) {
  mouse_x = x, mouse_y = y;
  bool repaint = false;
  if (Inside(x, y) != hovered_) hovered_ = !hovered_, repaint = true;
  if (selecting_) {
    drag_anchor_ = std::min(drag_anchor_, static_cast<int>(now_.text.size()));  // typed into while dragging
    const int caret = BoundaryAt(x);
    // Only a change of boundary moves the caret, so moves within one character cause no repaint.
    if (caret != now_.caret) {
      now_.caret = caret;
      now_.sel_start = std::min(drag_anchor_, caret);
      now_.sel_end = std::max(drag_anchor_, caret);
      CaretMoved();
      repaint = true;
    }
  }
  return repaint;
}

bool EditBox::OnLeftDown() {
  GuiObject* window = owner();
  if (!Inside(mouse_x, mouse_y)) {
    // A press outside drops this box's focus and returns false, so other widgets can take the
    // press.
    if (has_focus && window) window->SetFocusWidget(nullptr);
    return false;
  }
  if (!has_focus) {
    if (window) window->SetFocusWidget(this);
    // Set here too, for a box without an owner.
    has_focus = true;
    // Clicking into a box with a selection keeps it (a tab back into a field).
    if (HasSelection()) {
      CaretMoved();
      return true;
    }
  }
  // The press places the caret and fixes the anchor that OnMouseMove extends the selection from.
  drag_anchor_ = BoundaryAt(mouse_x);
  MoveTo(drag_anchor_);
  selecting_ = true;
  return true;
}

bool EditBox::OnLeftUp() {
  selecting_ = false;
  return true;
}

bool EditBox::OnDoubleClick() {
  if (!Inside(mouse_x, mouse_y)) return false;
  // A double click selects the whole text, not a word.
  SelectAll();
  return true;
}

void EditBox::OnFocusLost() {
  Widget::OnFocusLost();
  selecting_ = false;
  // 500 hides the caret until focus returns.
  blink_ = 500;
  if (owner()) owner()->SetDirty();
  if (on_focus_lost) on_focus_lost();
}

bool EditBox::Tick() {
  const bool shown = caret_shown();
  // Each tick adds 38 in a 1024-step cycle; the caret shows while the count is at most 450, and a
  // repaint is asked only when that flips.
  blink_ = has_focus ? (blink_ + 38) % 1024 : 500;
  return shown != caret_shown();
}

int64_t EditBox::NextChangeUs() const { return has_focus ? GuiTickAfter(1) : kNoChangeUs; }

bool EditBox::InputMethodState(ImState* state) {
  // A read-only box gives the input method nothing.
  if (read_only_) return false;
  const int h = UiFont().Height();
  state->surrounding = now_.text;
  state->cursor = now_.caret;
  // The caret rectangle is in box coordinates, 1 pixel wide and a font height tall; NativeImState
  // adds the window and widget origins.
  state->caret = {2 + positions_[static_cast<size_t>(now_.caret)] - offset_, (height - h) / 2, 1, h};
  return true;
}

void EditBox::Paint(Surface& canvas, int x, int y) {
  const Options& o = TheOptions();
  const uint32_t body = o.color_body & 0xFFFFFFu;
  const uint32_t pen = canvas.Pen();
  const int fade = owner() ? owner()->FadeLevel() : 255;
  const bool enabled = IsEnabled();
  const int w = width, h = height;
  if (background) {
    canvas.SetPen(0xFF000000u | body);
    canvas.FillRect(x - 2, y - 2, w + 4, h + 4);
  }
  if (placeholder_shown()) {
    // Readable as a hint (not as bright as the text), a little brighter under the cursor.
    canvas.SetPen(0xFF000000u | AddRgb(body, static_cast<uint32_t>(enabled ? 0x60 + fade / 8 : 0x30)));
    // Right-aligned, so it can sit beside a left-aligned text when placeholder_over_text is set.
    canvas.DrawText(UiFont(), placeholder_, x, y, w - 2, h, kTextRight | kTextVCentre | kTextSingleLine);
  }
  // The face.
  if (has_focus && enabled) {
    canvas.SetPen(read_only_ ? 0x10FFFFFFu : 0x30FFFFFFu);
    canvas.FillRect(x, y, w, h);
    canvas.SetPen(0x60FFFFFFu);
    canvas.FrameRoundRect(x - 2, y - 2, w + 4, h + 4);
  } else if (hovered_ && enabled) {
    canvas.SetPen(0x20FFFFFFu);
    canvas.FillRect(x, y, w, h);
    canvas.SetPen(0x40FFFFFFu);
    canvas.FrameRoundRect(x - 2, y - 2, w + 4, h + 4);
  } else {
    canvas.SetPen(enabled ? 0x10FFFFFFu : 0x04FFFFFFu);
    canvas.FillRect(x, y, w, h);
    canvas.SetPen(0x20FFFFFFu);
    // Neither focused nor hovered, the frame is drawn 1 pixel out rather than 2.
    canvas.FrameRoundRect(x - 1, y - 1, w + 2, h + 2);
  }

  // The text as coverage in blue, the selection behind or inverted, then
  // turned into the text colour's alpha and laid into the box.
  const int tw = std::max(1, w - 4);
  // The text area is the box less 2 pixels at each side, at least 1 wide.
  Surface& text = TextSurface(tw, h);
  text.SelectRegion(0, 0, tw, h);
  // Cleared every paint, as every box shares this surface.
  text.FillRaw(0);
  const int ty = (h - UiFont().Height()) / 2;
  // Selection edges in text-area pixels after the scroll; they go negative when the selection
  // starts left of the view.
  const int s0 = positions_[static_cast<size_t>(now_.sel_start)] - offset_;
  const int s1 = positions_[static_cast<size_t>(now_.sel_end)] - offset_;
  const bool focused = has_focus && enabled;
  if (HasSelection()) {
    if (focused) {
      canvas.SetPen(0x20000000u);
      canvas.FillRect(x + 2 + s0, y, s1 - s0, h);
      // Focused: a white block, then black text over it, so after AlphaFromBlue the selected
      // glyphs become holes in the block.
      text.SetPen(0xFFFFFFFFu);
    } else {
      // Unfocused: a faint block with the text drawn over it in full.
      text.SetPen(0x60FFFFFFu);
    }
    text.FillRect(s0, 0, s1 - s0, h);
  }
  text.SetPen(enabled ? 0xFFFFFFFFu : 0xFF505050u);
  text.TextOut(UiFont(), now_.text, -offset_, ty);
  if (HasSelection() && focused) {
    // The selected characters in black on the white block: inverted.
    text.SelectRegion(std::max(0, s0), 0, std::max(0, s1 - std::max(0, s0)), h);
    text.SetPen(0xFF000000u);
    text.TextOut(UiFont(), now_.text, -offset_, ty);
    text.SelectRegion(0, 0, tw, h);
  }
  // The text colour is 0x80 above the body colour, plus 0x30 when focused or 0x20 when hovered.
  const uint32_t colour = AddRgb(AddRgb(body, 0x80), focused ? 0x30 : hovered_ ? 0x20 : 0);
  text.AlphaFromBlue(colour);
  canvas.Blit(text, x + 2, y);

  if (focused) {
    const int cx = x + 2 + positions_[static_cast<size_t>(now_.caret)] - offset_;
    const int fh = UiFont().Height();
    canvas.SetPen(0x20000000u);
    // A dark 3-pixel band behind the caret stays through the hidden part of the blink.
    canvas.FillRect(cx - 1, y + ty, 3, fh);
    if (caret_shown()) {
      canvas.SetPen(0xFF000000u | colour);
      canvas.VLine(cx, y + ty, y + ty + fh - 1);
    }
  }
  // Restores the pen the caller had.
  canvas.SetPen(pen);
}

}  // namespace lyravox
