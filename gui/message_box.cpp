#include "gui/message_box.h"

#include <algorithm>
#include <memory>

#include "config/options.h"
#include "gfx/font.h"
#include "gfx/pixel_math.h"
#include "gfx/surface.h"
#include "gui/edit_box.h"
#include "gui/gui_window.h"
#include "gui/text_button.h"
#include "platform/ui/desktop.h"
#include "platform/ui/ui_loop.h"

namespace lyravox {

namespace {

constexpr int kButtonGap = 8;               // between "确定" and "取消"
constexpr int kTextTop = 12, kTextHeight = 20;  // the text's line in the client area

GuiWindow*& Active() {
  static GuiWindow* active = nullptr;
  return active;
}

class BoxWindow : public GuiWindow {
 public:
  BoxWindow(GuiObject* owner, std::u16string text) : owner_(owner), text_(std::move(text)) {
    SetFrameButtons(kButtonClose);
  }

  // Creates the window with the client size at the client position given
  // (kept on the monitor) and the buttons at their places.
  void Build(const ScreenRect& client, bool ok_only, int buttons_y) {
    Create(owner_, client.x - kMarginX, client.y - kMarginY, client.w, client.h);
    const int w = client_rect().w;
    // "取消" at the right, "确定" a gap before it (the two never touch).
    ok_ = std::make_unique<TextButton>(this, ok_only ? w - 101 : w - 101 - 80 - kButtonGap, buttons_y, 80, 20, u"确定");
    ok_->on_click = [this] { Finish(true); };
    if (!ok_only) {
      cancel_ = std::make_unique<TextButton>(this, w - 101, buttons_y, 80, 20, u"取消");
      cancel_->on_click = [this] { Finish(false); };
    }
  }
  void AddEdit(const std::u16string& initial) {
    const ScreenRect c = client_rect();
    // Under a prompt the field keeps clear of its line (and of the buttons).
    const int y = text_.empty() ? c.h - 58 : kTextTop + kTextHeight + 8;
    edit_ = std::make_unique<EditBox>(this, 20, y, c.w - 40, 15, 255);
    edit_->SetText(initial);
    edit_->SelectAll();
    edit_->on_enter = [this] { Finish(true); };
    edit_->on_escape = [this] { Finish(false); };
    SetFocusWidget(edit_.get());
  }

  // Shows the box and waits; the asking window is dimmed meanwhile.
  bool Run() {
    auto* asker = dynamic_cast<GuiWindow*>(owner_);
    if (asker) asker->SetDimmed(true);
    GuiWindow* outer = Active();
    Active() = this;
    Open(false, true);
    NestedUiLoop loop;
    loop_ = &loop;
    if (!done_) loop.Run();
    loop_ = nullptr;
    Active() = outer;
    Hide();
    if (asker) {
      asker->SetDimmed(false);
      if (asker->native()) asker->native()->Activate();
    }
    return result_;
  }

  std::u16string EditedText() const { return edit_ ? edit_->text() : std::u16string(); }

  void OnClose() override { Finish(false); }
  // Enter is the default button, Escape a cancel (the input box's field has
  // answered them already when it has the focus).
  void OnKeyDown(uint32_t key, uint32_t) override {
    if (done_) return;
    if (key == 13) Finish(true);
    if (key == 27) Finish(false);
  }

  void PaintContent(Surface& canvas) override {
    GuiWindow::PaintContent(canvas);
    if (text_.empty()) return;
    const ScreenRect c = client_rect();
    const uint32_t body = TheOptions().color_body & 0xFFFFFFu;
    canvas.SetPen(0xFF000000u | (AddSaturating(body, 0x808080u) & 0xFFFFFFu));
    canvas.DrawText(UiFont(), text_, c.x, c.y + kTextTop, c.w, kTextHeight, kTextCentre | kTextVCentre | kTextSingleLine);
  }

 private:
  void Finish(bool ok) {
    result_ = ok;
    done_ = true;
    if (loop_) loop_->Quit();
  }

  GuiObject* owner_;
  std::u16string text_;
  std::unique_ptr<TextButton> ok_, cancel_;
  std::unique_ptr<EditBox> edit_;
  NestedUiLoop* loop_ = nullptr;
  bool done_ = false;
  bool result_ = false;
};

int ClientWidthFor(const std::u16string& text) { return std::max(300, MeasureText(UiFont(), text).cx + 40); }

}  // namespace

bool AskBox(GuiObject* owner, const std::u16string& text, bool ok_only) {
  BoxWindow box(owner, text);
  const int w = ClientWidthFor(text), h = 75;
  // Centred on the monitor under the cursor.
  const ScreenRect m = MonitorRectAtCursor();
  const int ww = w + 2 * GuiWindow::kMarginX, wh = h + 2 * GuiWindow::kMarginY;
  box.Build({m.x + (m.w - ww) / 2 + GuiWindow::kMarginX, m.y + (m.h - wh) / 2 + GuiWindow::kMarginY, w, h}, ok_only, 44);
  return box.Run();
}

bool InputBox(GuiObject* owner, const std::u16string& prompt, std::u16string& text) {
  BoxWindow box(owner, prompt);
  const int w = ClientWidthFor(prompt), h = prompt.empty() ? 70 : 96;
  // Its horizontal centre at the cursor, its bottom 20 pixels above it.
  const ScreenPoint cursor = CursorPosition();
  const int ww = w + 2 * GuiWindow::kMarginX, wh = h + 2 * GuiWindow::kMarginY;
  const ScreenRect placed = KeepOnMonitor({cursor.x - ww / 2, cursor.y - 20 - wh, ww, wh});
  box.Build({placed.x + GuiWindow::kMarginX, placed.y + GuiWindow::kMarginY, w, h}, false, h - 31);
  box.AddEdit(text);
  if (!box.Run()) return false;
  text = box.EditedText();
  return true;
}

GuiWindow* ActiveBox() { return Active(); }

}  // namespace lyravox
