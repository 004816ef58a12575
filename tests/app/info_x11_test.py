#!/usr/bin/env python3
"""The info view of the running program on a real X server (Xvfb), with a
private session bus and the WAV renderer on the real clock: the lyric line
shown at two positions, the correction buttons shifting it, a lyric drag
seeking, and the picture beside the track cross-fading with the artist's.

Which line shows is read from the window's snapshot (SIGUSR1): the highlight
bar marks the current line's rows, and line k of the test lyrics is k + 1
boxes ("口") with spaces between, so the boxes counted in those rows name it.
Exits 77 (CTest: skipped, with the reason printed) where Xvfb cannot start.

usage: info_x11_test.py PROGRAM SOURCE_DIR
"""
import os
import re
import shutil
import sys
from xml.sax.saxutils import quoteattr

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import lyravox_harness as harness  # noqa: E402  (Xvfb, the bus, the program, xdotool)
from x11_pictures import read_png, write_bmp  # noqa: E402

check, wait_for, xdotool, playerctl = harness.check, harness.wait_for, harness.xdotool, harness.playerctl

# The info view's client area on screen, as the configuration below places it;
# the window (and its snapshot) starts a frame margin further up and left.
CLIENT = (300, 320, 400, 240)
MARGIN_X, MARGIN_Y = 5, 20  # the client inside the window (and its snapshot)
STAMP_MS = 3000  # line k starts at k * 3 s
LINES = 10


def lyric_text(k):
    return " ".join(["口"] * (k + 1))


def is_bar(r, g, b):
    """The highlight bar's head: the default focus colour (orange) over the dark body."""
    return r - b > 20 and g - b > 5 and r > g


def shown_line(picture):
    """(line, (top, bottom), left) of the highlighted line in an info.png, or None."""
    bar_rows = {}
    for y in range(MARGIN_Y, picture.height):
        for x in range(MARGIN_X, picture.width - MARGIN_X):
            if is_bar(*picture.rgb(x, y)):
                bar_rows[y] = x
                break
    if not bar_rows:
        return None
    # The longest run of rows: the bar (a glide moves it, but never splits it).
    runs, start = [], None
    for y in range(MARGIN_Y, picture.height + 1):
        if y in bar_rows and start is None:
            start = y
        elif y not in bar_rows and start is not None:
            runs.append((start, y))
            start = None
    top, bottom = max(runs, key=lambda r: r[1] - r[0])
    left = min(bar_rows[y] for y in range(top, bottom))
    # The text of the sung line is light; boxes are separated by spaces. The
    # frame's rim (light while the window is active) is not the line's.
    ink = [any(min(picture.rgb(x, y)) > 140 for y in range(top, bottom))
           for x in range(left, picture.width - MARGIN_X)]
    boxes, gap = 0, 2
    for on in ink:
        if on and gap >= 2:
            boxes += 1
        gap = 0 if on else gap + 1
    return boxes - 1, (top, bottom), left


class View:
    """Snapshots of the running program's info view."""

    def __init__(self, program, snapshots):
        self.program, self.snapshots, self.last = program, snapshots, None

    def picture(self):
        if not harness.snapshot(self.program, self.snapshots, "info"):
            return None
        try:
            return read_png(os.path.join(self.snapshots, "info.png"))
        except (OSError, ValueError, KeyError, IndexError):
            return None  # written while we read; the next one will do

    def line(self):
        picture = self.picture()
        self.last = shown_line(picture) if picture else None
        return self.last

    def shows(self, k):
        return wait_for(lambda: (self.line() or (None,))[0] == k, 8, 0.2)

    def picture_colours(self):
        """How many pixels left of the lyrics are the album picture's (red to blue) and the artist's (green)."""
        picture = self.picture()
        if not picture:
            return 0, 0
        album_px = artist_px = 0
        for y in range(MARGIN_Y, MARGIN_Y + CLIENT[3], 2):
            for x in range(MARGIN_X, MARGIN_X + 150, 2):
                r, g, b = picture.rgb(x, y)
                album_px += r > g + 50 or b > g + 50
                artist_px += g > r + 60 and g > b + 60
        return album_px, artist_px


def position_s(env):
    try:
        return float(playerctl(env, "position"))
    except ValueError:
        return float("nan")


def main():
    program, source = sys.argv[1], sys.argv[2]
    return harness.with_display(("dbus-daemon", "playerctl"), "lyravox-info-",
                                lambda work, display, bus_address, xvfb: run(program, source, work, display, bus_address))


