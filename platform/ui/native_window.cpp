#include "platform/ui/native_window.h"

#include <array>
#include <cstring>

#include <QBackingStore>
#include <QBitmap>
#include <QCursor>
#include <QDropEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QInputMethodQueryEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintDevice>
#include <QRegion>
#include <QSurfaceFormat>
#include <QTimer>
#include <QUrl>
#include <QWheelEvent>
#include <QWindow>

#include "platform/ui/x11_desktop.h"
#include "platform/ui/gui_application.h"
#include "platform/ui/key_mapping.h"

namespace lyravox {

namespace {

// Set while a window hidden for a change of its type waits to be mapped again.
constexpr const char* kReshowPending = "_lyravox_reshow";

std::u16string ToU16(const QString& s) { return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), s.size()); }

uint32_t Modifiers(Qt::KeyboardModifiers m) {
  uint32_t out = 0;
  if (m & Qt::ShiftModifier) out |= kModShift;
  if (m & Qt::ControlModifier) out |= kModCtrl;
  if (m & Qt::AltModifier) out |= kModAlt;
  return out;
}

MouseButton ButtonOf(Qt::MouseButton b) {
  switch (b) {
    case Qt::LeftButton: return MouseButton::kLeft;
    case Qt::RightButton: return MouseButton::kRight;
    case Qt::MiddleButton: return MouseButton::kMiddle;
    default: return MouseButton::kNone;
  }
}

std::function<void()>& OnScreenObserver() {
  static std::function<void()> observer;
  return observer;
}

std::function<void()>& InputObserver() {
  static std::function<void()> observer;
  return observer;
}

bool IsInput(QEvent::Type type) {
  switch (type) {
    case QEvent::MouseButtonPress: case QEvent::MouseButtonRelease: case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: case QEvent::Wheel: case QEvent::KeyPress: case QEvent::FocusIn:
    case QEvent::FocusOut: case QEvent::Leave: case QEvent::Enter: case QEvent::InputMethod:
    case QEvent::DragEnter: case QEvent::DragMove: case QEvent::DragLeave: case QEvent::Drop:
    case QEvent::Close:
      return true;
    default: return false;
  }
}

void PictureOnScreen() {
  // A copy: the observer may replace itself.
  if (const std::function<void()> observer = OnScreenObserver()) observer();
}

}  // namespace

// The Qt window: turns Qt's events into listener calls and keeps the backing
// store that presents show.
class LyravoxQWindow : public QWindow {
 public:
  explicit LyravoxQWindow(NativeWindowListener* listener) : listener_(listener), store_(this) {}
  QBackingStore& Store() { return store_; }
  bool accept_drops = false;
  // While Qt delivers an event here (and, for input, the events it derives
  // from it right after, such as the context-menu event of a right press).
  bool Delivering() const { return delivering_ > 0; }
  // The owner is gone: nothing more reaches it.
  void Detach() { listener_ = nullptr; }

 protected:
  bool event(QEvent* e) override {
    // The deferred deletion deletes this window inside QObject::event: nothing
    // of it may be touched after.
    if (e->type() == QEvent::DeferredDelete) return QWindow::event(e);
    if (listener_ && IsInput(e->type()) && InputObserver()) InputObserver()();
    ++delivering_;
    const bool handled = Deliver(e);
    --delivering_;
    return handled;
  }

