/*
 * Sends test input to a NativeWindow through Qt's own event path: the Qt window is found by its
 * platform id, QTest delivers mouse events to it, and QWindow::close raises the close request.
 * FlushDeferredDeletes then runs the deletions that ~NativeWindow put off when a window was
 * deleted inside one of its own events.
 */
#include "platform/ui/testing/input_injection.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QTest>
#include <QWindow>

namespace lyravox {

namespace {

// Compares each Qt window's id with the NativeWindow's platform id; returns null when no window
// matches, and every injector then does nothing.
QWindow* QtWindowOf(NativeWindow& window) {
  for (QWindow* w : QGuiApplication::allWindows()) {
    if (w->winId() == window.PlatformId()) return w;
  }
  return nullptr;
}

}  // namespace

void InjectMouse(NativeWindow& window, MouseAction action, MouseButton button, int x, int y) {
  QWindow* target = QtWindowOf(window);
  if (!target) return;
  const Qt::MouseButton b = button == MouseButton::kLeft    ? Qt::LeftButton
                            : button == MouseButton::kRight ? Qt::RightButton
                            : button == MouseButton::kMiddle ? Qt::MiddleButton
                                                              : Qt::NoButton;
  const QPoint at(x, y);
  // Wheel and leave actions are not injected; they fall through and do nothing.
  switch (action) {
    case MouseAction::kPress: QTest::mousePress(target, b, {}, at); break;
    case MouseAction::kRelease: QTest::mouseRelease(target, b, {}, at); break;
    case MouseAction::kMove: QTest::mouseMove(target, at); break;
    default: break;
  }
}

// Sends only the posted DeferredDelete events, for every receiver (null), so windows released with
// deleteLater are deleted here.
void FlushDeferredDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

void InjectCloseRequest(NativeWindow& window) {
  // The platform window's close goes the way the window manager's does.
  if (QWindow* target = QtWindowOf(window)) target->close();
}

}  // namespace lyravox
