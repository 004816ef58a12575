#!/usr/bin/env python3
"""The program on the desktops its users have, each started here from Debian's
packages on a private Xvfb: a window manager (openbox) without a tray, then a
tray (tint2) that appears later; a window manager with a compositing manager
(xcompmgr) and a tray; and XWayland under a headless weston. Checked there: the
task-bar entry without a tray and its hand-over to a tray that appears, a
minimised window brought back by a second start and activated, the window
manager's close, and the input shape that lets clicks through the clear
reflection band. Each desktop whose server or tools are missing is skipped with
the reason printed; the test exits 77 (CTest: skipped) only when none could run.

usage: desktop_x11_test.py PROGRAM
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import lyravox_harness as harness  # noqa: E402  (Xvfb, the bus, the program, xdotool)

check, wait_for, xdotool = harness.check, harness.wait_for, harness.xdotool
SKIP = 77


def write_config(work):
    root = os.path.join(work, "data", "Lyravox")
    os.makedirs(root, exist_ok=True)
    with open(os.path.join(root, "lyravox.cfg"), "w") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n<lyravox_configuration version="1.0">'
                '<option lrclib_base=""/></lyravox_configuration>\n')


def start(env, *argv):
    return subprocess.Popen(list(argv), env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def main_window(env):
    """The X id of the visible main window, or None."""
    ids = xdotool(env, "search", "--onlyvisible", "--name", "^LyraVox$").stdout.split()
    return ids[0] if ids else None


def window_manager_running(env):
    """Whether a window manager has announced itself on the root window (EWMH)."""
    out = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=env, capture_output=True, text=True,
                         timeout=10).stdout
    return re.search(r"window id # 0x[0-9a-f]+", out) is not None


def prop(env, window, name):
    out = subprocess.run(["xprop", "-id", window, name], env=env, capture_output=True, text=True, timeout=10)
    return out.stdout.strip()


def states(env, window):
    return prop(env, window, "_NET_WM_STATE")


def active_window(env):
    out = subprocess.run(["xprop", "-root", "_NET_ACTIVE_WINDOW"], env=env, capture_output=True, text=True,
                         timeout=10).stdout
    found = re.search(r"0x[0-9a-f]+", out)
    return int(found.group(0), 16) if found else None


def viewable(env, window):
    out = subprocess.run(["xwininfo", "-id", window], env=env, capture_output=True, text=True, timeout=10).stdout
    return "IsViewable" in out


def program_env(work, display, bus_address=None):
    """The program's sandbox under work, with a kept configuration and no sound."""
    env = harness.sandbox_env(work, display, bus_address)
    env["LYRAVOX_AUDIO"] = "null"
    write_config(work)
    return env


def no_tray_then_tray(program, work, display, bus_address, xvfb):
    """A window manager and no tray, as on stock GNOME; then a panel with a tray starts late."""
    env = program_env(work, display, bus_address)
    wm = start(env, "openbox", "--sm-disable")
    check(wait_for(lambda: window_manager_running(env), 10), "openbox runs")
    proc = harness.Program(program, env)
    try:
        window = wait_for(lambda: main_window(env), 15)
        if not check(window is not None, "the main window shows under openbox"):
            print(proc.output())
            print(subprocess.run(["xwininfo", "-root", "-tree"], env=env, capture_output=True, text=True,
                                 timeout=10).stdout)

            return 1
        check(wait_for(lambda: "SKIP_TASKBAR" not in states(env, window), 5),
              "without a tray the main window has a task-bar entry")
        check("_NET_WM_WINDOW_TYPE_NORMAL" in prop(env, window, "_NET_WM_WINDOW_TYPE"),
              "and is an ordinary application window")

        xdotool(env, "windowminimize", window)
        check(wait_for(lambda: not viewable(env, window), 5), "the window manager minimises it")
        second = subprocess.run([program], env=env, capture_output=True, timeout=20)
        check(second.returncode != 0, "a second start without files leaves")
        check(wait_for(lambda: viewable(env, window), 5), "and brings the minimised main window back")
        check(wait_for(lambda: active_window(env) == int(window), 5), "activated")

        tray = start(env, "tint2")
        try:
            check(wait_for(lambda: "SKIP_TASKBAR" in states(env, window) and viewable(env, window), 10),
                  "a tray that appears later takes over from the task-bar entry")
        finally:
            tray.kill()
            tray.wait()
        # (A withdrawn window has no states at all: wait until it is back.)
        check(wait_for(lambda: "SKIP_TASKBAR" not in states(env, window) and viewable(env, window), 10),
              "the entry comes back when the tray goes")

        # Alt+F4 and the task bars' close: the main window's close ends the program in order.
        subprocess.run(["wmctrl", "-i", "-c", window], env=env, timeout=10)
        try:
            code = proc.proc.wait(20)
        except subprocess.TimeoutExpired:
            code = None
        check(code == 0, f"the window manager's close of the main window ends the program (status {code})")
        return 0
    finally:
        proc.stop()
        wm.kill()
        wm.wait()


