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

void Widget::Unregister() {
  if (!owner_) return;
  GuiObject* owner = owner_;
  owner_ = nullptr;
  owner->RemoveWidget(this);
}

}  // namespace lyravox
