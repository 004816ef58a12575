/*
 * Answers monitor, work-area, cursor, double-click and clipboard questions through Qt's
 * QGuiApplication and turns Qt's QRect and QPoint into the program's ScreenRect and ScreenPoint.
 * Every Qt-backed function first calls EnsureGuiApplication and returns a fixed value when it
 * fails: a 1024x768 rectangle at the origin, 500 ms, or empty text. ScreenOf picks the screen for
 * a rectangle, and MonitorRect, WorkArea, TaskbarRect and KeepOnMonitor all build on that choice.
 */
#include "platform/ui/desktop.h"

#include <QClipboard>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QStyleHints>
#include <algorithm>

#include "platform/ui/gui_application.h"

namespace lyravox {

namespace {

ScreenRect ToRect(const QRect& r) { return {r.x(), r.y(), r.width(), r.height()}; }

// The screen sharing the largest area with rect, else the one nearest its centre.
QScreen* ScreenOf(const ScreenRect& rect) {
  if (!EnsureGuiApplication()) return nullptr;
  // Width and height are raised to at least 1, so a point such as the cursor's 1x1 rectangle still
  // intersects the screen under it.
  const QRect want(rect.x, rect.y, std::max(1, rect.w), std::max(1, rect.h));
  QScreen* best = nullptr;
  int64_t best_area = 0;
  int64_t best_distance = INT64_MAX;
  for (QScreen* s : QGuiApplication::screens()) {
    const QRect g = s->geometry();
    const QRect common = g.intersected(want);
    // The area is computed in 64 bits so that large screen products cannot overflow int.
    const int64_t area = common.isEmpty() ? 0 : int64_t{common.width()} * common.height();
    const QPoint c = want.center();
    // dx is how far the centre lies outside the screen's horizontal span, and 0 when it is inside.
    // QRect's right() is left + width - 1.
    const int64_t dx = c.x() < g.left() ? g.left() - c.x() : c.x() > g.right() ? c.x() - g.right() : 0;
    const int64_t dy = c.y() < g.top() ? g.top() - c.y() : c.y() > g.bottom() ? c.y() - g.bottom() : 0;
    const int64_t distance = dx * dx + dy * dy;
    // A larger shared area always wins. Distance only decides while no screen overlaps at all. For
    // example, 300 px² on screen A and 700 px² on screen B gives B.
    if (area > best_area || (best_area == 0 && area == 0 && distance < best_distance)) {
      best = s, best_area = area, best_distance = distance;
    }
  }
  return best ? best : QGuiApplication::primaryScreen();
}

}  // namespace

ScreenRect MonitorRect(const ScreenRect& rect) {
  QScreen* s = ScreenOf(rect);
  return s ? ToRect(s->geometry()) : ScreenRect{0, 0, 1024, 768};
}

ScreenRect MonitorRectAtCursor() {
  ScreenPoint p = CursorPosition();
  return MonitorRect({p.x, p.y, 1, 1});
}

ScreenRect WorkArea(const ScreenRect& rect) {
  QScreen* s = ScreenOf(rect);
  return s ? ToRect(s->availableGeometry()) : ScreenRect{0, 0, 1024, 768};
}

ScreenRect TaskbarRect(const ScreenRect& rect) {
  // For a 1920x1080 monitor with a work area of 0,0,1920,1040, the bottom strip is 0,1040,1920,40
  // and the other three strips have zero size.
  const ScreenRect m = MonitorRect(rect), w = WorkArea(rect);
  // The four strips between the monitor's and the work area's edges.
  const ScreenRect strips[] = {{m.x, m.y, m.w, w.y - m.y},
                               {m.x, w.y + w.h, m.w, m.y + m.h - (w.y + w.h)},
                               {m.x, m.y, w.x - m.x, m.h},
                               {w.x + w.w, m.y, m.x + m.w - (w.x + w.w), m.h}};
  ScreenRect best;
  for (const ScreenRect& s : strips) {
    // Strips with no positive size are skipped. The strict comparison keeps the first of equally
    // large strips, in the order top, bottom, left, right.
    if (s.w > 0 && s.h > 0 && int64_t{s.w} * s.h > int64_t{best.w} * best.h) best = s;
  }
  return best;
}

ScreenRect KeepOnMonitor(const ScreenRect& rect) {
  const ScreenRect m = MonitorRect(rect);
  ScreenRect r = rect;
  r.w = std::min(r.w, m.w);
  r.h = std::min(r.h, m.h);
  r.x = std::max(r.x, m.x);
  r.y = std::max(r.y, m.y);
  // Example: a monitor spanning x 0..1920 and a rect with x=1800 and w=400 give x = 1920 - 400 =
  // 1520.
  if (r.x + r.w > m.x + m.w) r.x = m.x + m.w - r.w;
  if (r.y + r.h > m.y + m.h) r.y = m.y + m.h - r.h;
  return r;
}

ScreenPoint CursorPosition() {
  if (!EnsureGuiApplication()) return {};
  const QPoint p = QCursor::pos();
  return {p.x(), p.y()};
}

int DoubleClickTimeMs() {
  if (!EnsureGuiApplication()) return 500;
  return QGuiApplication::styleHints()->mouseDoubleClickInterval();
}

std::u16string ClipboardText() {
  if (!EnsureGuiApplication()) return {};
  const QString text = QGuiApplication::clipboard()->text();
  // QString holds UTF-16, so its code units are copied as they are; size() counts code units, not
  // characters.
  return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size()));
}

void SetClipboardText(const std::u16string& text) {
  if (!EnsureGuiApplication()) return;
  QGuiApplication::clipboard()->setText(QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())));
}

}  // namespace lyravox
