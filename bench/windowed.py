#!/usr/bin/env python3
"""Whole-program costs of the player with its windows, on Xvfb.

Measures, each as the median of --runs runs:
  start_to_first_frame_ms  exec to the first window picture on screen, with a kept configuration
  rss_idle_kb / pss_idle_kb  resident memory with the main window shown, nothing playing
  cpu_idle_pct, main_wakeups_idle   the same, CPU and main-thread switches per second
  cpu_playing_pct      CPU of the whole process while a 192 kbit/s MP3 plays, main window shown,
                       over 10 s from 3 s after the sound began
  main_wakeups_playing context switches of the main (window) thread per second while playing
  rss_11000_kb / pss_11000_kb   resident memory with a saved 11,000-entry list loaded
  libraries            shared objects mapped while playing

Sound goes to a WAV file on the real clock; HOME and the XDG folders point into a
temporary folder. A second player is measured alike only when named with --peer and
already installed; this script never installs one.

Usage: bench/windowed.py [--runs N] [--program build/lyravox] [--peer CMD]
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import side_by_side as sbs  # noqa: E402

ROOT = sbs.ROOT


def start_xvfb():
    read_fd, write_fd = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1280x800x24", "-noreset",
                             "-nolisten", "tcp"], pass_fds=(write_fd,), stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    os.close(write_fd)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read_fd, 16)
        if not chunk:
            break
        number += chunk
    os.close(read_fd)
    return xvfb, ":" + number.decode().strip()


def start(cmd, box):
    """Starts the program; returns (process, ms until its first picture was on screen)."""
    return sbs.start(cmd, box, marker=b"first frame")


def stop(proc):
    proc.terminate()
    try:
        proc.wait(timeout=10)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()


def wav_grows(box, seconds=10):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        part = box.wav + ".part"  # what the renderer writes until it closes
        if os.path.exists(part) and os.path.getsize(part) > 44 + 4 * 4410:
            return True
        time.sleep(0.05)
    return False


def measure(program, mp3, runs, display):
    rows = {}

    def add(name, value):
        rows.setdefault(name, []).append(value)

    for _ in range(runs):
        box = sbs.Sandbox()
        box.env.update(DISPLAY=display, LYRAVOX_REPORT_FIRST_FRAME="1", QT_QPA_PLATFORM="xcb")
        try:
            # A kept configuration (a first start would ask where the data goes);
            # a first start writes the rest the measured starts keep.
            root = os.path.join(box.data, "Lyravox")
            os.makedirs(root, exist_ok=True)
            with open(os.path.join(root, "lyravox.cfg"), "w") as f:
                # No lyric lookups beyond the machine while measuring.
                f.write('<?xml version="1.0" encoding="UTF-8"?>\n<lyravox_configuration version="1.0">'
                        '<option lrclib_base=""/></lyravox_configuration>\n')
            proc, _ = start(program, box)
            stop(proc)
            proc, first = start(program, box)
            add("start_to_first_frame_ms", first)
            time.sleep(2.0)
            cpu, main, _ = sbs.sample(proc.pid, 5)
            add("cpu_idle_pct", cpu)
            add("main_wakeups_idle", main)
            rss, pss = sbs.memory(proc.pid)
            add("rss_idle_kb", rss)
            add("pss_idle_kb", pss)
            stop(proc)

            proc, _ = start(program + [mp3], box)
            wav_grows(box)
            # Steady playing: past the windows' opening animations and the
            # first loads of the track's lyrics and pictures.
            time.sleep(3.0)
            cpu, main, _ = sbs.sample(proc.pid, 10)
            add("cpu_playing_pct", cpu)
            add("main_wakeups_playing", main)
            add("libraries", sbs.libraries(proc.pid))
            stop(proc)

            sbs.write_saved_list(box, mp3, 11000)
            proc, _ = start(program, box)
            wav_grows(box)
            time.sleep(1.0)
            rss, pss = sbs.memory(proc.pid)
            add("rss_11000_kb", rss)
            add("pss_11000_kb", pss)
            stop(proc)
        finally:
            box.close()
    return {k: statistics.median(v) for k, v in rows.items()}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--program", default=os.path.join(ROOT, "build/lyravox"))
    parser.add_argument("--peer", help="an installed player's command line, measured alike (no first-frame marker)")
    args = parser.parse_args()
    xvfb, display = start_xvfb()
    work = tempfile.mkdtemp(prefix="lyravox-bench-media-")
    try:
        mp3 = sbs.make_mp3(work)
        ours, peer = sbs.measure_with_peer(lambda cmd: measure(cmd, mp3, args.runs, display), [args.program],
                                           args.peer)
    finally:
        shutil.rmtree(work, ignore_errors=True)
        xvfb.kill()
    sbs.print_table(ours, peer)

if __name__ == "__main__":
    main()
