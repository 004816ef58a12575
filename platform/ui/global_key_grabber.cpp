/*
 * Grabs global shortcut keys on the X server's root window through XCB, on a connection and thread
 * of its own. Start connects, reads the modifier mapping, grabs the current keys and then runs Run
 * on the thread. SetKeys replaces the key list and regrabs, and Stop wakes the thread through a
 * pipe, joins it, ungrabs and disconnects. Virtual-key codes become keysyms and then keycodes, and
 * by_keycode maps a pressed keycode back to its Key. The mutex guards keys, grabs and by_keycode,
 * which the caller's thread and the event thread share.
 */
#include "platform/ui/global_key_grabber.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cerrno>
#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>

namespace lyravox {

namespace {

// These flags live in the top bits of Key::modifiers. OurMods builds the same form from an X
// state, so the two can be compared directly.
constexpr uint32_t kShift = 0x80000000u, kCtrl = 0x40000000u, kAlt = 0x20000000u;

// X keysyms of a virtual-key code; empty when the key has no X equivalent.
std::vector<xcb_keysym_t> KeysymsOf(uint16_t vk) {
  if (vk >= '0' && vk <= '9') return {vk};
  // Example: 'A' (65) gives 97, the lower-case keysym.
  if (vk >= 'A' && vk <= 'Z') return {static_cast<xcb_keysym_t>(vk + 32u)};  // keymaps list the lower case
  // Example: vk 100 gives 0xffb4, KP_4.
  if (vk >= 96 && vk <= 105) return {0xffb0u + (vk - 96u)};                     // KP_0..KP_9
  // Example: vk 112 gives 0xffbe (F1), and vk 135 gives 0xffd5 (F24).
  if (vk >= 112 && vk <= 135) return {0xffbeu + (vk - 112u)};                   // F1..F24
  switch (vk) {
    case 13: return {0xff0d, 0xff8d};  // Return, KP_Enter
    case 32: return {0x20};
    case 33: return {0xff55};  // Prior
    case 34: return {0xff56};  // Next
    case 35: return {0xff57};  // End
    case 36: return {0xff50};  // Home
    case 37: return {0xff51};  // Left
    case 38: return {0xff52};  // Up
    case 39: return {0xff53};  // Right
    case 40: return {0xff54};  // Down
    case 45: return {0xff63};  // Insert
    case 46: return {0xffff};  // Delete
    case 47: return {0xff6a};  // Help
    case 107: return {0xffab};  // KP_Add
    case 108: return {0xffac};  // KP_Separator
    case 109: return {0xffad};  // KP_Subtract
    case 110: return {0xffae};  // KP_Decimal
    case 111: return {0xffaf};  // KP_Divide
    case 173: return {0x1008ff12};  // XF86AudioMute
    case 174: return {0x1008ff11};  // XF86AudioLowerVolume
    case 175: return {0x1008ff13};  // XF86AudioRaiseVolume
    case 176: return {0x1008ff17};  // XF86AudioNext
    case 177: return {0x1008ff16};  // XF86AudioPrev
    case 178: return {0x1008ff15};  // XF86AudioStop
    case 179: return {0x1008ff14, 0x1008ff31};  // XF86AudioPlay, XF86AudioPause
    default: return {};
  }
}

// A single X passive grab. Ungrabbing needs the same keycode and modifier mask that were used to
// grab.
struct Grab {
  xcb_keycode_t keycode;
  uint16_t mods;  // X modifier mask, or XCB_MOD_MASK_ANY
};

}  // namespace

struct GlobalKeyGrabber::Impl {
  Handler handler;
  xcb_connection_t* conn = nullptr;
  xcb_window_t root = 0;
  xcb_key_symbols_t* symbols = nullptr;
  // These defaults hold until ReadModifierMapping finds the modifiers that Alt and NumLock are
  // actually bound to.
  uint16_t alt_mask = XCB_MOD_MASK_1;
  uint16_t num_lock_mask = XCB_MOD_MASK_2;
  // Stop writes to wake[1]; Run polls wake[0] and returns on any activity.
  int wake[2] = {-1, -1};
  std::thread thread;

