#include "platform/ui/x11_desktop.h"

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/ui/native_window.h"

namespace lyravox {

namespace {

xcb_connection_t* Connection() {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 ? x11->connection() : nullptr;
}

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
  xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
  xcb_atom_t atom = r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
  std::free(r);
  return atom;
}

// The screen number of $DISPLAY (":0.1" is screen 1).
int ScreenNumber() {
  const char* display = std::getenv("DISPLAY");
  if (!display) return 0;
  const char* colon = std::strrchr(display, ':');
  const char* dot = colon ? std::strchr(colon, '.') : nullptr;
  return dot ? std::atoi(dot + 1) : 0;
}

class CompositorWatch : public QAbstractNativeEventFilter {
 public:
  void Start() {
    conn_ = Connection();
    if (!conn_) return;  // no X11: the platform composites (or shows nothing at all)
    const int number = ScreenNumber();
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(conn_));
    for (int i = 0; i < number && it.rem > 1; ++i) xcb_screen_next(&it);
    const xcb_window_t root = it.data->root;
    selection_ = Atom(conn_, ("_NET_WM_CM_S" + std::to_string(number)).c_str());
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(conn_, &xcb_xfixes_id);
    if (ext && ext->present) {
      xcb_xfixes_query_version_reply_t* v =
          xcb_xfixes_query_version_reply(conn_, xcb_xfixes_query_version(conn_, 5, 0), nullptr);
      std::free(v);
      first_event_ = ext->first_event;
      xcb_xfixes_select_selection_input(conn_, root, selection_,
                                        XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                            XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                            XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
      watching_ = true;
      qGuiApp->installNativeEventFilter(this);
    }
    xcb_get_selection_owner_reply_t* r =
        xcb_get_selection_owner_reply(conn_, xcb_get_selection_owner(conn_, selection_), nullptr);
    active_ = r && r->owner != XCB_NONE;
    std::free(r);
    xcb_flush(conn_);
  }

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (!watching_ || type != "xcb_generic_event_t") return false;
    auto* ev = static_cast<xcb_generic_event_t*>(message);
    if ((ev->response_type & 0x7F) != first_event_ + XCB_XFIXES_SELECTION_NOTIFY) return false;
    auto* sel = reinterpret_cast<xcb_xfixes_selection_notify_event_t*>(ev);
    if (sel->selection != selection_) return false;
    const bool active = sel->subtype == XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER && sel->owner != XCB_NONE;
    if (active != active_) {
      active_ = active;
      if (handler_) handler_();
    }
    return false;  // Qt's clipboard may watch selections too
  }

  bool started = false;
  bool active_ = true;
  std::function<void()> handler_;

 private:
  xcb_connection_t* conn_ = nullptr;
  xcb_atom_t selection_ = XCB_ATOM_NONE;
  uint8_t first_event_ = 0;
  bool watching_ = false;
};

CompositorWatch& Watch() {
  static CompositorWatch* watch = new CompositorWatch;  // the filter stays installed for the run
  return *watch;
}

}  // namespace

void MarkSkipTaskbar(uint64_t window_id) {
  xcb_connection_t* c = Connection();
  if (!c) return;
  const xcb_atom_t state = Atom(c, "_NET_WM_STATE");
  const xcb_atom_t values[] = {Atom(c, "_NET_WM_STATE_SKIP_TASKBAR"), Atom(c, "_NET_WM_STATE_SKIP_PAGER")};
  xcb_change_property(c, XCB_PROP_MODE_APPEND, static_cast<xcb_window_t>(window_id), state, XCB_ATOM_ATOM, 32, 2, values);
  xcb_flush(c);
}

void WatchCompositor() {
  CompositorWatch& w = Watch();
  if (w.started || !qGuiApp) return;
  w.started = true;
  w.Start();
}

void SetCompositorChangedHandler(std::function<void()> handler) { Watch().handler_ = std::move(handler); }

bool CompositorActive() {
  WatchCompositor();
  return Watch().active_;
}

}  // namespace lyravox
