#!/usr/bin/env python3
"""Random input against the running program: on a private X server (Xvfb) with
a window manager (openbox), random clicks, double clicks, drags, the wheel,
keys and right-click menu choices go to every window of the program (the
file dialogs included, where a music folder is typed now and then), second
starts hand files over, and the program is killed with SIGKILL (now and then
ended with SIGTERM) at random moments and started again.

After every end it checks what a user would lose:
- every list the manager file names exists and loads, and so does the
  configuration;
- no entry is missing that the program held in memory 3 s or more before the
  kill and still held at its last look before the kill (the program writes its
  in-memory lists on SIGUSR2 into lists.xml; this script asks every half second);
- the program did not die by itself (a crash, a sanitizer report) and answered
  every question within 20 s (no hang).

usage: random_input.py PROGRAM [--seconds N] [--seed S] [--keep DIR]
Exits 0 when nothing was found, 1 otherwise, 77 (skipped) where Xvfb, openbox
or xdotool are missing. For a sanitizer run, PROGRAM is the build-asan one and
ASAN_OPTIONS/UBSAN_OPTIONS/LSAN_OPTIONS pass through.
"""
import argparse
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ET
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "app"))
import lyravox_harness as harness  # noqa: E402  (Xvfb, the sandbox, tones)
from playlist_x11_test import Desktop  # noqa: E402  (keys for the Chinese names typed)

SKIP = 77
KEEP_WINDOW_S = 3.0      # what was held this long before a kill must be on disk
ANSWER_S = 20.0          # a question (SIGUSR2, a hand-over) unanswered this long is a hang

# Focus and raise on a click, nothing on the desktop itself (no root menu that
# could end the session).
OPENBOX_RC = """<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <mouse>
    <context name="Frame">
      <mousebind button="Left" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
    </context>
    <context name="Client">
      <mousebind button="Left" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
      <mousebind button="Right" action="Press"><action name="Focus"/></mousebind>
    </context>
  </mouse>
</openbox_config>
"""

KEYS = ["Tab", "shift+Tab", "Return", "Escape", "Delete", "Up", "Down", "Page_Up", "Page_Down", "Home", "End",
        "Left", "Right", "F2", "ctrl+a", "space", "a", "z", "x", "d", "BackSpace", "ctrl+alt+o"]


class Finding(Exception):
    pass