  std::mutex mutex;  // guards what follows
  std::vector<Key> keys;
  std::vector<Grab> grabs;
  // Maps each keycode to every distinct Key that has a successful grab on it. HandlePress looks
  // presses up here.
  std::multimap<xcb_keycode_t, Key> by_keycode;

  uint16_t XMods(uint32_t modifiers) const {
    uint16_t m = 0;
    if (modifiers & kShift) m |= XCB_MOD_MASK_SHIFT;
    if (modifiers & kCtrl) m |= XCB_MOD_MASK_CONTROL;
    if (modifiers & kAlt) m |= alt_mask;
    return m;
  }
  uint32_t OurMods(uint16_t state) const {
    uint32_t m = 0;
    if (state & XCB_MOD_MASK_SHIFT) m |= kShift;
    if (state & XCB_MOD_MASK_CONTROL) m |= kCtrl;
    if (state & alt_mask) m |= kAlt;
    return m;
  }
  // Any modifier bits beyond the ones we grab with (Super, AltGr, ...).
  uint16_t ForeignMods(uint16_t state) const {
    // Lock and NumLock count as known, so CapsLock or NumLock being on never blocks a match. The
    // 0xFF mask keeps only the eight modifier bits and drops the mouse-button bits.
    const uint16_t known = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | alt_mask | XCB_MOD_MASK_LOCK | num_lock_mask;
    return state & 0xFF & static_cast<uint16_t>(~known);
  }

  // Resets to the defaults first, so a failed reply leaves Mod1 and Mod2. Each of the eight
  // modifiers lists per keycodes, and the first four keysym columns are checked. NumLock takes the
  // last modifier holding Num_Lock, while Alt takes the first one holding Alt_L or Alt_R. symbols
  // must already be current.
  void ReadModifierMapping() {
    alt_mask = XCB_MOD_MASK_1;
    num_lock_mask = XCB_MOD_MASK_2;
    auto* reply = xcb_get_modifier_mapping_reply(conn, xcb_get_modifier_mapping(conn), nullptr);
    if (!reply) return;
    const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(reply);
    const int per = reply->keycodes_per_modifier;
    const int total = xcb_get_modifier_mapping_keycodes_length(reply);
    bool alt_found = false;
    for (int mod = 0; mod < 8; ++mod) {
      for (int i = 0; i < per && mod * per + i < total; ++i) {
        const xcb_keycode_t code = codes[mod * per + i];
        if (code == 0) continue;
        for (int col = 0; col < 4; ++col) {
          const xcb_keysym_t sym = xcb_key_symbols_get_keysym(symbols, code, col);
          if (sym == 0xff7f) num_lock_mask = static_cast<uint16_t>(1u << mod);
          if (!alt_found && (sym == 0xffe9 || sym == 0xffea)) {  // Alt_L, Alt_R
            alt_mask = static_cast<uint16_t>(1u << mod);
            alt_found = true;
          }
        }
      }
    }
    free(reply);
  }

  void UngrabAll() {
    for (const Grab& g : grabs) xcb_ungrab_key(conn, g.keycode, root, g.mods);
    grabs.clear();
    by_keycode.clear();
  }

  // The grabs the keys need on the current keymap: every keycode of every
  // keysym, each with the CapsLock/NumLock variants.
  std::vector<std::pair<Grab, Key>> Wanted() {
    std::vector<std::pair<Grab, Key>> wanted;
    for (const Key& key : keys) {
      for (xcb_keysym_t sym : KeysymsOf(key.virtual_key)) {
        // The list ends with XCB_NO_SYMBOL and must be freed by the caller. It is null when no key
        // on the current keymap produces the keysym.
        xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, sym);
        if (!codes) continue;
        for (xcb_keycode_t* c = codes; *c != XCB_NO_SYMBOL; ++c) {
          if (key.any_modifiers) {
            // A single AnyModifier grab covers every modifier state, so no lock variants are
            // needed.
            wanted.push_back({{*c, XCB_MOD_MASK_ANY}, key});
            continue;
          }
          const uint16_t base = XMods(key.modifiers);
          // X matches the exact modifier state, so without these variants the shortcut would not
          // fire while CapsLock or NumLock is on. Example: Ctrl+Alt with NumLock on Mod2 gives
          // Control|Mod1, plus Lock, plus Mod2, plus Lock|Mod2.
          for (uint16_t lock : {uint16_t(0), uint16_t(XCB_MOD_MASK_LOCK), num_lock_mask,
                                uint16_t(XCB_MOD_MASK_LOCK | num_lock_mask)})
            wanted.push_back({{*c, static_cast<uint16_t>(base | lock)}, key});
        }
        free(codes);
      }
    }
    return wanted;
  }

