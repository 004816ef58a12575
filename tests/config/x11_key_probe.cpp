// A stand-in for "another program" in the global-key test: an X window that
// takes the keyboard focus and prints every key press it receives as
// "<keysym in hex> <modifier state>" on its own line, after a first "ready".
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cstdio>
#include <cstdlib>

int main() {
  xcb_connection_t* conn = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(conn)) return 1;
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(conn)).data;
  const xcb_window_t window = xcb_generate_id(conn);
  const uint32_t events = XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
  xcb_create_window(conn, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 200, 100, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_EVENT_MASK, &events);
  xcb_map_window(conn, window);
  xcb_flush(conn);
  xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(conn);
  bool ready = false;
  while (xcb_generic_event_t* ev = xcb_wait_for_event(conn)) {
    const uint8_t type = ev->response_type & 0x7f;
    if (type == XCB_MAP_NOTIFY && !ready) {
      xcb_set_input_focus(conn, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
      free(xcb_get_input_focus_reply(conn, xcb_get_input_focus(conn), nullptr));  // round trip
      ready = true;
      std::printf("ready\n");
      std::fflush(stdout);
    } else if (type == XCB_KEY_PRESS) {
      auto* key = reinterpret_cast<xcb_key_press_event_t*>(ev);
      std::printf("%x %x\n", xcb_key_symbols_get_keysym(symbols, key->detail, 0), key->state);
      std::fflush(stdout);
    }
    free(ev);
  }
  xcb_key_symbols_free(symbols);
  xcb_disconnect(conn);
  return 0;
}
