"""The harness of the program's window tests on a real X server (Xvfb): the
display, a private session bus, the program in a sandbox of its own folders,
xdotool, and the program's own account of its windows.

The program writes, on SIGUSR1, every visible named window as <name>.png into
$LYRAVOX_SNAPSHOT_DIR and beside it <name>.json: where the window stands on
screen, its named parts (widgets, frame buttons, rows) with their rectangles
in window coordinates and their hover states, and numbers that tell how it
stands (open_state, fade, a settings page ...). Tests find what to click
there instead of repeating the layout, and wait for a state the program
reports instead of sleeping.
"""
import json
import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time

SKIP = 77
failures = []


def check(condition, what):
    print(("ok   " if condition else "FAIL ") + what, flush=True)
    if not condition:
        failures.append(what)
    return condition


def wait_for(predicate, seconds=10.0, step=0.05):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        value = predicate()
        if value:
            return value
        time.sleep(step)
    return predicate()


def start_xvfb(work):
    read_fd, write_fd = os.pipe()
    try:
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1280x800x24", "-noreset",
                                 "-nolisten", "tcp"], pass_fds=(write_fd,), stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL, cwd=work)
    finally:
        os.close(write_fd)
    number = b""
    end = time.monotonic() + 10
    while time.monotonic() < end and not number.endswith(b"\n"):
        chunk = os.read(read_fd, 16)
        if not chunk:
            break
        number += chunk
    os.close(read_fd)
    if not number.strip():
        xvfb.kill()
        return None, None
    return xvfb, ":" + number.decode().strip()


def start_session_bus(work):
    if not shutil.which("dbus-daemon"):
        return None, None
    bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"], stdout=subprocess.PIPE,
                           stderr=subprocess.DEVNULL, cwd=work)
    address = bus.stdout.readline().decode().strip()
    return bus, address


def wav_frames(path):
    """Frames written so far (the renderer writes PATH.part until it closes), 4-byte stereo frames."""
    for name in (path + ".part", path):
        try:
            return max(0, os.path.getsize(name) - 44) // 4
        except OSError:
            pass
    return 0


class Program:
    """The program, its output in a temporary file (a pipe nobody reads while it runs could fill and stop it)."""

    def __init__(self, program, env, args=()):
        self.env = env
        self.log = tempfile.TemporaryFile()
        self.proc = subprocess.Popen([program, *args], env=env, stdout=self.log, stderr=subprocess.STDOUT)

    def stop(self, timeout=20):
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
        try:
            self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        return self.proc.returncode

    def output(self):
        self.log.seek(0)
        return self.log.read().decode(errors="replace")

    # --- the program's own account of its windows ------------------------------------------

    @property
    def snapshots(self):
        return self.env["LYRAVOX_SNAPSHOT_DIR"]

    def describe(self, name, seconds=5.0):
        """The window `name` as the program describes it now (the JSON beside its snapshot),
        or None when it does not show within `seconds`."""
        picture, account = (os.path.join(self.snapshots, name + ext) for ext in (".png", ".json"))
        for path in (picture, account):
            if os.path.exists(path):
                os.remove(path)
        end = time.monotonic() + seconds
        while self.proc.poll() is None:
            # Asked again now and then: a window that was not shown yet at the
            # first signal may be by the next.
            self.proc.send_signal(signal.SIGUSR1)
            asked = time.monotonic()
            while time.monotonic() - asked < 0.3:
                try:
                    with open(account, encoding="utf-8") as f:
                        return json.load(f)
                except (OSError, ValueError):
                    pass
                time.sleep(0.02)
            if time.monotonic() >= end:
                break
        return None

    def part(self, name, part, seconds=5.0):
        """The part `part` of window `name` ({"rect", "state", "enabled", "focused"} with the
        rectangle in screen coordinates), or None."""
        window = self.describe(name, seconds)
        if not window or part not in window["parts"]:
            return None
        found = dict(window["parts"][part])
        x, y, w, h = found["rect"]
        found["rect"] = [window["screen"][0] + x, window["screen"][1] + y, w, h]
        return found

    def part_centre(self, name, part):
        found = self.part(name, part)
        if not found:
            raise LookupError(f"the {name} window shows no part {part}")
        x, y, w, h = found["rect"]
        return x + w // 2, y + h // 2

    def wait_state(self, name, predicate, seconds=5.0):
        """The window's description once predicate(description) holds, else None."""
        end = time.monotonic() + seconds
        while True:
            window = self.describe(name, max(0.1, end - time.monotonic()))
            if window and predicate(window):
                return window
            if time.monotonic() >= end:
                return None
            time.sleep(0.03)

    def move(self, name, x, y, seconds=5.0):
        """Moves the pointer to the screen position (x, y) and waits until window `name` has
        heard it there."""
        xdotool(self.env, "mousemove", str(x), str(y))

        def heard(window):
            at = window["state"]
            return listening(window) and (at.get("mouse_x"), at.get("mouse_y")) == (x - window["screen"][0],
                                                                                    y - window["screen"][1])
        return self.wait_state(name, heard, seconds)

    def hover(self, name, part, offset=(0, 0), seconds=5.0):
        """Moves the pointer onto a part and waits until the window has heard it there and,
        for a part with a hover state, shows it hovered."""
        x, y = self.part_centre(name, part)
        x, y = x + offset[0], y + offset[1]
        xdotool(self.env, "mousemove", str(x), str(y))

        def ready(window):
            at, found = window["state"], window["parts"].get(part)
            heard = listening(window) and (at.get("mouse_x"), at.get("mouse_y")) == (x - window["screen"][0],
                                                                                     y - window["screen"][1])
            return heard and found is not None and found["state"] in (-1, 1)
        return self.wait_state(name, ready, seconds)

    def click(self, name, part, button="1", offset=(0, 0)):
        """Hovers a part as a user would before clicking, then clicks it."""
        hovered = self.hover(name, part, offset)
        xdotool(self.env, "click", button)
        return hovered


