#!/usr/bin/env python3
"""The playlist window of the running program on a real X server (Xvfb),
driven by xdotool as a user would: a folder added through the folder dialog
(its path typed), pinyin initials in the quick search, an entry dragged to a
new place, the unplayable entries deleted, the views switched, a list renamed
in place, a title edited in the tag editor; the saved lists checked after
shutdown. Exits 77 (CTest: skipped, with the reason printed) where Xvfb cannot
start.

usage: playlist_x11_test.py PROGRAM
With LYRAVOX_TEST_PICTURES=DIR the window pictures and screenshots of the
run are kept in DIR; with LYRAVOX_TEST_COMPOSITOR=1 xcompmgr runs meanwhile.
"""
import os
import re
import shutil
import subprocess
import sys
import time
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import lyravox_harness as harness  # noqa: E402  (Xvfb, the bus, the program, tones)

check, wait_for, failures = harness.check, harness.wait_for, harness.failures
wav_frames, write_tone, Program = harness.wav_frames, harness.write_tone, harness.Program

# Client area inside the frame window the X server reports (GuiWindow's margins).
MARGIN_X, MARGIN_Y = 5, 20
# The playlist window's client rectangle, as the configuration places it.
LIST_X, LIST_Y, LIST_W, LIST_H = 300, 320, 400, 360


