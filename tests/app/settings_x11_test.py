#!/usr/bin/env python3
"""The settings dialog of the running program on a real X server (Xvfb),
opened from the main window's menu with the keyboard: a snapshot of every page
(LYRAVOX_X11_KEEP=1 keeps them for a look), a body colour repainting the
main window at once, a hotkey captured on the keyboard
page and then run through the program's own X grab from anywhere, and a file
type associated and given back in the temporary XDG home.
(tests/views/settings_x11_test.cpp drives the dialog alone, with a keyboard of
its own; here it is the program's, wired to the player.)
Exits 77 (CTest: skipped, with the reason printed) where Xvfb cannot start.

usage: settings_x11_test.py PROGRAM
"""
import os
import shutil
import sys
import xml.etree.ElementTree as ET

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import lyravox_harness as harness  # noqa: E402  (Xvfb, the bus, the program, xdotool)
from x11_pictures import read_png  # noqa: E402

check, wait_for, xdotool, playerctl = harness.check, harness.wait_for, harness.xdotool, harness.playerctl

# The parts the program names (views/settings): the keyboard page's key field
# of "volume up" (hotkey 7), the association page's first type (AAC), the
# theme page's dark red body swatch (14).
VOLUME_UP_FIELD = "keyboard.hotkey_field.7"
AAC_ROW = "associations.type.0"
DARK_RED_SWATCH = "theme.body.14"
PAGE_NAMES = ("general", "keyboard", "associations", "theme")
CTRL, ALT = 0x40000000, 0x20000000  # config/keyboard.h


def named_window(env, title):
    """Whether a window titled `title` is visible."""
    for wid in xdotool(env, "search", "--onlyvisible", "--name", "LyraVox").stdout.split():
        if xdotool(env, "getwindowname", wid).stdout.strip() == title:
            return True
    return False


def settled(window):
    """The dialog is open and still: no zoom, no page fade, no capture blinking."""
    state = window["state"]
    return state["open_state"] == 0 and state["page"] == state["target_page"] and state["page_fade"] == 255


def show_page(program, page):
    """Clicks a tab and waits until its page is shown and settled, with the pointer off the
    items; the picture of it, or None."""
    program.click("settings", f"tabs.{page}")
    # Off the items, into the client's far corner: no hover in the picture.
    dialog = program.describe("settings")
    program.move("settings", dialog["screen"][0] + dialog["client"][0] + 470, dialog["screen"][1] + dialog["client"][1] + 262)
    window = program.wait_state("settings", lambda w: settled(w) and w["state"]["page"] == page, 8)
    if not window:
        return None
    return open(os.path.join(program.snapshots, "settings.png"), "rb").read()


def open_settings_from_menu(program, env):
    """The main window's menu, by keyboard: 播放列表, 歌词信息, 软件设置."""
    main = program.describe("main")
    program.move("main", main["screen"][0] + 30, main["screen"][1] + 70)
    xdotool(env, "click", "3")
    menu = program.describe("menu")
    xdotool(env, "key", "--delay", "100", "Down", "Down", "Down", "Return")
    return menu


def mime_default(config_home, mime):
    """The default application of `mime` in the XDG home's mimeapps.list, or None."""
    try:
        text = open(os.path.join(config_home, "mimeapps.list"), encoding="utf-8").read()
    except OSError:
        return None
    section = None
    for line in text.splitlines():
        line = line.strip()
        if line.startswith("["):
            section = line
        elif section == "[Default Applications]" and line.startswith(mime + "="):
            return line.split("=", 1)[1].split(";")[0] or None
    return None


def main():
    program = sys.argv[1]
    return harness.with_display(("dbus-daemon", "playerctl"), "lyravox-settings-",
                                lambda work, display, bus_address, xvfb: run(program, work, display, bus_address))