  // Brings the grabs in line with keys (mutex held). Grabs that stay are not
  // touched, so a keymap change never opens a moment in which a held grab is
  // missing. Returns how many keys have at least one grab.
  int Regrab() {
    // Several keys may want the same grab, so wanted can hold duplicates.
    const auto wanted = Wanted();
    auto wanted_has = [&](const Grab& g) {
      for (const auto& [w, key] : wanted)
        if (w.keycode == g.keycode && w.mods == g.mods) return true;
      return false;
    };
    std::vector<Grab> kept;
    for (const Grab& g : grabs) {
      if (wanted_has(g))
        kept.push_back(g);
      else
        xcb_ungrab_key(conn, g.keycode, root, g.mods);
    }
    grabs = kept;
    // by_keycode is rebuilt from scratch, because a kept grab may now serve a different key.
    by_keycode.clear();
    std::vector<const Key*> grabbed_keys;
    for (const auto& [w, key] : wanted) {
      bool held = false;
      for (const Grab& g : grabs) held |= (g.keycode == w.keycode && g.mods == w.mods);
      if (!held) {
        // Checked, so a refusal is seen at once. The keyboard is grabbed in sync mode: after a
        // press it stays frozen until HandlePress calls xcb_allow_events.
        xcb_generic_error_t* error = xcb_request_check(
            conn, xcb_grab_key_checked(conn, 0, root, w.mods, w.keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_SYNC));
        // A refused grab adds neither a mapping nor a count. A key is still counted when any other
        // of its grabs succeeds.
        if (error) {  // another program holds this combination
          free(error);
          continue;
        }
        grabs.push_back(w);
      }
      // Each key is mapped once per keycode, even though its four lock variants share that
      // keycode.
      bool mapped = false;
      auto [it, end] = by_keycode.equal_range(w.keycode);
      for (; it != end; ++it) mapped |= (it->second == key);
      if (!mapped) by_keycode.emplace(w.keycode, key);
      bool counted = false;
      for (const Key* k : grabbed_keys) counted |= (*k == key);
      if (!counted) grabbed_keys.push_back(&key);
    }
    // A round trip, so that the server has applied every change before we return.
    free(xcb_get_input_focus_reply(conn, xcb_get_input_focus(conn), nullptr));
    return static_cast<int>(grabbed_keys.size());
  }

  void HandlePress(const xcb_key_press_event_t* ev) {
    // These are the press's Shift, Ctrl and Alt only; CapsLock and NumLock are ignored here.
    const uint32_t mods = OurMods(ev->state);
    const bool foreign = ForeignMods(ev->state) != 0;
    int vk = -1;
    {
      std::lock_guard lock(mutex);
      auto [it, end] = by_keycode.equal_range(ev->detail);
      for (; it != end; ++it) {
        // An any_modifiers key matches in every state. Other keys need exactly their
        // Shift/Ctrl/Alt set and no foreign modifier. The first match in multimap order wins.
        if (it->second.any_modifiers || (!foreign && it->second.modifiers == mods)) {
          vk = it->second.virtual_key;
          break;
        }
      }
    }
    // The handler runs on the grabber thread, outside the mutex, so it can call SetKeys without
    // locking itself out.
    const bool used = vk >= 0 && handler && handler(static_cast<uint16_t>(vk), mods);
    // This call must follow every grabbed press, or the keyboard stays frozen. A consumed press is
    // swallowed; otherwise it is replayed to the focused window as if it had never been grabbed.
    xcb_allow_events(conn, used ? XCB_ALLOW_ASYNC_KEYBOARD : XCB_ALLOW_REPLAY_KEYBOARD, ev->time);
    xcb_flush(conn);
  }