class Desktop:
    """xdotool on the test's display."""

    def __init__(self, env):
        self.env = env
        self.mapped = set()

    def run(self, *args):
        return subprocess.run(["xdotool", *args], env=self.env, capture_output=True, text=True, timeout=20)

    def window(self, name):
        """(x, y, w, h) of the client area of the visible window named `name`, or None."""
        ids = self.run("search", "--onlyvisible", "--name", "^" + name + "$").stdout.split()
        if not ids:
            return None
        shell = self.run("getwindowgeometry", "--shell", ids[0]).stdout
        values = dict(line.split("=", 1) for line in shell.split() if "=" in line)
        return (int(values["X"]) + MARGIN_X, int(values["Y"]) + MARGIN_Y, int(values["WIDTH"]) - 2 * MARGIN_X,
                int(values["HEIGHT"]) - 2 * MARGIN_Y)

    def any_window(self, name):
        return bool(self.run("search", "--onlyvisible", "--name", "^" + name + "$").stdout.split())

    def move(self, x, y):
        self.run("mousemove", str(x), str(y))
        time.sleep(0.05)

    def click(self, x, y, button=1):
        self.move(x, y)
        self.run("click", str(button))
        time.sleep(0.1)

    def key(self, *keys):
        for k in keys:
            self.run("key", k)
            time.sleep(0.08)

    def type(self, text):
        self.map_characters(text)
        self.run("type", "--delay", "40", text)
        time.sleep(0.1)

    def map_characters(self, text):
        """Gives the characters of text that the keymap lacks keys of their own
        (free keycodes, through xkbcomp), so that xdotool types them as plain
        keys: its own way, a key remapped for a moment, races the program's
        reading of the keymap. False when that cannot be done here."""
        needed = [c for c in dict.fromkeys(text) if not c.isascii() and c not in self.mapped]
        if not needed:
            return True
        if not shutil.which("xkbcomp"):
            return False
        display = self.env["DISPLAY"]
        keymap = subprocess.run(["xkbcomp", "-xkb", display, "-"], env=self.env, capture_output=True, text=True,
                                timeout=20).stdout
        start = keymap.find("xkb_symbols")
        end = keymap.find("\n};", start)
        if start < 0 or end < 0:
            return False
        codes = re.findall(r"<(\w+)>\s*=\s*(\d+);", keymap[:start])
        used = set(re.findall(r"key\s+<(\w+)>", keymap[start:]))
        free = [name for name, code in codes if name not in used and 8 <= int(code) <= 255]
        if len(free) < len(needed):
            return False
        keys = "".join(f"\n    key <{name}> {{ [ U{ord(c):04X} ] }};" for name, c in zip(free, needed))
        loaded = subprocess.run(["xkbcomp", "-", display], input=keymap[:end] + keys + keymap[end:], env=self.env,
                                capture_output=True, text=True, timeout=20)
        if loaded.returncode != 0:
            return False
        self.mapped.update(needed)
        time.sleep(0.3)  # the program reads the new keymap
        return True

    def accepts_focus(self, name):
        """Whether the window's WM_HINTS let a window manager give it the keyboard."""
        ids = self.run("search", "--onlyvisible", "--name", "^" + name + "$").stdout.split()
        if not ids or not shutil.which("xprop"):
            return None
        hints = subprocess.run(["xprop", "-id", ids[0], "WM_HINTS"], env=self.env, capture_output=True, text=True,
                               timeout=10).stdout
        return "accepts input or input focus: True" in hints or "input" not in hints

    def drag(self, x0, y0, x1, y1, steps=8):
        self.move(x0, y0)
        self.run("mousedown", "1")
        time.sleep(0.1)
        for i in range(1, steps + 1):
            self.move(x0 + (x1 - x0) * i // steps, y0 + (y1 - y0) * i // steps)
        time.sleep(0.1)
        self.run("mouseup", "1")
        time.sleep(0.15)


class Pictures:
    """The program's own window pictures (SIGUSR1) and screenshots of the screen."""

    def __init__(self, program, snapshots, env, keep):
        self.program, self.snapshots, self.env, self.keep = program, snapshots, env, keep

    def snapshot(self, name, label):
        """Writes every visible window; returns the path of window `name`'s picture."""
        for old in os.listdir(self.snapshots):
            os.remove(os.path.join(self.snapshots, old))
        if not self.program.describe(name):
            return None
        if self.keep:
            for f in os.listdir(self.snapshots):
                shutil.copy(os.path.join(self.snapshots, f), os.path.join(self.keep, label + "-" + f))
        return os.path.join(self.snapshots, name + ".png")

    def screen(self, label):
        if self.keep and shutil.which("import"):
            subprocess.run(["import", "-window", "root", os.path.join(self.keep, label + "-screen.png")],
                           env=self.env, capture_output=True, timeout=20)


def read_lists(root):
    """[(title, [track attributes in list order])] of the saved lists, and the manager's root."""
    manager = ET.parse(os.path.join(root, "lstuser.xml")).getroot()
    lists = []
    for p in manager.findall("playlist"):
        path = p.get("path")
        full = path if os.path.isabs(path) else os.path.join(root, "Playlist", path)
        tracks = []
        if os.path.exists(full):
            tracks = [dict(t.attrib) for t in ET.parse(full).getroot().iter() if t.get("path") is not None]
        lists.append((p.get("title"), tracks))
    return lists, manager


def main():
    program = sys.argv[1]
    # LYRAVOX_TEST_COMPOSITOR=1: pictures with see-through glass.
    return harness.with_display((), "lyravox-playlist-",
                                lambda work, display, bus_address, xvfb: run(program, work, display, bus_address))


def run(program, work, display, bus_address):
    env = harness.sandbox_env(work, display, bus_address, ("music",))
    env["LANG"] = "C.UTF-8"
    out_wav = os.path.join(work, "out.wav")
    keep = os.environ.get("LYRAVOX_TEST_PICTURES")
    if keep:
        os.makedirs(keep, exist_ok=True)

    # A kept configuration (a first start would ask where the data goes) that
    # opens the playlist window below the main window.
    root = os.path.join(work, "data", "Lyravox")
    os.makedirs(root)
    with open(os.path.join(root, "lyravox.cfg"), "w", encoding="utf-8") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n<lyravox_configuration version="1.0">\n'
                '<option lrclib_base=""/>\n'  # no lyric lookups beyond the machine
                f'<window_playlist x="{LIST_X}" y="{LIST_Y}" w="{LIST_W}" h="{LIST_H}" show="1" bar="0"/>\n'
                '</lyravox_configuration>\n')

    # Four tracks with Chinese names (no tags: the titles come from the names)
    # and two files that only look like WAV files.
    music = os.path.join(work, "music")
    good = {"01. 月亮代表我的心.wav": "月亮代表我的心", "02. 中国话.wav": "中国话", "03. 乐园.wav": "乐园",
            "04. 小城故事.wav": "小城故事"}
    # Among the good ones in the folder's order: each has one that plays after it.
    bad = {"02. 坏文件一.wav": "坏文件一", "03. 坏文件二.wav": "坏文件二"}
    for i, name in enumerate(good):
        write_tone(os.path.join(music, name), 20, 330 + 110 * i)
    for name in bad:
        with open(os.path.join(music, name), "wb") as f:
            f.write(b"RIFF\x10\x00\x00\x00WAVEjunk" + bytes(range(256)) * 8)
    titles = {**good, **bad}

    started = [Program(program, env)]

    def restart():
        started.append(Program(program, env))
        return started[-1]

    x = Desktop(env)
    pictures = Pictures(started[0], os.path.join(work, "snapshots"), env, keep)
    try:
        return drive(started[0], restart, x, pictures, root, music, titles, bad, out_wav)
    finally:
        for proc in started:
            if proc.proc.poll() is None:
                proc.stop()
            if failures:
                print(proc.output())