  bool Deliver(QEvent* e) {
    if (!listener_) {
      // A detached window waits for its deferred deletion: input and focus
      // go nowhere, everything else is Qt's own business.
      switch (e->type()) {
        case QEvent::MouseButtonPress: case QEvent::MouseButtonRelease: case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove: case QEvent::Wheel: case QEvent::KeyPress: case QEvent::KeyRelease:
        case QEvent::FocusIn: case QEvent::FocusOut: case QEvent::Leave: case QEvent::Enter:
        case QEvent::InputMethod: case QEvent::InputMethodQuery: case QEvent::DragEnter: case QEvent::DragMove:
        case QEvent::Drop: case QEvent::ContextMenu: case QEvent::Close:
          e->ignore();
          return true;
        default: return QWindow::event(e);
      }
    }
    switch (e->type()) {
      case QEvent::InputMethodQuery: {
        auto* q = static_cast<QInputMethodQueryEvent*>(e);
        ImState im = listener_->NativeImState();
        if (q->queries() & Qt::ImEnabled) q->setValue(Qt::ImEnabled, im.enabled);
        if (q->queries() & Qt::ImCursorRectangle)
          q->setValue(Qt::ImCursorRectangle, QRect(im.caret.x, im.caret.y, im.caret.w, im.caret.h));
        if (q->queries() & Qt::ImSurroundingText)
          q->setValue(Qt::ImSurroundingText,
                      QString::fromUtf16(im.surrounding.data(), static_cast<qsizetype>(im.surrounding.size())));
        if (q->queries() & Qt::ImCursorPosition) q->setValue(Qt::ImCursorPosition, im.cursor);
        if (q->queries() & Qt::ImAnchorPosition) q->setValue(Qt::ImAnchorPosition, im.cursor);
        if (q->queries() & Qt::ImHints) q->setValue(Qt::ImHints, int(Qt::ImhNone));
        q->accept();
        return true;
      }
      case QEvent::InputMethod: {
        auto* im = static_cast<QInputMethodEvent*>(e);
        if (!im->commitString().isEmpty()) listener_->OnNativeImCommit(ToU16(im->commitString()));
        im->accept();
        return true;
      }
      case QEvent::DragEnter:
      case QEvent::DragMove: {
        auto* d = static_cast<QDragMoveEvent*>(e);
        QPoint p = d->position().toPoint();
        if (accept_drops && d->mimeData()->hasUrls() && listener_->OnNativeDragOver(p.x(), p.y())) d->acceptProposedAction();
        else d->ignore();
        return true;
      }
      case QEvent::Drop: {
        auto* d = static_cast<QDropEvent*>(e);
        if (!accept_drops) return true;
        std::vector<std::u16string> paths;
        const QList<QUrl> urls = d->mimeData()->urls();
        paths.reserve(static_cast<size_t>(urls.size()));
        for (const QUrl& url : urls) {
          if (url.isLocalFile()) paths.push_back(ToU16(url.toLocalFile()));
        }
        QPoint p = d->position().toPoint();
        d->acceptProposedAction();
        if (!paths.empty()) listener_->OnNativeDrop(std::move(paths), p.x(), p.y());
        return true;
      }
      case QEvent::Close:
        // Accepted, Qt would destroy the platform window behind the toolkit's back.
        e->ignore();
        listener_->OnNativeClose();
        return true;
      case QEvent::Leave: {
        MouseInput in;
        in.action = MouseAction::kLeave;
        listener_->OnNativeMouse(in);
        return true;
      }
      default: return QWindow::event(e);
    }
  }

  void exposeEvent(QExposeEvent*) override {
    // The last picture is still in the backing store: show it again.
    if (isExposed() && handle() && !store_.size().isEmpty()) {
      store_.flush(QRegion(QRect(QPoint(), store_.size())));
      PictureOnScreen();
    }
  }