def run(program, work, display, bus_address):
    env = harness.sandbox_env(work, display, bus_address, ("pages",))
    snapshots, config_home = os.path.join(work, "snapshots"), os.path.join(work, "config")
    root = os.path.join(work, "data", "Lyravox")
    os.makedirs(root)
    with open(os.path.join(root, "lyravox.cfg"), "w") as f:
        # No lyric lookups beyond the machine.
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n<lyravox_configuration version="1.0">'
                '<option lrclib_base=""/></lyravox_configuration>\n')

    first = harness.Program(program, env)
    main_rect = wait_for(lambda: harness.window_geometry(env, "LyraVox"), 15)
    if not check(main_rect is not None, "the main window shows"):
        first.stop()
        print(first.output())
        return 1

    check(open_settings_from_menu(first, env) is not None, "a right click opens the main window's menu")
    if not check(wait_for(lambda: named_window(env, "LyraVox 软件设置"), 5),
                 "the menu's 软件设置 opens the settings dialog"):
        first.stop()
        print(first.output())
        return 1

    # The dialog zooms open and takes the mouse once it stands still.
    check(first.wait_state("settings", settled, 8) is not None, "the dialog opens")

    # Every page, once its fade is over.
    pages = []
    for i, name in enumerate(PAGE_NAMES):
        data = show_page(first, i)
        if check(data is not None, f"the {name} page settles"):
            shutil.copy(os.path.join(snapshots, "settings.png"), os.path.join(work, "pages", name + ".png"))
        pages.append(data)
    check(len(set(pages)) == len(pages) and None not in pages, "the four pages differ")

    # On the theme page (shown last), a body swatch repaints the other windows at once.
    def main_body():
        main = first.describe("main")
        if not main:
            return None
        picture = read_png(os.path.join(snapshots, "main.png"))
        return picture.rgb(main["client"][0] + 10, main["client"][1] + 50)
    before = main_body()
    first.click("settings", DARK_RED_SWATCH)
    after = wait_for(lambda: (lambda c: c if c and c != before else None)(main_body()), 5, 0.2)
    check(before is not None and after is not None and after[0] > after[2],
          f"a body swatch repaints the main window at once ({before} -> {after})")

    # A hotkey captured on the keyboard page: volume up becomes CTRL+ALT+V,
    # grabbed at once; pressed from elsewhere the player's volume rises.
    playerctl(env, "volume", "0.5")
    check(wait_for(lambda: playerctl(env, "volume") == "0.500000", 5), "the volume starts at 50")
    show_page(first, 1)
    first.click("settings", VOLUME_UP_FIELD)
    check(first.wait_state("settings", lambda w: w["state"]["capture_row"] == 7) is not None,
          "a click on the key field waits for a key")
    xdotool(env, "key", "ctrl+alt+v")
    check(first.wait_state("settings", lambda w: w["state"]["capture_row"] == -1) is not None,
          "the key typed ends the wait")
    xdotool(env, "mousemove", "1200", "780")
    xdotool(env, "key", "ctrl+alt+v")
    check(wait_for(lambda: float(playerctl(env, "volume") or "nan") > 0.5, 5),
          f"the captured CTRL+ALT+V raises the volume from anywhere ({playerctl(env, 'volume')})")

    # An association: AAC given to the program, then given back.
    desktop_before = mime_default(config_home, "audio/aac")
    show_page(first, 2)
    first.click("settings", AAC_ROW)
    ours = wait_for(lambda: (mime_default(config_home, "audio/aac") or "").startswith("lyravox") and
                    mime_default(config_home, "audio/aac"), 10)
    check(bool(ours), f"a click on AAC makes the program its default ({mime_default(config_home, 'audio/aac')})")
    if ours:
        # Where the package installed the program, its entry serves instead.
        installed = [os.path.join(d, "applications", ours) for d in ("/usr/local/share", "/usr/share")]
        check(os.path.exists(os.path.join(work, "data", "applications", ours)) or any(map(os.path.exists, installed)),
              f"with its desktop file in the XDG home or installed ({ours})")
    # A pixel aside: two presses at one place in quick succession would be a double click.
    first.click("settings", AAC_ROW, offset=(1, 0))
    check(wait_for(lambda: mime_default(config_home, "audio/aac") == desktop_before, 10),
          f"a second click gives it back ({mime_default(config_home, 'audio/aac')})")

    # The menu's entry, checked while the dialog is open, closes it again.
    open_settings_from_menu(first, env)
    check(wait_for(lambda: not named_window(env, "LyraVox 软件设置"), 5), "and a second time closes it")
    status = first.stop()
    check(status == 0, f"SIGTERM ends the program cleanly (status {status})")
    # The captured key is kept with the configuration.
    config = os.path.join(root, "lyravox.cfg")
    if check(os.path.exists(config), "the configuration is saved"):
        hotkey = ET.parse(config).getroot().find("keyboard/hotkey[@id='7']")
        value = int(hotkey.get("value")) & 0xFFFFFFFF if hotkey is not None else None
        check(value == (ord("V") | CTRL | ALT), f"with CTRL+ALT+V for volume up ({value})")
    if harness.failures:
        print(first.output())
    return 1 if harness.failures else 0


if __name__ == "__main__":
    sys.exit(main())