def drive(proc, restart, x, pictures, root, music, titles, bad, out_wav):
    shown = wait_for(lambda: x.window("LyraVox 播放列表"), 15)
    if not check(shown is not None, "the playlist window opens from the configuration"):
        return 1
    cx, cy, cw, _ = shown
    check((cx, cy, cw) == (LIST_X, LIST_Y, LIST_W) and shown[3] >= LIST_H,
          f"it stands where the configuration says: {shown}")
    # Shown without being activated at start-up, it still takes the keyboard
    # when clicked (a window manager reads that from WM_HINTS).
    focus = x.accepts_focus("LyraVox 播放列表")
    if focus is not None:
        check(focus, "the playlist window accepts the input focus")
    def state(key):
        window = proc.describe("playlist")
        return window["state"][key] if window else None

    def until(key, value, seconds=5):
        return proc.wait_state("playlist", lambda w: w["state"][key] == value, seconds) is not None

    def below_rows():
        """Over the now-playing rows' widget, below its last row."""
        x0, y0, w, h = proc.part("playlist", "now_rows")["rect"]
        return x0 + 150, y0 + h - 20

    def menu(point, *keys):
        """The context menu at point, then keys in it."""
        proc.move("playlist", *point)
        x.run("click", "3")
        proc.describe("menu")
        x.key(*keys)

    # --- a folder through the dialog ------------------------------------------------------
    # The context menu by keys: the second item is "添加文件夹".
    menu(below_rows(), "Down", "Down", "Return")
    dialog = wait_for(lambda: x.any_window("选择歌曲文件夹"), 10)
    if not check(dialog, "添加文件夹 opens the folder dialog titled 选择歌曲文件夹"):
        pictures.screen("no-dialog")
        return 1
    time.sleep(0.5)  # Qt's own dialog: it tells nothing of when it takes keys
    pictures.screen("folder-dialog")
    x.key("ctrl+a")
    x.type(music)
    x.key("Return")
    # The completer's pop-up may take the first Enter.
    if not wait_for(lambda: not x.any_window("选择歌曲文件夹"), 2):
        x.key("Return")
    check(wait_for(lambda: not x.any_window("选择歌曲文件夹"), 5), "the typed folder is taken")
    # Something was added and nothing played: the first entry plays (the WAV grows).
    check(wait_for(lambda: wav_frames(out_wav) > 4410, 10), "the added folder starts playing")
    order = [titles[n] for n in sorted(os.listdir(music))]  # as a file manager shows them
    pictures.snapshot("playlist", "added")

    # --- pinyin initials in the quick search ---------------------------------------------
    check(until("entries", len(order), 10), f"the folder's {len(order)} files are listed")
    search_at = proc.part_centre("playlist", "search")
    x.click(*search_at)
    x.type("hwj")  # 坏文件一 and 坏文件二
    check(until("selected", order.index("坏文件一")), "the first of two matches is selected")
    pictures.snapshot("playlist", "search-two")
    # Each broken file once: found by its initials, the search closed (Escape
    # leaves the match selected), Enter plays it; the player marks it unplayable
    # and goes on to the next entry.
    for name, initials in (("坏文件一", "hwjy"), ("坏文件二", "hwje")):
        x.click(*search_at)
        x.key("ctrl+a")
        x.type(initials)
        check(until("selected", order.index(name)), f"{initials} selects {name}")
        if name == "坏文件一":
            pictures.snapshot("playlist", "search-one")
        x.key("Escape")
        frames = wav_frames(out_wav)
        proc.move("playlist", *below_rows())  # over the window, below the rows
        x.key("Return")
        if name == "坏文件一":
            # It fails at once; the player goes on to the next entry that plays
            # (marking 坏文件二 on the way when it comes next).
            check(wait_for(lambda: wav_frames(out_wav) > frames + 4410, 5),
                  f"Enter on {name}, found by {initials}, goes on to a track that plays")
        else:
            time.sleep(1.0)  # the player tries it (it may know it dead already and stop)
    pictures.snapshot("playlist", "unplayable")

    # --- the unplayable entries deleted ------------------------------------------------------
    menu(below_rows(), *["Down"] * 6, "Return")  # "删除无法播放的歌曲"
    order = [t for t in order if t not in bad.values()]
    check(until("entries", len(order)), "the unplayable entries are deleted")
    pictures.snapshot("playlist", "deleted")

    # --- an entry dragged to the top -----------------------------------------------------------
    last = len(order) - 1
    x.click(*proc.part_centre("playlist", f"now_rows.{last}"))
    check(until("selected", last), "a click selects the last entry")
    # Two pixels lower: two presses at one place in quick succession would be a double click.
    rx, ry = proc.part_centre("playlist", f"now_rows.{last}")
    top = proc.part("playlist", "now_rows.0")["rect"]
    x.drag(rx, ry + 2, rx, top[1] + 3)
    order = [order[last]] + order[:last]
    check(until("selected", 0), "dragged to the top it is the first entry")
    pictures.snapshot("playlist", "dragged")
    pictures.screen("now-playing")

    # --- the management view --------------------------------------------------------------------
    proc.click("playlist", "view.1")
    check(until("view", 1), "the second view button shows the management view")
    pictures.snapshot("playlist", "management")
    pictures.screen("management")

    # --- the list renamed in place (F2) ---------------------------------------------------------
    # Chinese names where the keymap can be given keys for them.
    chinese = x.map_characters("我的收藏月光下的城")
    list_name, new_title = ("我的收藏", "月光下的城") if chinese else ("My Songs", "Moonlight")
    proc.hover("playlist", "lists")
    x.key("F2")
    check(until("renaming", 0), "F2 over the lists pane renames the first list in place")
    x.type(list_name)
    pictures.snapshot("playlist", "renaming")
    x.key("Return")
    check(until("renaming", -1), "Enter ends the renaming")

    # --- a title edited in the tag editor --------------------------------------------------------
    row0 = proc.part_centre("playlist", "table.0")
    menu(row0, "Up", "Right", "Return")  # the entry's sub-menu, "编辑歌曲信息"
    editor = proc.wait_state("tag_editor", harness.listening, 8)
    if check(editor is not None, "编辑歌曲信息 opens the tag editor"):
        pictures.snapshot("tag_editor", "editor")
        proc.hover("tag_editor", "field.0")  # the title, which has the keyboard
        x.key("ctrl+a")
        x.type(new_title)
        # The other tabs, then back to the first.
        for i, tab in enumerate(("tags", "pictures", "lyrics")):
            proc.click("tag_editor", f"tabs.{i + 1}")
            pictures.snapshot("tag_editor", "tab-" + tab)
        proc.click("tag_editor", "tabs.0")
        proc.click("tag_editor", "ok")
        check(wait_for(lambda: not x.any_window("LyraVox 编辑歌曲信息"), 5), "确认 closes the tag editor")
        order[0] = new_title
    pictures.snapshot("playlist", "edited")
    pictures.screen("edited")
    proc.click("playlist", "view.0")  # back to the now-playing view
    check(until("view", 0), "the first view button shows the now-playing view again")
    pictures.snapshot("playlist", "now-playing")

    # --- shutdown saves the lists -----------------------------------------------------------------
    status = proc.stop()
    check(status == 0, f"SIGTERM ends the program cleanly (status {status})")
    try:
        lists, manager = read_lists(root)
    except (OSError, ET.ParseError) as e:
        check(False, f"the lists are saved ({e})")
        return 1
    print("saved:", [(t, [e.get("title") for e in tracks]) for t, tracks in lists])
    check(len(lists) == 1 and lists[0][0] == list_name, f"the renamed list is saved: {[t for t, _ in lists]}")
    tracks = lists[0][1] if lists else []
    check([t.get("title") for t in tracks] == order, f"the entries in their new order: {order}")
    check(not any(t.get("path", "").endswith(tuple(bad)) for t in tracks), "no unplayable entry is left")
    check(sorted(int(t.get("order", -1)) for t in tracks) == list(range(len(tracks))),
          "the entries are numbered again after the removal")

    # --- a second start: the lists come back; a quit while the folder dialog waits ends it -----
    again = restart()
    check(wait_for(lambda: x.window("LyraVox 播放列表"), 15) is not None, "the playlist window opens again")
    pictures.program = again
    pictures.snapshot("playlist", "restarted")
    proc = again
    menu(below_rows(), "Down", "Down", "Return")
    if check(wait_for(lambda: x.any_window("选择歌曲文件夹"), 10), "the folder dialog opens again"):
        status = again.stop(timeout=10)
        check(status == 0, f"SIGTERM while the folder dialog is open ends the program cleanly (status {status})")
    else:
        again.stop()
    lists_again, _ = read_lists(root)
    check(lists_again == lists, "the lists are the same after the second run")
    return 0 if not failures else 1


if __name__ == "__main__":
    sys.exit(main())