def compositor_and_tray(program, work, display, bus_address, xvfb):
    """KDE or Xfce: a window manager, a compositing manager and a tray."""
    env = program_env(work, display, bus_address)
    helpers = [start(env, "openbox", "--sm-disable"), start(env, "xcompmgr"), start(env, "tint2")]
    check(wait_for(lambda: window_manager_running(env), 10), "openbox runs")
    time.sleep(0.5)  # the compositing manager and the tray tell nothing when they are ready
    proc = harness.Program(program, env)
    try:
        window = wait_for(lambda: main_window(env), 15)
        if not check(window is not None, "the main window shows with a compositor and a tray"):
            print(proc.output())
            return 1
        check(wait_for(lambda: "SKIP_TASKBAR" in states(env, window), 5),
              "with a tray the main window keeps out of the task bar")
        # The window is taller than its frame by the reflection band; the shape
        # (and so the input) stops where the drawing does.
        def shape_height():
            out = subprocess.run(["xwininfo", "-shape", "-id", window], env=env, capture_output=True, text=True,
                                 timeout=10).stdout
            full = re.search(r"Height: (\d+)", out)
            bounding = re.search(r"Window shape extents:\s+(\d+)x(\d+)", out)
            return (int(full.group(1)), int(bounding.group(2))) if full and bounding else None
        heights = wait_for(lambda: (lambda h: h if h and h[1] < h[0] else None)(shape_height()), 5)
        check(heights is not None, f"clicks pass through the clear band below the window (window, shape: "
                                   f"{shape_height()})")
        return 0
    finally:
        proc.stop()
        for h in helpers:
            h.kill()
            h.wait()


def xwayland(program, work):
    """GNOME on Wayland: the program on XWayland."""
    runtime = os.path.join(work, "weston-run")
    os.makedirs(runtime, mode=0o700)
    log_path = os.path.join(work, "weston.log")
    with open(log_path, "w") as log:
        weston = subprocess.Popen(["weston", "--backend=headless-backend.so", "--xwayland", "--socket=lyravox-test",
                                   "--idle-time=0"], env={**os.environ, "XDG_RUNTIME_DIR": runtime},
                                  stdout=log, stderr=subprocess.STDOUT)
    try:
        def display():
            with open(log_path, errors="replace") as f:
                found = re.search(r"xserver listening on display (:\d+)", f.read())
            return found.group(1) if found else None
        shown = wait_for(display, 10)
        if not shown:
            print("skipped: weston cannot start XWayland here")
            return SKIP
        env = program_env(os.path.join(work, "w"), shown)
        proc = harness.Program(program, env)
        try:
            window = wait_for(lambda: main_window(env), 20)
            check(window is not None, f"the main window maps on XWayland ({shown})")
            if window is None:
                print(proc.output())
        finally:
            proc.stop()
        return 0
    finally:
        weston.kill()
        weston.wait()


def main():
    program = sys.argv[1]
    ran = []
    for tools, name, body in (
            (("openbox", "tint2", "wmctrl", "xprop", "xwininfo"), "lyravox-desktop-", no_tray_then_tray),
            (("openbox", "xcompmgr", "tint2", "xprop", "xwininfo"), "lyravox-composited-", compositor_and_tray)):
        status = harness.with_display(tools, name, lambda work, d, bus, x: body(program, work, d, bus, x))
        ran.append(status)
    if shutil.which("weston") and shutil.which("Xwayland") and shutil.which("xdotool"):
        work = tempfile.mkdtemp(prefix="lyravox-xwayland-")
        try:
            ran.append(xwayland(program, work))
        finally:
            shutil.rmtree(work, ignore_errors=True)
    else:
        print("skipped: weston or Xwayland is not installed")
    if harness.failures:
        print("failed:", *harness.failures, sep="\n  ")
        return 1
    return 0 if any(status == 0 for status in ran) else SKIP


if __name__ == "__main__":
    sys.exit(main())