def write_files(work, source):
    music = os.path.join(work, "music")
    os.makedirs(music)
    track = os.path.join(music, "song.wav")
    harness.write_tone(track, 30, 440)
    with open(os.path.join(music, "song.lrc"), "w", encoding="utf-8") as f:
        for k in range(LINES):
            f.write("[00:%02d.00]%s\n" % (k * STAMP_MS // 1000, lyric_text(k)))
    # The album picture beside the track (red to blue), the artist's linked to the entry (green).
    shutil.copy(os.path.join(source, "tests", "fixtures", "gfx", "picture.jpg"), os.path.join(music, "cover.jpg"))
    artist = os.path.join(music, "artist.bmp")
    write_bmp(artist, 64, 64, (0, 200, 0))

    root = os.path.join(work, "data", "Lyravox")
    os.makedirs(os.path.join(root, "Playlist"))
    x, y, w, h = CLIENT
    with open(os.path.join(root, "lyravox.cfg"), "w", encoding="utf-8") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n<lyravox_configuration version="1.0">'
                '<option lrclib_base=""/>'  # no lyric lookups beyond the machine
                f'<window_infoshow x="{x}" y="{y}" w="{w}" h="{h}" show="true"/></lyravox_configuration>\n')
    with open(os.path.join(root, "lstuser.xml"), "w", encoding="utf-8") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n<lyravox_playlist_manager version="1.0" editing="0">\n'
                '\t<playlist title="[默认]" path="user0001.lvx" playing="0"/>\n</lyravox_playlist_manager>\n')
    with open(os.path.join(root, "Playlist", "user0001.lvx"), "w", encoding="utf-8") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n<lyravox_playlist version="1.1" playing="0">\n'
                f'\t<track path={quoteattr(track)} title="song" time="30000" lyrics_offset="0" '
                f'artist_picture={quoteattr(artist)}/>\n</lyravox_playlist>\n')
    return os.path.join(root, "Playlist", "user0001.lvx")


def run(program, source, work, display, bus_address):
    env = harness.sandbox_env(work, display, bus_address)
    snapshots = os.path.join(work, "snapshots")
    playlist_file = write_files(work, source)

    first = harness.Program(program, env)
    view = View(first, snapshots)
    # (SIGUSR1 before the program handles it would end it: the windows first.)
    shown = wait_for(lambda: harness.window_geometry(env, "LyraVox"), 15)
    if not check(shown and wait_for(lambda: view.picture() is not None, 10, 0.3), "the info view shows"):
        first.stop()
        print(first.output())
        return 1
    playerctl(env, "play")
    check(wait_for(lambda: playerctl(env, "status") == "Playing", 10), "the listed track plays")

    # The album picture fades in first; after its hold of 100 ticks (4 s) the
    # artist's grows in its place.
    colours = wait_for(lambda: (lambda c: c if c[0] > 200 else None)(view.picture_colours()), 10, 0.3)
    check(colours is not None and colours[1] == 0, f"the picture beside the track shows first: {colours}")
    colours = wait_for(lambda: (lambda c: c if c[1] > 200 else None)(view.picture_colours()), 15, 0.3)
    check(colours is not None and colours[0] == 0, f"then the artist picture takes its place: {colours}")

    # The line heard at two positions (paused, so that it holds still).
    playerctl(env, "pause")
    check(wait_for(lambda: playerctl(env, "status") == "Paused", 5), "paused")
    for seconds, line in ((4.5, 1), (10.5, 3)):
        playerctl(env, "position", str(seconds))
        check(wait_for(lambda: abs(position_s(env) - seconds) < 0.2, 5), f"at {seconds} s")
        check(view.shows(line), f"at {seconds} s line {line} shows (seen: {view.last})")
    if not view.last:
        first.stop()
        print(first.output())
        return 1
    line, (top, bottom), left = view.last
    pitch = bottom - top

    # Dragging the lyrics up by two lines and letting go seeks two lines on:
    # from 10.5 s (line 3 half way) to 16.5 s.
    screen = first.describe("info")["screen"]  # the window's corner: the picture's origin
    x, y = screen[0] + left + 120, screen[1] + (top + bottom) // 2
    first.move("info", x, y)
    xdotool(env, "mousedown", "1")
    for step in range(1, 9):
        first.move("info", x, y - step * pitch // 4)  # each step heard before the next
    xdotool(env, "mouseup", "1")
    check(wait_for(lambda: 15.5 < position_s(env) < 17.5, 5), f"releasing the drag seeks ({position_s(env)} s)")
    check(view.shows(5), f"and line 5 shows (seen: {view.last})")

    # 300 ms before line 6: seven clicks on "earlier" (50 ms each) show it,
    # two on "later" take it back; the entry keeps the correction.
    playerctl(env, "position", "17.7")
    check(view.shows(5), f"at 17.7 s line 5 shows (seen: {view.last})")
    # The time strip's arrows, where the view says they are.
    check(first.hover("info", "earlier") is not None, "the earlier arrow lights under the pointer")
    xdotool(env, "click", "--repeat", "7", "--delay", "120", "1")
    check(view.shows(6), f"seven clicks on earlier show line 6 (seen: {view.last})")
    check(first.hover("info", "later") is not None, "the later arrow lights under the pointer")
    xdotool(env, "click", "--repeat", "2", "--delay", "120", "1")
    check(view.shows(5), f"two on later show line 5 again (seen: {view.last})")
    xdotool(env, "mousemove", "1000", "700")

    status = first.stop()
    check(status == 0, f"SIGTERM ends the program cleanly (status {status})")
    saved = re.search(r'lyrics_offset="(-?\d+)"', open(playlist_file, encoding="utf-8").read())
    check(saved and saved.group(1) == "250", f"the entry keeps the correction of +250 ms ({saved and saved.group(1)})")
    if harness.failures:
        print(first.output())
    return 1 if harness.failures else 0


if __name__ == "__main__":
    sys.exit(main())