def listening(window):
    """Whether a described window takes the mouse: shown whole (a frame window zooming open
    leaves moves and presses alone) and not dimmed under a menu or a box."""
    state = window["state"]
    return state.get("open_state", 0) == 0 and state.get("enabled", 1) == 1


def xdotool(env, *args):
    return subprocess.run(["xdotool", *args], env=env, capture_output=True, text=True, timeout=20)


def window_geometry(env, name):
    """(x, y, w, h) of the visible window named `name`, or None."""
    found = xdotool(env, "search", "--onlyvisible", "--name", "^" + name + "$")
    ids = found.stdout.split()
    if not ids:
        return None
    shell = xdotool(env, "getwindowgeometry", "--shell", ids[0]).stdout
    values = dict(line.split("=", 1) for line in shell.split() if "=" in line)
    return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])


def write_tone(path, seconds, frequency):
    """A stereo 16-bit 44.1-kHz WAV of a sine tone."""
    import math
    rate = 44100
    one = bytearray()
    for i in range(rate):
        v = int(8000 * math.sin(2 * math.pi * frequency * i / rate))
        one += struct.pack("<hh", v, v)
    data = bytes(one) * seconds
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVEfmt " +
                struct.pack("<IHHIIHH", 16, 1, 2, rate, rate * 4, 4, 16) + b"data" + struct.pack("<I", len(data)))
        f.write(data)


def playerctl(env, *args):
    result = subprocess.run(["playerctl", "-p", "lyravox", *args], env=env, capture_output=True, text=True,
                            timeout=10)
    return result.stdout.strip()


def snapshot(proc, snapshots, name):
    path = os.path.join(snapshots, name + ".png")
    if os.path.exists(path):
        os.remove(path)
    proc.proc.send_signal(signal.SIGUSR1)
    return wait_for(lambda: os.path.exists(path) and os.path.getsize(path) > 0, 5)


def with_display(tools, prefix, body):
    """Runs body(work, display, bus_address, xvfb) on a private Xvfb and session bus in a fresh
    folder, and returns its status; SKIP when a tool is missing or Xvfb cannot start. With
    LYRAVOX_TEST_COMPOSITOR set a compositing manager runs; LYRAVOX_X11_KEEP keeps the folder."""
    for tool in ("Xvfb", "xdotool", *tools):
        if not shutil.which(tool):
            print(f"skipped: {tool} is not installed")
            return SKIP
    work = tempfile.mkdtemp(prefix=prefix)
    xvfb, display = start_xvfb(work)
    if not xvfb:
        print("skipped: Xvfb cannot start here")
        shutil.rmtree(work, ignore_errors=True)
        return SKIP
    bus, bus_address = start_session_bus(work)
    compositor = None
    if os.environ.get("LYRAVOX_TEST_COMPOSITOR") and shutil.which("xcompmgr"):
        compositor = subprocess.Popen(["xcompmgr"], env={**os.environ, "DISPLAY": display},
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(0.5)
    try:
        return body(work, display, bus_address, xvfb)
    finally:
        for process in (compositor, bus, xvfb):
            if process:
                process.kill()
        if os.environ.get("LYRAVOX_X11_KEEP"):
            print("kept:", work)
        else:
            shutil.rmtree(work, ignore_errors=True)


def sandbox_env(work, display, bus_address, extra_dirs=()):
    """Makes the program's folders under work and returns its environment: a home
    and XDG folders of its own, sound into work/out.wav, snapshots into
    work/snapshots, the private bus when there is one, and the sanitizer runs'
    settings (suppressions of the system libraries' own leaks)."""
    for d in ("home", "data", "run", "config", "snapshots") + tuple(extra_dirs):
        os.makedirs(os.path.join(work, d), mode=0o700)
    env = {
        "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
        "HOME": os.path.join(work, "home"),
        "XDG_DATA_HOME": os.path.join(work, "data"),
        "XDG_CONFIG_HOME": os.path.join(work, "config"),
        "XDG_RUNTIME_DIR": os.path.join(work, "run"),
        "DISPLAY": display,
        "LYRAVOX_AUDIO": "wav:" + os.path.join(work, "out.wav"),
        "LYRAVOX_SNAPSHOT_DIR": os.path.join(work, "snapshots"),
        "QT_QPA_PLATFORM": "xcb",
    }
    if bus_address:
        env["DBUS_SESSION_BUS_ADDRESS"] = bus_address
    for name in ("ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS"):
        if name in os.environ:
            env[name] = os.environ[name]
    return env