  void Run() {
    pollfd fds[2] = {{xcb_get_file_descriptor(conn), POLLIN, 0}, {wake[0], POLLIN, 0}};
    for (;;) {
      // Events already read into xcb's queue do not make the socket readable, so the queue is
      // drained before poll blocks.
      while (xcb_generic_event_t* ev = xcb_poll_for_event(conn)) {
        // The top bit only marks events sent by other clients and is masked off.
        const uint8_t type = ev->response_type & 0x7f;
        if (type == XCB_KEY_PRESS) {
          HandlePress(reinterpret_cast<xcb_key_press_event_t*>(ev));
        } else if (type == XCB_MAPPING_NOTIFY) {
          auto* m = reinterpret_cast<xcb_mapping_notify_event_t*>(ev);
          // After a keyboard or modifier mapping change, the keysym table is refreshed, then the
          // modifier masks, then the grabs, in that order.
          if (m->request != XCB_MAPPING_POINTER) {
            std::lock_guard lock(mutex);
            xcb_refresh_keyboard_mapping(symbols, m);
            ReadModifierMapping();
            Regrab();
          }
        }
        free(ev);
      }
      if (xcb_connection_has_error(conn)) return;
      if (poll(fds, 2, -1) < 0 && errno != EINTR) return;
      // Any activity on the wake pipe ends the thread; Stop uses this.
      if (fds[1].revents) return;
    }
  }
};

// Only the handler is stored here; nothing touches the X server until Start.
GlobalKeyGrabber::GlobalKeyGrabber(Handler handler) : impl_(std::make_unique<Impl>()) {
  impl_->handler = std::move(handler);
}

GlobalKeyGrabber::~GlobalKeyGrabber() { Stop(); }

// With an empty display the DISPLAY variable must be set; xcb_connect then uses it, and
// screen_number selects the root window.
bool GlobalKeyGrabber::Start(const std::string& display) {
  if (Running()) return true;
  Impl& d = *impl_;
  int screen_number = 0;
  const char* name = display.empty() ? nullptr : display.c_str();
  if (!name) {
    const char* env = std::getenv("DISPLAY");
    if (!env || !*env) return false;
  }
  d.conn = xcb_connect(name, &screen_number);
  if (!d.conn || xcb_connection_has_error(d.conn)) {
    if (d.conn) xcb_disconnect(d.conn);
    d.conn = nullptr;
    return false;
  }
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(d.conn));
  for (int i = 0; i < screen_number && it.rem; ++i) xcb_screen_next(&it);
  // The pipe is opened with O_CLOEXEC, so its descriptors do not leak into child processes.
  if (!it.rem || pipe2(d.wake, O_CLOEXEC) != 0) {
    xcb_disconnect(d.conn);
    d.conn = nullptr;
    return false;
  }
  d.root = it.data->root;
  d.symbols = xcb_key_symbols_alloc(d.conn);
  {
    std::lock_guard lock(d.mutex);
    d.ReadModifierMapping();
    d.Regrab();
  }
  // The thread captures d by reference. This holds because the destructor calls Stop, which joins
  // the thread before impl_ is freed.
  d.thread = std::thread([&d] { d.Run(); });
  return true;
}

// The thread is joined before the ungrab and the disconnect, so only one thread still uses the
// connection when it is torn down.
void GlobalKeyGrabber::Stop() {
  Impl& d = *impl_;
  if (!d.conn) return;
  const char byte = 1;
  (void)!write(d.wake[1], &byte, 1);
  if (d.thread.joinable()) d.thread.join();
  {
    std::lock_guard lock(d.mutex);
    d.UngrabAll();
  }
  xcb_flush(d.conn);
  xcb_key_symbols_free(d.symbols);
  d.symbols = nullptr;
  xcb_disconnect(d.conn);
  d.conn = nullptr;
  close(d.wake[0]);
  close(d.wake[1]);
  d.wake[0] = d.wake[1] = -1;
}

bool GlobalKeyGrabber::Running() const { return impl_->conn != nullptr; }

// Keys are stored even while stopped, so a later Start grabs them; 0 is returned then. The result
// counts the keys that hold at least one grab, so keys with no keycode or taken by another program
// are not counted.
int GlobalKeyGrabber::SetKeys(const std::vector<Key>& keys) {
  Impl& d = *impl_;
  std::lock_guard lock(d.mutex);
  d.keys = keys;
  if (!d.conn) return 0;
  return d.Regrab();
}

}  // namespace lyravox
