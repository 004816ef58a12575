#!/usr/bin/env python3
"""The program with its windows on a real X server (Xvfb), with a private
session bus and the WAV renderer on the real clock, driven as a user would:
xdotool clicks and keys, a second start handing over a file, playerctl.
Exits 77 (CTest: skipped, with the reason printed) where Xvfb cannot start.

usage: windowed_program_test.py PROGRAM FIXTURES_DIR
"""
import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ET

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


def main():
    program, fixtures = sys.argv[1], sys.argv[2]
    return with_display((), "lyravox-windows-", lambda work, display, bus_address, xvfb:
                        run(program, fixtures, work, display, bus_address, xvfb))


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


def run(program, fixtures, work, display, bus_address, xvfb):
    env = sandbox_env(work, display, bus_address)
    out_wav, snapshots = os.path.join(work, "out.wav"), os.path.join(work, "snapshots")
    root = os.path.join(work, "data", "Lyravox")
    # A kept configuration: a first start would ask where the data goes first.
    os.makedirs(root)
    with open(os.path.join(root, "lyravox.cfg"), "w") as f:
        # No lyric lookups beyond the machine.
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n<lyravox_configuration version="1.0">'
                '<option lrclib_base=""/></lyravox_configuration>\n')
    one, two = os.path.join(work, "one.wav"), os.path.join(work, "two.wav")
    write_tone(one, 30, 440)
    write_tone(two, 30, 660)
    bus = bool(bus_address) and shutil.which("playerctl") is not None
    if not bus:
        print("note: no dbus-daemon or playerctl: the media-control checks are left out")

    first = Program(program, env)
    main_rect = wait_for(lambda: window_geometry(env, "LyraVox"), 15)
    if not check(main_rect is not None, "the main window shows"):
        first.stop()
        print(first.output())
        return 1
    # The frame window around the default client (320 x 62 at (300, 210)).
    check(main_rect[:2] == (300 - 5, 210 - 20) and main_rect[2] == 320 + 10,
          f"the main window stands at the default place: {main_rect}")

    # A second start hands its file over and leaves; the first one plays it.
    second = subprocess.run([program, one], env=env, capture_output=True, timeout=20)
    check(second.returncode != 0, "a second start leaves")
    check(wait_for(lambda: wav_frames(out_wav) > 4410, 10), "the forwarded file plays (the WAV grows)")
    time.sleep(1.2)  # past the hand-over guard: the next file forwarded plays too
    subprocess.run([program, two], env=env, capture_output=True, timeout=20)
    if bus:
        check(wait_for(lambda: playerctl(env, "metadata", "xesam:title") == "two", 10),
              "a later forwarded file plays at once")

    # The transport circles: client (300, 210), width 320; play/pause centred at (460, 235),
    # previous at (425, 235).
    def status():
        return playerctl(env, "status") if bus else None

    xdotool(env, "mousemove", "460", "235")
    time.sleep(0.3)
    xdotool(env, "click", "1")
    if bus:
        check(wait_for(lambda: status() == "Paused", 5), "a click on the pause circle pauses")
    frames = wav_frames(out_wav)
    time.sleep(0.6)
    xdotool(env, "mousemove", "425", "235")
    time.sleep(0.3)
    xdotool(env, "click", "1")
    if bus:
        check(wait_for(lambda: playerctl(env, "metadata", "xesam:title") == "one", 5), "previous goes back a track")
        check(wait_for(lambda: status() == "Playing", 5), "and plays it")
    check(wait_for(lambda: wav_frames(out_wav) > frames + 4410, 5), "the sound goes on")

    # One wheel notch over the window: four volume steps.
    if bus:
        before = float(playerctl(env, "volume") or "nan")
        xdotool(env, "click", "4")
        check(wait_for(lambda: abs(float(playerctl(env, "volume") or "nan") - before - 0.04) < 0.001, 5),
              f"a wheel notch raises the volume by 4 (from {before})")

    # A global hotkey with the focus elsewhere: Ctrl+Alt+N is "next".
    xdotool(env, "mousemove", "900", "600")
    xdotool(env, "key", "ctrl+alt+n")
    if bus:
        check(wait_for(lambda: playerctl(env, "metadata", "xesam:title") == "two", 5), "the next-track hotkey acts")
        playerctl(env, "play-pause")
        check(wait_for(lambda: status() == "Paused", 5), "playerctl play-pause pauses")
        playerctl(env, "play-pause")
        check(wait_for(lambda: status() == "Playing", 5), "and plays again")
        playerctl(env, "previous")
        check(wait_for(lambda: playerctl(env, "metadata", "xesam:title") == "one", 5), "playerctl previous")
        playerctl(env, "volume", "0.5")
        check(wait_for(lambda: playerctl(env, "volume") == "0.500000", 5), "playerctl sets the volume")

    # Mini mode: a double click on the frame outside the client area; back with a
    # double click on the bar away from its buttons.
    xdotool(env, "mousemove", "400", "197")
    time.sleep(0.2)
    xdotool(env, "click", "--repeat", "2", "--delay", "80", "1")
    time.sleep(0.8)
    check(snapshot(first, snapshots, "mini") and not os.path.exists(os.path.join(snapshots, "main.png")),
          "a double click on the frame switches to the mini bar")
    shutil.copy(os.path.join(snapshots, "mini.png"), os.path.join(work, "mini-kept.png"))
    xdotool(env, "mousemove", "380", "214")
    time.sleep(0.5)
    xdotool(env, "click", "--repeat", "2", "--delay", "80", "1")
    time.sleep(0.8)
    for name in ("main", "mini"):
        path = os.path.join(snapshots, name + ".png")
        if os.path.exists(path):
            os.remove(path)
    check(snapshot(first, snapshots, "main") and not os.path.exists(os.path.join(snapshots, "mini.png")),
          "a double click on the bar switches back")

    # The end comes while a menu waits for the user (its own modal loop): it
    # must not wait for a choice, or the SIGKILL after it loses the lists.
    def visible_windows():
        return len(xdotool(env, "search", "--onlyvisible", "--name", ".*").stdout.split())
    before = visible_windows()
    xdotool(env, "mousemove", "380", "250")
    time.sleep(0.3)
    xdotool(env, "click", "3")
    check(wait_for(lambda: visible_windows() > before, 5), "a right click opens the main window's menu")

    status_code = first.stop()
    check(status_code == 0, f"SIGTERM with the menu open ends the program cleanly (status {status_code})")
    config = os.path.join(root, "lyravox.cfg")
    if check(os.path.exists(config), "the configuration is saved"):
        doc = ET.parse(config).getroot()
        main = doc.find("window_main")
        check(main is not None and (main.get("x"), main.get("y"), main.get("w")) == ("300", "210", "320"),
              "the main window's rectangle is saved")
        mini = doc.find("window_main_mini")
        check(mini is not None and mini.get("show") in ("false", "0"), "normal mode is saved")
        if bus:
            audio = doc.find("audio")
            check(audio is not None and audio.get("volume") == "50", "the volume set is saved")
    check(os.path.exists(os.path.join(root, "lstuser.xml")), "the playlists are saved")
    if failures:
        print(first.output())

    # The display goes away under a running program (the X server dies): the
    # file it was just given is still in the saved list.
    three = os.path.join(work, "three.wav")
    write_tone(three, 5, 550)
    last = Program(program, env, [three])
    wait_for(lambda: window_geometry(env, "LyraVox"), 15)
    xvfb.kill()
    try:
        last.proc.wait(20)
    except subprocess.TimeoutExpired:
        last.stop()
    saved = ""
    for name in os.listdir(os.path.join(root, "Playlist")):
        with open(os.path.join(root, "Playlist", name), encoding="utf-8") as f:
            saved += f.read()
    check("three.wav" in saved, "a list changed before the display died is saved")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
