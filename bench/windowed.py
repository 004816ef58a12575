#!/usr/bin/env python3
"""Whole-program costs of the player with its windows, on Xvfb.

Measures, each as the median of --runs runs:
  start_to_first_frame_ms  exec to the first window picture on screen, with a kept configuration
  rss_idle_kb / pss_idle_kb  resident memory with the main window shown, nothing playing
  cpu_idle_pct, main_wakeups_idle   the same, CPU and main-thread switches per second
  cpu_playing_pct      CPU of the whole process while a 192 kbit/s MP3 plays, main window shown,
                       over 10 s from 3 s after the sound began
  server_cpu_playing_pct, cpu_with_server_playing_pct   the sound server's CPU meanwhile, and the sum
  main_wakeups_playing context switches of the main (window) thread per second while playing
  libraries            shared objects mapped while playing
  for a saved list of N = 1, 11,000 and 100,000 entries (nothing playing):
    start_to_first_frame_N_ms   exec to the first window picture
    list_usable_N_ms            exec to the list being in place (ours only: it tells)
    rss_N_kb / pss_N_kb         resident memory 2 s later
    cpu_idle_11000_pct          CPU then, with 11,000 entries

Sound goes to a private PulseAudio server with a null sink, one per run; HOME and
the XDG folders point into a temporary folder. A second player is measured alike
with --peer (e.g. --peer audacious), playing to its own private server and with the
same lists saved as its own playlist; Debian's audacious is installed with apt-get
when it is missing and this runs as root. The peer tells nothing: its first window is
seen with xdotool as its first viewable window, its first sound as its stream on the
server.

Usage: bench/windowed.py [--runs N] [--program build/lyravox] [--peer CMD]
"""

import argparse
import os
import select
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


def start(cmd, box, display, peer, markers=(b"first frame",)):
    """Starts the program; returns (process, {marker: ms after exec}). The
    peer's only marker is its first viewable window (b"first frame")."""
    t0 = time.monotonic()
    proc = subprocess.Popen(cmd, env=box.env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL)
    found = {}
    if peer:
        if markers:
            while time.monotonic() - t0 < 30 and proc.poll() is None:
                r = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(proc.pid)],
                                   env=dict(box.env, DISPLAY=display), capture_output=True, text=True)
                if r.stdout.strip():
                    found[b"first frame"] = 1000 * (time.monotonic() - t0)
                    break
                time.sleep(0.005)
        return proc, found
    os.set_blocking(proc.stdout.fileno(), False)
    seen = b""
    while time.monotonic() - t0 < 30 and proc.poll() is None and len(found) < len(markers):
        ready, _, _ = select.select([proc.stdout], [], [], 0.5)
        if ready:
            seen += proc.stdout.read() or b""
            for m in markers:
                if m not in found and m in seen:
                    found[m] = 1000 * (time.monotonic() - t0)
    return proc, found


def stop(proc):
    proc.terminate()
    try:
        proc.wait(timeout=10)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()


def measure(program, mp3, runs, display, peer):
    rows = {}
    nan = float("nan")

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
            proc, _ = start(program, box, display, peer)
            time.sleep(1.0)
            stop(proc)
            proc, at = start(program, box, display, peer)
            add("start_to_first_frame_ms", at.get(b"first frame", nan))
            time.sleep(2.0)
            cpu, main, _ = sbs.sample(proc.pid, 5)
            add("cpu_idle_pct", cpu)
            add("main_wakeups_idle", main)
            rss, pss = sbs.memory(proc.pid)
            add("rss_idle_kb", rss)
            add("pss_idle_kb", pss)
            stop(proc)

            t0 = time.monotonic()
            proc, _ = start(program + [mp3], box, display, peer, markers=())
            sbs.first_sound(box, proc, t0)
            # Steady playing: past the windows' opening animations and the
            # first loads of the track's lyrics and pictures.
            time.sleep(3.0)
            cpu, main, _, server = sbs.sample(proc.pid, 10, box.pulse)
            add("cpu_playing_pct", cpu)
            add("server_cpu_playing_pct", server)
            add("cpu_with_server_playing_pct", cpu + server)
            add("main_wakeups_playing", main)
            add("libraries", sbs.libraries(proc.pid))
            stop(proc)

            for n in (1, 11000, 100000):
                sbs.write_saved_list(box, mp3, n, launch_play=False)
                # The files on disk and settled, so a start does not share the
                # machine with their writing back.
                os.sync()
                time.sleep(1.0)
                proc, at = start(program, box, display, peer, markers=(b"first frame", b"lists loaded"))
                add(f"start_to_first_frame_{n}_ms", at.get(b"first frame", nan))
                if not peer:
                    add(f"list_usable_{n}_ms", at.get(b"lists loaded", nan))
                time.sleep(2.0)
                if n == 11000:
                    cpu, _, _ = sbs.sample(proc.pid, 5)
                    add("cpu_idle_11000_pct", cpu)
                rss, pss = sbs.memory(proc.pid)
                add(f"rss_{n}_kb", rss)
                add(f"pss_{n}_kb", pss)
                stop(proc)
        finally:
            box.close()
    return {k: statistics.median(v) for k, v in rows.items()}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--program", default=os.path.join(ROOT, "build/lyravox"))
    parser.add_argument("--peer", help="another player's command line (e.g. audacious), measured alike")
    args = parser.parse_args()
    xvfb, display = start_xvfb()
    work = tempfile.mkdtemp(prefix="lyravox-bench-media-")
    try:
        mp3 = sbs.make_mp3(work)
        ours, peer = sbs.measure_with_peer(lambda cmd, is_peer: measure(cmd, mp3, args.runs, display, is_peer),
                                           [args.program], args.peer)
    finally:
        shutil.rmtree(work, ignore_errors=True)
        xvfb.kill()
    sbs.print_table(ours, peer)

if __name__ == "__main__":
    main()
