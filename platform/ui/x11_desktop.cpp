/*
 * Reaches the X server through the xcb connection Qt already holds, and only when Qt runs on its
 * xcb platform; elsewhere these functions do little or nothing. Two lazily made SelectionWatch
 * objects track whether the compositing manager's selection and the XEmbed tray's selection have
 * an owner. Each is fed by XFixes events that Qt passes through a native event filter and calls
 * its handler when that changes. The skip functions write _NET_WM_STATE directly on an unmapped
 * window, or send the window manager a client message for a mapped one.
 */
#include "platform/ui/x11_desktop.h"

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/native_window.h"

namespace lyravox {

namespace {

xcb_connection_t* Connection() {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 ? x11->connection() : nullptr;
}

// only_if_exists is 0, so the server creates the atom if it is new; a failed request gives
// XCB_ATOM_NONE. Each call waits for one reply from the server.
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
  // The last colon is used, so a host before it is skipped. "host:0" without a dot gives 0, as
  // does an unset DISPLAY.
  const char* colon = std::strrchr(display, ':');
  const char* dot = colon ? std::strchr(colon, '.') : nullptr;
  return dot ? std::atoi(dot + 1) : 0;
}

// Watches who owns a selection of the screen (a compositing manager's
// _NET_WM_CM_S<n>, a tray's _NET_SYSTEM_TRAY_S<n>) through XFixes, without polling.
class SelectionWatch : public QAbstractNativeEventFilter {
 public:
  explicit SelectionWatch(const char* prefix) : prefix_(prefix) {}

  void Start() {
    conn_ = Connection();
    if (!conn_) return;  // no X11: the platform composites (or shows nothing at all)
    const int number = ScreenNumber();
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(conn_));
    // Stops at the last screen the server lists, so a number past the end uses the last root.
    for (int i = 0; i < number && it.rem > 1; ++i) xcb_screen_next(&it);
    const xcb_window_t root = it.data->root;
    // For example, the tray prefix on screen 1 gives "_NET_SYSTEM_TRAY_S1".
    selection_ = Atom(conn_, (prefix_ + std::to_string(number)).c_str());
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(conn_, &xcb_xfixes_id);
    if (ext && ext->present) {
      // XFixes expects its version to be queried before its other requests; the reply is awaited
      // and dropped.
      xcb_xfixes_query_version_reply_t* v =
          xcb_xfixes_query_version_reply(conn_, xcb_xfixes_query_version(conn_, 5, 0), nullptr);
      std::free(v);
      // The extension's event codes are offsets from this base.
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
    // The owner is read once here; afterwards only notify events change active_. Without XFixes,
    // this first answer stands for the run.
    active_ = r && r->owner != XCB_NONE;
    std::free(r);
    // The selection-input request has no reply, so this flush is what sends it.
    xcb_flush(conn_);
  }

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (!watching_ || type != "xcb_generic_event_t") return false;
    auto* ev = static_cast<xcb_generic_event_t*>(message);
    // The top bit of response_type marks events sent by another client, so it is masked off before
    // comparing with the base plus the notify offset.
    if ((ev->response_type & 0x7F) != first_event_ + XCB_XFIXES_SELECTION_NOTIFY) return false;
    auto* sel = reinterpret_cast<xcb_xfixes_selection_notify_event_t*>(ev);
    if (sel->selection != selection_) return false;
    // A destroyed owner window or a closed owner client counts as gone. A change from one owner to
    // another stays active and calls no handler.
    const bool active = sel->subtype == XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER && sel->owner != XCB_NONE;
    if (active != active_) {
      active_ = active;
      if (handler_) handler_();
    }
    return false;  // Qt's clipboard and tray watch selections too
  }

  // started keeps Start from running twice. active_ begins true, so the answer is true until Start
  // reads an owner, and it stays true without an X11 connection.
  bool started = false;
  bool active_ = true;
  std::function<void()> handler_;

 private:
  std::string prefix_;
  xcb_connection_t* conn_ = nullptr;
  xcb_atom_t selection_ = XCB_ATOM_NONE;
  uint8_t first_event_ = 0;
  bool watching_ = false;
};

SelectionWatch& Watch() {
  static SelectionWatch* watch = new SelectionWatch("_NET_WM_CM_S");  // the filter stays installed for the run
  return *watch;
}

SelectionWatch& TrayWatch() {
  static SelectionWatch* watch = new SelectionWatch("_NET_SYSTEM_TRAY_S");
  return *watch;
}