  void Mouse(QMouseEvent* e, MouseAction action) {
    MouseInput in;
    in.action = action;
    in.button = action == MouseAction::kMove ? MouseButton::kNone : ButtonOf(e->button());
    QPoint p = e->position().toPoint(), g = e->globalPosition().toPoint();
    in.x = p.x(), in.y = p.y(), in.screen_x = g.x(), in.screen_y = g.y();
    in.left_down = e->buttons() & Qt::LeftButton;
    in.right_down = e->buttons() & Qt::RightButton;
    in.modifiers = Modifiers(e->modifiers());
    listener_->OnNativeMouse(in);
  }
  void mousePressEvent(QMouseEvent* e) override { Mouse(e, MouseAction::kPress); }
  // Our toolkit tells double clicks apart itself (same place, within the
  // platform's interval), so Qt's second event is just another press.
  void mouseDoubleClickEvent(QMouseEvent*) override {}
  void mouseReleaseEvent(QMouseEvent* e) override { Mouse(e, MouseAction::kRelease); }
  void mouseMoveEvent(QMouseEvent* e) override { Mouse(e, MouseAction::kMove); }
  void wheelEvent(QWheelEvent* e) override {
    MouseInput in;
    in.action = MouseAction::kWheel;
    QPoint p = e->position().toPoint(), g = e->globalPosition().toPoint();
    in.x = p.x(), in.y = p.y(), in.screen_x = g.x(), in.screen_y = g.y();
    in.wheel = e->angleDelta().y();
    in.left_down = e->buttons() & Qt::LeftButton;
    in.right_down = e->buttons() & Qt::RightButton;
    in.modifiers = Modifiers(e->modifiers());
    if (in.wheel != 0) listener_->OnNativeMouse(in);
  }
  void keyPressEvent(QKeyEvent* e) override {
    const uint32_t mods = Modifiers(e->modifiers());
    if (uint32_t vk = VirtualKeyOf(e->key(), e->modifiers() & Qt::KeypadModifier)) listener_->OnNativeKeyDown(vk, mods, e->isAutoRepeat());
    // The key may have closed the window (Escape in a box): its characters then go nowhere.
    for (char16_t c : CharCodesOf(e->key(), mods, ToU16(e->text()))) {
      if (listener_) listener_->OnNativeChar(c);
    }
  }
  void focusInEvent(QFocusEvent*) override { listener_->OnNativeActivate(true); }
  void focusOutEvent(QFocusEvent*) override { listener_->OnNativeActivate(false); }

 private:
  NativeWindowListener* listener_;
  QBackingStore store_;
  int delivering_ = 0;
};

struct NativeWindow::Impl {
  NativeWindowKind kind;
  std::unique_ptr<LyravoxQWindow> window;
  uint32_t backdrop = 0x202020;
  QRegion mask;  // the shape set: where the window shows and takes the mouse
  ScreenRect solid;  // kept in the shape whatever its alpha
  bool masked = false;
  bool taskbar_entry = false;
  QImage shape, last_shape;  // this present's and the previous one's pixels of alpha >= 128
};

NativeWindow::NativeWindow(NativeWindowKind kind, NativeWindow* owner, NativeWindowListener* listener)
    : impl_(std::make_unique<Impl>()) {
  EnsureGuiApplication();
  impl_->kind = kind;
  impl_->window = std::make_unique<LyravoxQWindow>(listener);
  QWindow& w = *impl_->window;
  w.setSurfaceType(QSurface::RasterSurface);
  QSurfaceFormat format = w.format();
  format.setAlphaBufferSize(8);
  w.setFormat(format);
  Qt::WindowFlags flags = Qt::FramelessWindowHint;
  switch (kind) {
    case NativeWindowKind::kFrame: flags |= Qt::Tool; break;
    case NativeWindowKind::kPopup: flags |= Qt::ToolTip | Qt::WindowDoesNotAcceptFocus; break;
    case NativeWindowKind::kHint:
      flags |= Qt::ToolTip | Qt::WindowDoesNotAcceptFocus | Qt::WindowTransparentForInput;
      break;
  }
  w.setFlags(flags);
  if (owner) w.setTransientParent(owner->impl_->window.get());
  w.create();
  // Frame windows are tool windows owned by the base window: no taskbar or pager entry.
  if (kind == NativeWindowKind::kFrame) MarkSkipTaskbar(w.winId());
  WatchCompositor();
}