class Run:
    def __init__(self, program, work, env, rng, log):
        self.program, self.work, self.env, self.rng, self.log = program, work, env, rng, log
        self.root = self.default_root = os.path.join(work, "data", "Lyravox")
        # The portable folder beside the program's copy: the settings may choose it.
        self.portable_root = os.path.join(os.path.dirname(os.path.abspath(program)), "LYRAVOX.DAT")
        self.snapshots = env["LYRAVOX_SNAPSHOT_DIR"]
        self.music = os.path.join(work, "music")
        self.proc = None
        self.looks = []  # (time asked, {file: set of entries} of the played and edited lists, set of files)
        self.findings = []
        self.verbose = False
        self.began = time.monotonic()
        self.counts = {"starts": 0, "kills": 0, "terms": 0, "exits": 0, "actions": 0, "handovers": 0, "looks": 0,
                       "checks": 0}

    # --- the program ------------------------------------------------------------------------

    def start(self):
        self.proc = harness.Program(self.program, self.env)
        self.counts["starts"] += 1
        self.looks = []
        if not harness.wait_for(lambda: self.windows() or self.proc.proc.poll() is not None, 30):
            raise Finding("the program showed no window within 30 s")
        if self.proc.proc.poll() is not None:
            raise Finding(f"the program ended at start ({self.proc.proc.returncode})")

    def stacks(self):
        """Where the program's threads are, when gdb is there to say."""
        if not shutil.which("gdb") or not self.alive():
            return ""
        try:
            out = subprocess.run(["gdb", "-p", str(self.proc.proc.pid), "-batch", "-ex", "thread apply all bt 30"],
                                 capture_output=True, text=True, timeout=120).stdout
        except subprocess.TimeoutExpired:
            return ""
        return "\n--- threads ---\n" + out[-12000:]

    def alive(self):
        return self.proc and self.proc.proc.poll() is None

    def xdotool(self, *args):
        try:
            return subprocess.run(["xdotool", *args], env=self.env, capture_output=True, text=True, timeout=10).stdout
        except subprocess.TimeoutExpired:
            return ""

    def windows(self):
        """[(id, (x, y, w, h), name)] of the program's visible windows (menus and dialogs
        included), from one xdotool run."""
        if not self.alive():
            return []
        # --all: the pid and the name both (xdotool's default is either).
        out = self.xdotool("search", "--all", "--onlyvisible", "--pid", str(self.proc.proc.pid), "--name", ".*",
                           "getwindowgeometry", "--shell", "%@", "getwindowname", "%@")
        blocks, names, current = [], [], None
        for line in out.splitlines():
            key, sep, value = line.partition("=")
            if sep and key in ("WINDOW", "X", "Y", "WIDTH", "HEIGHT", "SCREEN"):
                if key == "WINDOW":
                    current = {"WINDOW": value}
                    blocks.append(current)
                elif current is not None:
                    current[key] = value
            else:
                names.append(line)
        found = []
        for i, b in enumerate(blocks):
            try:
                rect = (int(b["X"]), int(b["Y"]), int(b["WIDTH"]), int(b["HEIGHT"]))
            except (KeyError, ValueError):
                continue
            name = names[i] if i < len(names) else ""
            if rect[2] > 4 and rect[3] > 4:
                found.append((b["WINDOW"], rect, name))
        return found

    def dialog_open(self, windows):
        """A file or folder dialog of the program (Qt's, with a title of ours)."""
        for wid, _, name in windows:
            if name.startswith(("添加歌曲文件", "打开歌曲文件", "添加播放列表", "选择歌曲文件夹", "关联", "设置专辑封面",
                                "设置歌手图片", "设置歌词文件")):
                return wid, name
        return None

    # --- random input ---------------------------------------------------------------------

    def point_in(self, rect):
        x, y, w, h = rect
        return x + self.rng.randrange(w), y + self.rng.randrange(h)

    def act(self):
        rng = self.rng
        self.counts["actions"] += 1
        windows = self.windows()
        dialog = self.dialog_open(windows)
        if dialog and rng.random() < 0.7:
            self.note(f"dialog {dialog[1]!r}")
            # Files chosen in a dialog: a folder of the music typed, then some
            # of its files by name (or, in the folder dialog, the folder).
            wid, title = dialog
            self.xdotool("windowactivate", "--sync", wid)
            folders = [base for base, _, _ in os.walk(self.music)]
            folder = rng.choice(folders)
            self.xdotool("key", "ctrl+a")
            self.xdotool("type", "--delay", "5", folder)
            self.xdotool("key", "Return")
            time.sleep(0.4)
            if title != "选择歌曲文件夹":
                names = sorted(f for f in os.listdir(folder) if os.path.isfile(os.path.join(folder, f)))
                if names:
                    chosen = rng.sample(names, rng.randrange(1, len(names) + 1))
                    self.xdotool("key", "ctrl+a")
                    self.xdotool("type", "--delay", "5", " ".join('"%s"' % n for n in chosen))
            self.xdotool("key", "Return")
            time.sleep(0.3)
            if self.dialog_open(self.windows()) and rng.random() < 0.5:
                self.xdotool("key", "Escape")
            return
        if not windows:
            return
        wid, rect, name = rng.choice(windows)
        kind = rng.random()
        self.note(f"act {kind:.2f} on {name!r}")
        if kind < 0.30:
            x, y = self.point_in(rect)
            self.xdotool("mousemove", str(x), str(y), "click", "1")
        elif kind < 0.40:
            x, y = self.point_in(rect)
            self.xdotool("mousemove", str(x), str(y), "click", "--repeat", "2", "--delay", "80", "1")
        elif kind < 0.55:
            # A right click, and often a choice in the menu that opens.
            x, y = self.point_in(rect)
            self.xdotool("mousemove", str(x), str(y), "click", "3")
            time.sleep(0.3)
            if rng.random() < 0.75:
                before = {known for known, _, _ in windows}
                after = [w for w in self.windows() if w[0] not in before]
                if after:
                    for _ in range(rng.randrange(1, 3)):
                        mx, my = self.point_in(rng.choice(after)[1])
                        self.xdotool("mousemove", str(mx), str(my))
                        time.sleep(rng.choice((0.1, 0.6)))  # sometimes long enough for a submenu
                    self.xdotool("click", "1")
        elif kind < 0.70:
            # A drag inside a window or from one to another.
            x0, y0 = self.point_in(rect)
            x1, y1 = self.point_in(rng.choice(windows)[1]) if rng.random() < 0.3 else self.point_in(rect)
            self.xdotool("mousemove", str(x0), str(y0), "mousedown", "1")
            for i in range(1, 6):
                self.xdotool("mousemove", str(x0 + (x1 - x0) * i // 5), str(y0 + (y1 - y0) * i // 5))
                time.sleep(0.03)
            self.xdotool("mouseup", "1")
        elif kind < 0.80:
            x, y = self.point_in(rect)
            self.xdotool("mousemove", str(x), str(y), "click", "--repeat", str(rng.randrange(1, 4)),
                         rng.choice(("4", "5")))
        elif kind < 0.95:
            self.xdotool("windowactivate", wid)
            self.xdotool("key", rng.choice(KEYS))
        else:
            self.hand_over()
        time.sleep(rng.choice((0.05, 0.1, 0.2, 0.4)))

    def hand_over(self):
        """A second start with a file or a folder of the music: it is added to "[默认]"."""
        choices = []
        for base, dirs, files in os.walk(self.music):
            choices += [os.path.join(base, f) for f in files] + [os.path.join(base, d) for d in dirs]
        target = self.rng.choice(choices)
        if not self.alive():
            return  # it would be a first start
        self.counts["handovers"] += 1
        try:
            second = subprocess.run([self.program, target], env=self.env, capture_output=True, timeout=ANSWER_S + 10)
        except subprocess.TimeoutExpired:
            if self.alive():
                raise Finding("a second start did not end")
            return  # the program had ended meanwhile: that start was a first one
        if b"did not answer" in second.stdout + second.stderr and self.alive():
            raise Finding("the running program did not answer a second start")

    # --- looks and checks -------------------------------------------------------------------

    def look(self):
        """The lists as the program holds them now, asked with SIGUSR2."""
        path = os.path.join(self.snapshots, "lists.xml")
        if os.path.exists(path):
            os.remove(path)
        asked = time.monotonic()

        def answered():
            # Asked again every second: right after a start the program may
            # not listen yet (it ignores the signal until then).
            if os.path.exists(path) or not self.alive():
                return True
            if time.monotonic() - answered.last >= 1.0:
                answered.last = time.monotonic()
                self.proc.proc.send_signal(signal.SIGUSR2)
            return False

        answered.last = asked
        self.proc.proc.send_signal(signal.SIGUSR2)
        if not harness.wait_for(answered, ANSWER_S, 0.02):
            raise Finding("the program did not write its lists within %d s (hung?)%s" % (ANSWER_S, self.stacks()))
        if not self.alive():
            return
        held, files = {}, set()
        for lst in ET.parse(path).getroot().findall("list"):
            files.add(lst.get("file"))
            if lst.get("role"):
                held[lst.get("file")] = {(t.get("path"), t.get("package")) for t in lst.findall("track")}
        self.looks.append((asked, held, files))
        self.counts["looks"] += 1

    def data_root(self):
        """The data folder the program uses now: random clicks may have moved it in the
        settings (a pointer file in the default folder, or the portable folder)."""
        pointer = os.path.join(self.default_root, "UserData.url")
        try:
            with open(pointer, "rb") as f:
                for line in f.read().decode("utf-16").splitlines():
                    if line.strip() and os.path.isdir(line.strip()):
                        return line.strip()
        except (OSError, UnicodeError):
            pass
        if os.path.isdir(self.portable_root):
            return self.portable_root
        return self.default_root

    def check_saved(self, ended_at):
        """After an end: every named list loads, and what was held long enough is there."""
        self.counts["checks"] += 1
        self.root = self.data_root()
        manager_file = os.path.join(self.root, "lstuser.xml")
        try:
            manager = ET.parse(manager_file).getroot()
        except (OSError, ET.ParseError) as e:
            raise Finding(f"lstuser.xml does not load: {e}")
        if manager.tag != "lyravox_playlist_manager":
            raise Finding("lstuser.xml is not a list of lists")
        saved = {}
        for p in manager.findall("playlist"):
            name = p.get("path")
            file = os.path.join(self.root, "Playlist", name)
            try:
                tracks = ET.parse(file).getroot()
            except (OSError, ET.ParseError) as e:
                raise Finding(f"the list {p.get('title')!r} ({name}) does not load: {e}")
            saved[name] = {(t.get("path"), t.get("package")) for t in tracks.findall("track")}
        try:
            ET.parse(os.path.join(self.root, "lyravox.cfg"))
        except (OSError, ET.ParseError) as e:
            raise Finding(f"lyravox.cfg does not load: {e}")
        # The last look at least KEEP_WINDOW_S before the end; what it held and
        # every later look still held must be saved.
        early = [look for look in self.looks if look[0] <= ended_at - KEEP_WINDOW_S]
        if not early:
            return
        base = early[-1]
        later = [look for look in self.looks if look[0] > base[0]]
        for file in base[2]:
            if all(file in look[2] for look in later) and file not in saved:
                raise Finding(f"the list file {file} held since {ended_at - base[0]:.1f} s before the end is not named")
        for file, entries in base[1].items():
            kept = set(entries)
            for look in later:
                if file in look[1]:
                    kept &= look[1][file]
            missing = kept - saved.get(file, set())
            if missing:
                raise Finding(f"{len(missing)} entries of {file} held since {ended_at - base[0]:.1f} s before the end "
                              f"are missing, e.g. {sorted(missing)[0]}")

    def end(self, how):
        self.look()  # the last look, right before the end
        if how == "kill":
            self.proc.proc.send_signal(signal.SIGKILL)
            self.counts["kills"] += 1
        else:
            self.proc.proc.send_signal(signal.SIGTERM)
            self.counts["terms"] += 1
        ended_at = time.monotonic()
        try:
            self.proc.proc.wait(ANSWER_S if how == "term" else 10)
        except subprocess.TimeoutExpired:
            self.proc.proc.kill()
            self.proc.proc.wait()
            raise Finding("the program did not end within %d s of SIGTERM" % ANSWER_S)
        code = self.proc.proc.returncode
        if how == "term" and code != 0:
            raise Finding(f"SIGTERM ended the program with {code}")
        self.check_saved(ended_at)

    def died(self):
        """The program ended without being asked: by its own exit command (a menu's
        "退出"), which must have saved everything, or by a crash."""
        code = self.proc.proc.returncode
        if code != 0:
            raise Finding(f"the program ended by itself ({code})")
        self.counts["exits"] += 1
        self.note("exited by its own command")
        self.check_saved(time.monotonic())

    def note(self, what):
        if self.verbose:
            print(f"{time.monotonic() - self.began:8.2f} {what}", flush=True)

    def session(self, seconds):
        """One start: random input for a while, looks every half second, then an end."""
        self.note(f"start, {seconds:.1f} s")
        self.start()
        end_at = time.monotonic() + seconds
        next_look = 0.0
        while time.monotonic() < end_at:
            if not self.alive():
                return self.died()
            if time.monotonic() >= next_look:
                self.look()
                next_look = time.monotonic() + 0.5
            self.act()
        if not self.alive():
            return self.died()
        how = "term" if self.rng.random() < 0.15 else "kill"
        self.note(how)
        self.end(how)


def make_music(music, rng):
    """A few albums of short tones with Chinese names, a nested folder, an M3U, a ZIP."""
    albums = {"专辑一": ["01 月亮代表我的心", "02 中国话", "10 乐园", "03 小城故事"],
              "Album Two": ["1 Intro", "2 晴天", "11 七里香"],
              "精选/现场": ["01 开场", "02 安可"]}
    n = 0
    for album, names in albums.items():
        folder = os.path.join(music, album)
        os.makedirs(folder, exist_ok=True)
        for name in names:
            harness.write_tone(os.path.join(folder, name + ".wav"), 1 + n % 2, 300 + 40 * n)
            n += 1
    with open(os.path.join(music, "列表.m3u8"), "w", encoding="utf-8") as f:
        f.write("#EXTM3U\n" + os.path.join(music, "专辑一", "02 中国话.wav") + "\n")
    with zipfile.ZipFile(os.path.join(music, "包.zip"), "w") as z:
        z.write(os.path.join(music, "Album Two", "1 Intro.wav"), "内/1 Intro.wav")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("program")
    parser.add_argument("--seconds", type=float, default=30)
    parser.add_argument("--seed", type=int, default=None)
    parser.add_argument("--keep", default=None, help="keep the work folder here when something is found")
    parser.add_argument("--verbose", action="store_true", help="say what is done when")
    args = parser.parse_args()
    for tool in ("Xvfb", "xdotool", "openbox"):
        if not shutil.which(tool):
            print(f"skipped: {tool} is not installed")
            return SKIP
    seed = args.seed if args.seed is not None else random.randrange(1 << 30)
    print(f"seed {seed}, {args.seconds:.0f} s", flush=True)
    rng = random.Random(seed)
    work = tempfile.mkdtemp(prefix="lyravox-random-")
    xvfb, display = harness.start_xvfb(work)
    if not xvfb:
        print("skipped: Xvfb cannot start here")
        shutil.rmtree(work, ignore_errors=True)
        return SKIP
    env = harness.sandbox_env(work, display, None, ("music",))
    env["LYRAVOX_AUDIO"] = "null"
    env["LANG"] = "C.UTF-8"
    with open(os.path.join(work, "openbox.xml"), "w") as f:
        f.write(OPENBOX_RC)
    wm = subprocess.Popen(["openbox", "--config-file", os.path.join(work, "openbox.xml")], env=env,
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(0.5)
    root = os.path.join(work, "data", "Lyravox")
    os.makedirs(root)
    # A kept configuration (a first start would ask where the data goes) with
    # the playlist window and the info view open.
    with open(os.path.join(root, "lyravox.cfg"), "w", encoding="utf-8") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n<lyravox_configuration version="1.0">\n'
                '<window_playlist x="300" y="320" w="400" h="300" show="1" bar="0"/>\n'
                '<window_infoshow x="720" y="210" w="300" h="360" show="1"/>\n'
                '</lyravox_configuration>\n')
    make_music(os.path.join(work, "music"), rng)
    names = "".join(base + "".join(dirs + files) for base, dirs, files in os.walk(os.path.join(work, "music")))
    Desktop(env).map_characters(names)
    # A copy of the program in the work folder (its modules where they were
    # built): the portable data folder, which the settings may choose, is then
    # beside the copy and goes with the rest.
    program = os.path.join(work, "bin", "lyravox")
    os.makedirs(os.path.dirname(program))
    shutil.copy2(args.program, program)
    env["LYRAVOX_MODULE_DIR"] = os.path.dirname(os.path.abspath(args.program))
    run = Run(program, work, env, rng, sys.stdout)
    run.verbose = args.verbose

    def stuck(signo, frame):
        raise Finding(f"the run itself got stuck (in {frame.f_code.co_name})")

    # Everything here is bounded; should something not be, the run still ends
    # and cleans up.
    signal.signal(signal.SIGALRM, stuck)
    signal.alarm(int(args.seconds) + 240)
    found = None
    end_at = time.monotonic() + args.seconds
    try:
        while time.monotonic() < end_at:
            try:
                run.session(min(end_at - time.monotonic(), rng.uniform(3, 25)) + 1)
            except Finding as f:
                found = str(f)
                break
    except Finding as f:
        found = str(f)
    finally:
        signal.alarm(0)
        output = run.proc.output() if run.proc else ""
        if run.proc and run.proc.proc.poll() is None:
            run.proc.proc.kill()
            run.proc.proc.wait()
        for process in (wm, xvfb):
            process.kill()
            process.wait()

    print(", ".join(f"{k} {v}" for k, v in run.counts.items()), flush=True)
    sanitizer = [line for line in output.splitlines() if "Sanitizer" in line or "runtime error" in line]
    if sanitizer and not found:
        found = "sanitizer report: " + sanitizer[0]
    if found:
        print("FOUND: " + found)
        print("--- the program's last output ---")
        print(output[-6000:])
        if args.keep:
            try:
                shutil.copytree(work, args.keep, dirs_exist_ok=True, ignore=shutil.ignore_patterns("*.sock", "bin"))
                print("kept:", args.keep)
            except (OSError, shutil.Error) as e:
                print("could not keep the work folder:", e)
        shutil.rmtree(work, ignore_errors=True)
        return 1
    shutil.rmtree(work, ignore_errors=True)
    print("nothing found")
    return 0


if __name__ == "__main__":
    sys.exit(main())