// Adds (or removes) the taskbar and pager skips in the _NET_WM_STATE of a window
// that is not mapped: the window manager reads them when the window maps.
void EditSkipStates(xcb_connection_t* c, xcb_window_t window, bool skip) {
  const xcb_atom_t state = Atom(c, "_NET_WM_STATE");
  const xcb_atom_t skips[] = {Atom(c, "_NET_WM_STATE_SKIP_TASKBAR"), Atom(c, "_NET_WM_STATE_SKIP_PAGER")};
  std::vector<xcb_atom_t> atoms;
  // Reads the state's atoms, drops both skip atoms and appends them again only when skip is set.
  // So each appears at most once however often this runs, and other states are written back as
  // they were.
  xcb_get_property_reply_t* r =
      xcb_get_property_reply(c, xcb_get_property(c, 0, window, state, XCB_ATOM_ATOM, 0, 64), nullptr);
  if (r && r->format == 32) {
    const auto* values = static_cast<const xcb_atom_t*>(xcb_get_property_value(r));
    // The value length is in bytes; four per atom.
    const int n = xcb_get_property_value_length(r) / 4;
    for (int i = 0; i < n; ++i) {
      if (values[i] != skips[0] && values[i] != skips[1]) atoms.push_back(values[i]);
    }
  }
  std::free(r);
  if (skip) atoms.insert(atoms.end(), std::begin(skips), std::end(skips));
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, state, XCB_ATOM_ATOM, 32, static_cast<uint32_t>(atoms.size()),
                      atoms.data());
  xcb_flush(c);
}

}  // namespace

void MarkSkipTaskbar(uint64_t window_id, bool skip) {
  if (xcb_connection_t* c = Connection()) EditSkipStates(c, static_cast<xcb_window_t>(window_id), skip);
}

void RequestSkipTaskbar(uint64_t window_id, bool skip) {
  xcb_connection_t* c = Connection();
  if (!c) return;
  // A mapped window's state belongs to the window manager: ask it (EWMH).
  xcb_client_message_event_t ev{};
  ev.response_type = XCB_CLIENT_MESSAGE;
  ev.format = 32;
  ev.window = static_cast<xcb_window_t>(window_id);
  ev.type = Atom(c, "_NET_WM_STATE");
  ev.data.data32[0] = skip ? 1 : 0;  // _NET_WM_STATE_ADD or _REMOVE
  ev.data.data32[1] = Atom(c, "_NET_WM_STATE_SKIP_TASKBAR");
  ev.data.data32[2] = Atom(c, "_NET_WM_STATE_SKIP_PAGER");
  ev.data.data32[3] = 1;  // a normal application
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
  for (int i = 0, n = ScreenNumber(); i < n && it.rem > 1; ++i) xcb_screen_next(&it);
  // Sent to the root with the substructure masks, where EWMH window managers take such requests.
  xcb_send_event(c, 0, it.data->root,
                 XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&ev));
  xcb_flush(c);
}

bool HeldByWindowManager(uint64_t window_id) {
  xcb_connection_t* c = Connection();
  if (!c) return false;
  const xcb_atom_t wm_state = Atom(c, "WM_STATE");
  xcb_get_property_reply_t* r = xcb_get_property_reply(
      c, xcb_get_property(c, 0, static_cast<xcb_window_t>(window_id), wm_state, wm_state, 0, 2), nullptr);
  bool held = false;
  if (r && r->format == 32 && xcb_get_property_value_length(r) >= 4) {
    const uint32_t state = *static_cast<const uint32_t*>(xcb_get_property_value(r));
    held = state == 1 || state == 3;  // NormalState, IconicState
  }
  std::free(r);
  return held;
}

void WatchCompositor() {
  SelectionWatch& w = Watch();
  // Without qGuiApp the watch stays unstarted, so a later call can still start it.
  if (w.started || !qGuiApp) return;
  w.started = true;
  w.Start();
}

void SetCompositorChangedHandler(std::function<void()> handler) { Watch().handler_ = std::move(handler); }

namespace {

// The same lazy start serves both tray entry points, whichever comes first.
SelectionWatch& StartedTrayWatch() {
  SelectionWatch& w = TrayWatch();
  if (!w.started && qGuiApp) {
    w.started = true;
    w.Start();
  }
  return w;
}

}  // namespace

void SetTrayHostChangedHandler(std::function<void()> handler) { StartedTrayWatch().handler_ = std::move(handler); }

std::optional<bool> XEmbedTrayPresent() {
  // Off X11 this gives nullopt, so TrayIcon::HostAvailable falls back to the module's answer.
  if (!Connection()) return std::nullopt;
  return StartedTrayWatch().active_;
}

bool CompositorActive() {
  // The result is what Start read or what the last change event set.
  WatchCompositor();
  return Watch().active_;
}

}  // namespace lyravox