NativeWindow::~NativeWindow() {
  // The owner may close its window from inside one of the window's own events
  // (a press outside a menu closes its submenu). Qt goes on using the window
  // after the handler returns, so it is hidden now and deleted once Qt is done.
  LyravoxQWindow* w = impl_->window.get();
  w->Detach();
  w->setProperty(kReshowPending, false);
  if (!w->Delivering()) return;
  w->setMouseGrabEnabled(false);
  w->hide();
  impl_->window.release()->deleteLater();
}

NativeWindowKind NativeWindow::Kind() const { return impl_->kind; }

void NativeWindow::SetGeometry(const ScreenRect& r) { impl_->window->setGeometry(r.x, r.y, std::max(1, r.w), std::max(1, r.h)); }
void NativeWindow::Move(int x, int y) { impl_->window->setPosition(x, y); }

ScreenRect NativeWindow::Geometry() const {
  QRect g = impl_->window->geometry();
  return {g.x(), g.y(), g.width(), g.height()};
}

void NativeWindow::Show(bool activate) {
  QWindow& w = *impl_->window;
  // A frame window shown without activation must still take the focus when
  // the user clicks it later (its search field, a list's name): it asks the
  // window manager not to focus it on mapping (a user time of 0) instead of
  // refusing the focus for good. Popups and hints never take it.
  const bool frame = impl_->kind == NativeWindowKind::kFrame;
  w.setFlag(Qt::WindowDoesNotAcceptFocus, !frame);
  w.setProperty("_q_showWithoutActivating", frame && !activate);
  w.setProperty(kReshowPending, false);
  w.show();
  if (activate && frame) w.requestActivate();
}

void NativeWindow::Hide() {
  impl_->window->setProperty(kReshowPending, false);
  impl_->window->hide();
}
// A window waiting to be mapped again after a type change counts as shown.
bool NativeWindow::Visible() const {
  return impl_->window->isVisible() || impl_->window->property(kReshowPending).toBool();
}
bool NativeWindow::Active() const { return impl_->window->isActive(); }
void NativeWindow::Activate() {
  if (impl_->kind == NativeWindowKind::kFrame) impl_->window->requestActivate();
}
void NativeWindow::SetSolidRect(const ScreenRect& rect) { impl_->solid = rect; }

void NativeWindow::SetTitle(const std::u16string& title) {
  impl_->window->setTitle(QString::fromUtf16(title.data(), static_cast<qsizetype>(title.size())));
}

void NativeWindow::Raise() {
  // Off-screen there is no stacking (and Qt would complain on every call).
  if (QGuiApplication::platformName() == QLatin1String("offscreen")) return;
  impl_->window->raise();
}
void NativeWindow::Minimize() { impl_->window->showMinimized(); }

namespace {

// Maps the window again once the window manager has withdrawn it: mapped
// before that, a manager (openbox) can take the map for the old window and
// then withdraw it, leaving it unmapped for good. Waits 2 s at most.
void ShowWhenReleased(QWindow* w, Qt::WindowStates state, bool entry, int tries) {
  if (!w->property(kReshowPending).toBool()) return;  // hidden or shown meanwhile
  if (tries > 0 && HeldByWindowManager(w->winId())) {
    QTimer::singleShot(10, w, [w, state, entry, tries] { ShowWhenReleased(w, state, entry, tries - 1); });
    return;
  }
  w->setProperty(kReshowPending, false);
  w->setProperty("_q_showWithoutActivating", true);
  w->setWindowStates(state);
  w->setVisible(true);
  // The window manager may have dropped the states while the window was
  // withdrawn; asked once it is mapped again, it keeps them.
  RequestSkipTaskbar(w->winId(), !entry);
}

}  // namespace

