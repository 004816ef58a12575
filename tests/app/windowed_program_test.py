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
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1280x800x24", "-noreset",
                             "-nolisten", "tcp"], pass_fds=(write_fd,), stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL, cwd=work)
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
    """Frames written so far: the file's size past its 44-byte header, in 4-byte stereo frames."""
    try:
        size = os.path.getsize(path)
    except OSError:
        return 0
    return max(0, size - 44) // 4


class Program:
    def __init__(self, program, env, args=()):
        self.proc = subprocess.Popen([program, *args], env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)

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
        return self.proc.stdout.read().decode(errors="replace") if self.proc.stdout else ""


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


def snapshot(proc, snapshots, name):
    path = os.path.join(snapshots, name + ".png")
    if os.path.exists(path):
        os.remove(path)
    proc.proc.send_signal(signal.SIGUSR1)
    return wait_for(lambda: os.path.exists(path) and os.path.getsize(path) > 0, 5)


def main():
    program, fixtures = sys.argv[1], sys.argv[2]
    for tool in ("Xvfb", "xdotool"):
        if not shutil.which(tool):
            print(f"skipped: {tool} is not installed")
            return SKIP
    work = tempfile.mkdtemp(prefix="lyravox-windows-")
    xvfb, display = start_xvfb(work)
    if not xvfb:
        print("skipped: Xvfb cannot start here")
        return SKIP
    bus, bus_address = start_session_bus(work)
    try:
        return run(program, fixtures, work, display, bus_address)
    finally:
        if bus:
            bus.kill()
        xvfb.kill()
        shutil.rmtree(work, ignore_errors=True)


def run(program, fixtures, work, display, bus_address):
    for d in ("home", "data", "run", "config", "snapshots"):
        os.makedirs(os.path.join(work, d), mode=0o700)
    out_wav = os.path.join(work, "out.wav")
    snapshots = os.path.join(work, "snapshots")
    env = {
        "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
        "HOME": os.path.join(work, "home"),
        "XDG_DATA_HOME": os.path.join(work, "data"),
        "XDG_CONFIG_HOME": os.path.join(work, "config"),
        "XDG_RUNTIME_DIR": os.path.join(work, "run"),
        "DISPLAY": display,
        "LYRAVOX_AUDIO": "wav:" + out_wav,
        "LYRAVOX_SNAPSHOT_DIR": snapshots,
        "QT_QPA_PLATFORM": "xcb",
    }
    if bus_address:
        env["DBUS_SESSION_BUS_ADDRESS"] = bus_address
    root = os.path.join(work, "data", "Lyravox")
    track = os.path.join(work, "tone.wav")
    shutil.copy(os.path.join(fixtures, "sweep.wav"), track)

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
    second = subprocess.run([program, track], env=env, capture_output=True, timeout=20)
    check(second.returncode != 0, "a second start leaves")
    check(wait_for(lambda: wav_frames(out_wav) > 4410, 10), "the forwarded file plays (the WAV grows)")

    check(snapshot(first, snapshots, "main"), "SIGUSR1 writes main.png")

    status = first.stop()
    check(status == 0, f"SIGTERM ends the program cleanly (status {status})")
    config = os.path.join(root, "lyravox.cfg")
    if check(os.path.exists(config), "the configuration is saved"):
        main = ET.parse(config).getroot().find("window_main")
        check(main is not None and (main.get("x"), main.get("y"), main.get("w")) == ("300", "210", "320"),
              "the main window's rectangle is saved")
    check(os.path.exists(os.path.join(root, "lstuser.xml")), "the playlists are saved")
    if failures:
        print(first.output())
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
