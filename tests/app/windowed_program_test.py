#!/usr/bin/env python3
"""The program with its windows on a real X server (Xvfb), with a private
session bus and the WAV renderer on the real clock, driven as a user would:
xdotool clicks and keys, a second start handing over a file, playerctl.
Exits 77 (CTest: skipped, with the reason printed) where Xvfb cannot start.

usage: windowed_program_test.py PROGRAM FIXTURES_DIR
"""
import os
import shutil
import subprocess
import sys
import time
import xml.etree.ElementTree as ET

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from lyravox_harness import (Program, check, failures, playerctl, sandbox_env, wait_for, wav_frames,  # noqa: E402
                             window_geometry, with_display, write_tone, xdotool)


def main():
    program, fixtures = sys.argv[1], sys.argv[2]
    return with_display((), "lyravox-windows-", lambda work, display, bus_address, xvfb:
                        run(program, fixtures, work, display, bus_address, xvfb))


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

    # The transport circles, where the program says they are.
    def status():
        return playerctl(env, "status") if bus else None

    check(first.wait_state("main", lambda w: "transport.pause" in w["parts"]) is not None,
          "the middle circle shows pause while playing")
    check(first.click("main", "transport.pause") is not None, "the pause circle lights under the pointer")
    if bus:
        check(wait_for(lambda: status() == "Paused", 5), "a click on the pause circle pauses")
    frames = wav_frames(out_wav)
    check(first.click("main", "transport.previous") is not None, "the previous circle lights under the pointer")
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

    # Mini mode: a double click on the frame outside the client area (its top
    # margin); back with a double click on the bar away from its buttons.
    main = first.describe("main")
    frame_x, frame_y = main["screen"][0] + 105, main["screen"][1] + 7
    first.move("main", frame_x, frame_y)
    xdotool(env, "click", "--repeat", "2", "--delay", "80", "1")

    def shown_alone(name, other):
        """Window `name` once it shows, if `other` is gone by then (one signal writes both)."""
        if not first.describe(name):
            return None
        if os.path.exists(os.path.join(snapshots, other + ".json")):
            os.remove(os.path.join(snapshots, other + ".json"))
        window = first.describe(name)
        return window if not os.path.exists(os.path.join(snapshots, other + ".json")) else None
    mini = wait_for(lambda: shown_alone("mini", "main"), 5)
    check(mini is not None, "a double click on the frame switches to the mini bar")
    if mini:
        shutil.copy(os.path.join(snapshots, "mini.png"), os.path.join(work, "mini-kept.png"))
        # Away from the buttons, which show only while the pointer is over the bar.
        first.move("mini", mini["screen"][0] + mini["client"][0] + 80, mini["screen"][1] + mini["client"][1] + 4)
        xdotool(env, "click", "--repeat", "2", "--delay", "80", "1")
    main = wait_for(lambda: shown_alone("main", "mini"), 5)
    check(main is not None, "a double click on the bar switches back")

    # The end comes while a menu waits for the user (its own modal loop): it
    # must not wait for a choice, or the SIGKILL after it loses the lists.
    def visible_windows():
        return len(xdotool(env, "search", "--onlyvisible", "--name", ".*").stdout.split())
    before = visible_windows()
    if main:
        first.move("main", main["screen"][0] + main["client"][0] + 80, main["screen"][1] + main["client"][1] + 40)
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