void NativeWindow::SetTaskbarEntry(bool entry) {
  if (impl_->kind != NativeWindowKind::kFrame || impl_->taskbar_entry == entry) return;
  impl_->taskbar_entry = entry;
  QWindow& w = *impl_->window;
  // The window type and the skip states are read by the window manager when
  // the window maps: change them on the unmapped window.
  const bool visible = w.isVisible() || w.property(kReshowPending).toBool();
  const Qt::WindowStates state = w.windowStates();
  if (w.isVisible()) w.hide();
  w.setFlags((w.flags() & ~Qt::WindowType_Mask) | (entry ? Qt::Window : Qt::Tool));
  MarkSkipTaskbar(w.winId(), !entry);
  if (visible) {
    w.setProperty(kReshowPending, true);
    ShowWhenReleased(&w, state, entry, 200);
  }
}

bool NativeWindow::HasTaskbarEntry() const { return impl_->taskbar_entry; }

void NativeWindow::BringToFront() {
  QWindow& w = *impl_->window;
  if (w.windowStates() & Qt::WindowMinimized) w.setWindowStates(w.windowStates() & ~Qt::WindowMinimized);
  if (!w.isVisible()) w.show();
  Raise();
  if (impl_->kind == NativeWindowKind::kFrame) w.requestActivate();
}
void NativeWindow::SetTopmost(bool topmost) { impl_->window->setFlag(Qt::WindowStaysOnTopHint, topmost); }
void NativeWindow::SetAcceptDrops(bool accept) { impl_->window->accept_drops = accept; }
void NativeWindow::SetCapture(bool capture) {
  // Off-screen there is no pointer to grab (and Qt would complain on every call).
  if (QGuiApplication::platformName() == QLatin1String("offscreen")) return;
  impl_->window->setMouseGrabEnabled(capture);
}
void NativeWindow::UpdateInputMethod() {
  if (QGuiApplication::focusWindow() == impl_->window.get())
    QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle | Qt::ImSurroundingText | Qt::ImCursorPosition);
}

void NativeWindow::SetCursorShape(int zone) {
  static const Qt::CursorShape kShapes[] = {Qt::ArrowCursor,     Qt::SizeHorCursor,   Qt::SizeHorCursor,
                                            Qt::SizeVerCursor,   Qt::SizeVerCursor,   Qt::SizeFDiagCursor,
                                            Qt::SizeBDiagCursor, Qt::SizeBDiagCursor, Qt::SizeFDiagCursor};
  Qt::CursorShape shape = kShapes[zone >= 0 && zone <= 8 ? zone : 0];
  if (impl_->window->cursor().shape() != shape) impl_->window->setCursor(shape);
}

void NativeWindow::SetOpaqueBackdrop(uint32_t rgb) { impl_->backdrop = rgb & 0xFFFFFFu; }

uint64_t NativeWindow::PlatformId() const { return impl_->window->winId(); }

namespace {

// QImage's own comparison reads a one-bit image pixel by pixel; the rows'
// bytes say the same (the bits past the width stay clear: the shape is
// filled with 0 before it is drawn).
bool SameBits(const QImage& a, const QImage& b) {
  if (a.size() != b.size() || a.format() != b.format()) return false;
  const size_t bytes = static_cast<size_t>((a.width() + 7) / 8);
  for (int y = 0; y < a.height(); ++y) {
    if (std::memcmp(a.constScanLine(y), b.constScanLine(y), bytes) != 0) return false;
  }
  return true;
}

}  // namespace

