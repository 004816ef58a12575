/*
 * Keeps a widget's link to its owner consistent. Registering first leaves any earlier owner, and
 * the destructor unregisters, so a destroyed widget leaves its owner's list. The geometry and
 * visibility setters mark the owner dirty only when a value changes.
 */
#include "gui/widget.h"

#include "gui/gui_object.h"

namespace lyravox {

Widget::~Widget() { Unregister(); }

void Widget::Register(GuiObject* owner) {
  Unregister();
  owner_ = owner;
  if (owner_) owner_->AddWidget(this);
}

void Widget::RegisterOnTop(GuiObject* owner) {
  Unregister();
  owner_ = owner;
  if (owner_) owner_->AddWidget(this, true);
}

void Widget::MarkOwnerDirty() {
  if (owner_) owner_->SetDirty();
}

void Widget::Move(int nx, int ny) {
  if (nx == x && ny == y) return;
  x = nx, y = ny;
  Moved();
  MarkOwnerDirty();
}

void Widget::Resize(int w, int h) {
  if (w == width && h == height) return;
  width = w, height = h;
  Resized();
  MarkOwnerDirty();
}

void Widget::SetGeometry(int nx, int ny, int w, int h) {
  Move(nx, ny);
  Resize(w, h);
}

void Widget::SetVisible(bool v) {
  if (v == visible) return;
  visible = v;
  MarkOwnerDirty();
}

void Widget::Unregister() {
  if (!owner_) return;
  GuiObject* owner = owner_;
  // owner_ is cleared before RemoveWidget is called, so a call back into Unregister from it
  // returns at once.
  owner_ = nullptr;
  owner->RemoveWidget(this);
}

}  // namespace lyravox