void NativeWindow::Present(const uint32_t* pixels, int stride, int w, int h, bool premultiplied) {
  LyravoxQWindow& win = *impl_->window;
  // A window whose platform side is gone (closed by the window manager) has nothing to flush to.
  if (w < 1 || h < 1 || !win.handle()) return;
  QBackingStore& store = win.Store();
  const QSize size(w, h);
  const QRect all(QPoint(), size);
  if (store.size() != size) store.resize(size);
  store.beginPaint(QRegion(all));
  auto* image = static_cast<QImage*>(store.paintDevice());
  if (!image || store.paintDevice()->devType() != QInternal::Image || image->depth() != 32) {
    store.endPaint();
    return;
  }
  const bool blend = !CompositorActive();
  // The shape is also where the window takes the mouse: without a compositor
  // it keeps the pixels of alpha >= 128 (drawn over the backdrop); with one it
  // keeps every pixel that shows at all, so that the clear reflection band and
  // corners let clicks through to what lies below.
  const uint32_t keep_alpha = blend ? 128 : 1;
  const bool opaque_target = !image->hasAlphaChannel();
  // What the backdrop adds under a pixel of each alpha, per channel (no division per pixel).
  std::array<uint8_t, 256> add_r{}, add_g{}, add_b{};
  if (blend) {
    const uint32_t br = (impl_->backdrop >> 16) & 0xFF, bg = (impl_->backdrop >> 8) & 0xFF, bb = impl_->backdrop & 0xFF;
    for (uint32_t a = 0; a < 256; ++a) {
      const uint32_t k = 255 - a;
      add_r[a] = static_cast<uint8_t>((br * k + 127) / 255);
      add_g[a] = static_cast<uint8_t>((bg * k + 127) / 255);
      add_b[a] = static_cast<uint8_t>((bb * k + 127) / 255);
    }
  }
  const int rows = std::min(h, image->height()), cols = std::min(w, image->width());
  // Without a compositor alpha would show as black: the shape keeps the
  // pixels of alpha >= 128 and those are drawn over the backdrop colour.
  QImage& shape = impl_->shape;
  const ScreenRect solid = impl_->solid;
  {
    if (shape.size() != size) {
      shape = QImage(w, h, QImage::Format_Mono);
      // Index 1 (colour1, black) marks the pixels the region keeps.
      shape.setColorCount(2);
      shape.setColor(0, qRgb(255, 255, 255));
      shape.setColor(1, qRgb(0, 0, 0));
    }
    shape.fill(0);
  }
  for (int y = 0; y < rows; ++y) {
    const uint32_t* s = pixels + static_cast<size_t>(y) * stride;
    auto* d = reinterpret_cast<uint32_t*>(image->scanLine(y));
    uchar* m = shape.scanLine(y);
    for (int x = 0; x < cols; ++x) {
      uint32_t p = s[x];
      uint32_t a = p >> 24;
      uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
      if (!premultiplied) {
        r = (r * a + 127) / 255, g = (g * a + 127) / 255, b = (b * a + 127) / 255;
      }
      if (a >= keep_alpha || (x >= solid.x && x < solid.x + solid.w && y >= solid.y && y < solid.y + solid.h))
        m[x >> 3] |= static_cast<uchar>(0x80 >> (x & 7));
      if (blend) {
        r = std::min(255u, r + add_r[a]), g = std::min(255u, g + add_g[a]), b = std::min(255u, b + add_b[a]);
        a = 255;
      } else if (opaque_target) {
        a = 255;
      }
      d[x] = (a << 24) | (r << 16) | (g << 8) | b;
    }
  }
  store.endPaint();
  // The region is rebuilt only when the shape changed: most repaints keep it.
  if (!impl_->masked || !SameBits(shape, impl_->last_shape)) {
    impl_->mask = QRegion(QBitmap::fromImage(shape));
    impl_->masked = true;
    impl_->last_shape = shape.copy();
    win.setMask(impl_->mask);
  }
  store.flush(QRegion(all));
  if (win.isExposed()) PictureOnScreen();
}

void SetOnScreenObserver(std::function<void()> observer) { OnScreenObserver() = std::move(observer); }

void SetInputObserver(std::function<void()> observer) { InputObserver() = std::move(observer); }

void SetApplicationIcon(std::string_view png) {
  if (!EnsureGuiApplication()) return;
  const QImage image = QImage::fromData(reinterpret_cast<const uchar*>(png.data()), static_cast<int>(png.size()), "PNG");
  if (!image.isNull()) QGuiApplication::setWindowIcon(QIcon(QPixmap::fromImage(image)));
}

}  // namespace lyravox
