#!/usr/bin/env python3
"""Whole-program costs of the terminal player (lyravox --terminal), as a user's machine feels them.

Measures, each as the median of --runs runs:
  cpu_playing_pct     CPU of the whole process while a 192 kbit/s MP3 plays
  server_cpu_playing_pct   CPU of the sound server meanwhile
  cpu_with_server_playing_pct   the two together
  cpu_idle_pct        CPU while stopped
  main_wakeups_playing / main_wakeups_idle   context switches of the main thread per second
  all_wakeups_playing  context switches of every thread per second while playing
  rss_kb / pss_kb      resident memory playing a one-entry list
  rss_11000_kb / pss_11000_kb   the same with a saved 11,000-entry list loaded
  start_to_list_ms     exec to the first sound of the saved 11,000-entry list (launch_play)
  exec_to_play_ms      exec to the first sound of a file given on the command line
  libraries            shared objects mapped while the MP3 plays

Sound goes to a private PulseAudio server with only a null sink, one per run;
CPU is the scheduler's run time of every thread. HOME and the XDG folders point
into a temporary folder, so the user's own settings are never touched.

A second player is measured the same way with --peer (e.g. --peer "audacious -H"),
playing to its own private server alike; Debian's audacious is installed with
apt-get when it is missing and this runs as root. Its first sound is seen as its
stream appearing on the server (ours prints when its first sound went out). Ratios
are printed against it.

Usage: bench/side_by_side.py [--runs N] [--program build/lyravox] [--peer CMD]
"""
import argparse
import os
import select
import shlex
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)


def run_ns(pid):
    """Nanoseconds each live thread has run, by thread id (the scheduler's own
    count: the clock ticks of /proc/PID/stat charge a whole tick to whoever
    runs when it fires, which overstates threads that wake often but briefly)."""
    out = {}
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{tid}/schedstat") as f:
                out[tid] = int(f.read().split()[0])
        except (FileNotFoundError, ProcessLookupError):
            pass  # a thread that just ended
    return out


def switches(path):
    total = 0
    with open(path) as f:
        for line in f:
            if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                total += int(line.split()[1])
    return total


def all_switches(pid):
    total = 0
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            total += switches(f"/proc/{pid}/task/{tid}/status")
        except FileNotFoundError:
            pass  # a thread that just ended
    return total


def memory(pid):
    rss = pss = 0
    with open(f"/proc/{pid}/smaps_rollup") as f:
        for line in f:
            if line.startswith("Rss:"):
                rss = int(line.split()[1])
            elif line.startswith("Pss:"):
                pss = int(line.split()[1])
    return rss, pss


def libraries(pid):
    seen = set()
    with open(f"/proc/{pid}/maps") as f:
        for line in f:
            parts = line.split()
            if len(parts) >= 6 and ".so" in parts[5]:
                seen.add(parts[5])
    return len(seen)


def sample(pid, seconds, server=None):
    """CPU percent, main-thread and all-thread switches per second over seconds;
    with a server (PrivatePulse), also its CPU percent meanwhile."""
    t0, m0, a0 = run_ns(pid), switches(f"/proc/{pid}/status"), all_switches(pid)
    s0 = run_ns(server.pid) if server else {}
    time.sleep(seconds)
    t1, m1, a1 = run_ns(pid), switches(f"/proc/{pid}/status"), all_switches(pid)
    s1 = run_ns(server.pid) if server else {}
    ran = sum(ns - t0.get(tid, 0) for tid, ns in t1.items())
    served = sum(ns - s0.get(tid, 0) for tid, ns in s1.items())
    result = (100.0 * ran / 1e9 / seconds, (m1 - m0) / seconds, (a1 - a0) / seconds)
    return result + (100.0 * served / 1e9 / seconds,) if server else result


class PrivatePulse:
    """A PulseAudio server of its own with only a null sink, as a desktop's would
    run, for every player measured in a sandbox."""

    def __init__(self, box):
        self.socket = os.path.join(box.dir, "pa.sock")
        self.env = dict(os.environ, HOME=box.home, XDG_RUNTIME_DIR=box.run)
        self.env.pop("PULSE_SERVER", None)
        subprocess.run(["pulseaudio", "-n", "--daemonize=yes", "--exit-idle-time=-1", "--disallow-exit",
                        "--use-pid-file=yes", "-L", f"module-native-protocol-unix auth-anonymous=1 socket={self.socket}",
                        "-L", "module-null-sink sink_name=nullsink"], env=self.env, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        pid_file = os.path.join(box.run, "pulse", "pid")
        for _ in range(300):
            if os.path.exists(self.socket) and os.path.exists(pid_file):
                break
            time.sleep(0.01)
        with open(pid_file) as f:
            self.pid = int(f.read().split()[0])
        self.server = "unix:" + self.socket
        box.env["PULSE_SERVER"] = self.server

    def streams(self):
        """Playback streams the server has now."""
        out = subprocess.run(["pactl", "--server", self.server, "list", "short", "sink-inputs"],
                             capture_output=True, text=True).stdout
        return len([line for line in out.splitlines() if line.strip()])

    def close(self):
        subprocess.run(["pulseaudio", "--kill"], env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


class Sandbox:
    def __init__(self):
        self.dir = tempfile.mkdtemp(prefix="lyravox-bench-")
        self.home = os.path.join(self.dir, "home")
        self.data = os.path.join(self.home, ".local/share")
        self.run = os.path.join(self.dir, "run")
        os.makedirs(self.data)
        os.makedirs(self.run, mode=0o700)
        self.env = dict(os.environ, HOME=self.home, XDG_DATA_HOME=self.data, XDG_CONFIG_HOME=os.path.join(self.home, ".config"),
                        XDG_RUNTIME_DIR=self.run, LYRAVOX_AUDIO="pulse")
        self.pulse = PrivatePulse(self)

    def close(self):
        self.pulse.close()
        shutil.rmtree(self.dir, ignore_errors=True)


def first_sound(box, proc, t0, limit=20):
    """ms from t0 until the process's stream appears on the sandbox's server."""
    while time.monotonic() - t0 < limit and proc.poll() is None:
        if box.pulse.streams() > 0:
            return 1000 * (time.monotonic() - t0)
        time.sleep(0.005)
    return float("nan")


def make_mp3(folder, seconds=120):
    path = os.path.join(folder, "tone192.mp3")
    subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i", f"sine=frequency=440:duration={seconds}",
                    "-ac", "2", "-ar", "44100", "-b:a", "192k", path], check=True)
    return path


def list_path(mp3, i):
    return mp3 if i == 0 else f"/home/user/音乐/Artist {i % 300}/Album {i % 1000}/{i:05d} - 一首歌 Title.mp3"


def write_peer_list(sandbox, mp3, entries):
    """The same list as Audacious keeps its saved playlist, tags and lengths known."""
    folder = os.path.join(sandbox.home, ".config", "audacious", "playlists")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "1000.audpl"), "w") as f:
        q = urllib.parse.quote  # values are escaped as URIs there
        f.write("title=Playlist\n")
        for i in range(entries):
            f.write(f"uri=file://{q(list_path(mp3, i))}\ntitle={q(f'歌名 Title {i}')}\n"
                    f"artist={q(f'歌手 Artist {i % 300}')}\nalbum={q(f'专辑 Album {i % 1000}')}\n"
                    f"track-number={i % 20}\nlength={180000 + i}\ncodec=MPEG-1%20layer%203\n")
    with open(os.path.join(folder, "order"), "w") as f:
        f.write("1000")  # one name, no line end: it is read as a whole


def write_saved_list(sandbox, mp3, entries, launch_play=True):
    """A default list of `entries` entries, the MP3 first, and launch_play on;
    the peer's saved playlist alike."""
    write_peer_list(sandbox, mp3, entries)
    root = os.path.join(sandbox.data, "Lyravox")
    os.makedirs(os.path.join(root, "Playlist"), exist_ok=True)
    with open(os.path.join(root, "lstuser.xml"), "w") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n<lyravox_playlist_manager version="1.0" editing="0">\n'
                '\t<playlist title="[默认]" path="user0001.lvx" playing="0"/>\n</lyravox_playlist_manager>\n')
    with open(os.path.join(root, "Playlist", "user0001.lvx"), "w") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n<lyravox_playlist version="1.1" playing="0">\n')
        for i in range(entries):
            path = list_path(mp3, i)
            f.write(f'\t<track package="" path="{path}" album="专辑 Album {i % 1000}" artist="歌手 Artist {i % 300}" '
                    f'title="歌名 Title {i}" rating="0" time="{180000 + i}" time_begin="-1" time_end="-1" '
                    f'lyrics_offset="0" track_index="{i % 20}" track_total="0" flag="0" order="{i}" lyrics="" '
                    'picture="" artist_picture=""/>\n')
        f.write("</lyravox_playlist>\n")
    with open(os.path.join(root, "lyravox.cfg"), "w") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n<lyravox_configuration version="1.0">'
                # No lyric lookups beyond the machine while measuring.
                f'<option launch_play="{str(launch_play).lower()}" lrclib_base=""/></lyravox_configuration>\n')


def start(cmd, sandbox, marker=b"\nplaying", until=None):
    """Starts the player with a pipe for its keys; returns (process, ms until it printed the marker).

    The terminal player logs one line per state change when its output is not a
    terminal; "playing" comes once the first sound went to the output. Without
    a marker, until(proc, t0) tells the ms (None: do not wait).
    """
    t0 = time.monotonic()
    proc = subprocess.Popen(cmd, env=sandbox.env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL)
    if marker is None:
        return proc, until(proc, t0) if until else float("nan")
    os.set_blocking(proc.stdout.fileno(), False)
    seen = b""
    while time.monotonic() - t0 < 20 and proc.poll() is None:
        ready, _, _ = select.select([proc.stdout], [], [], 0.5)
        if ready:
            seen += proc.stdout.read() or b""
            if marker in b"\n" + seen:
                return proc, 1000 * (time.monotonic() - t0)
    return proc, float("nan")


def stop(proc):
    """Asks the player to quit with its key, else ends it."""
    try:
        proc.stdin.write(b"q")
        proc.stdin.flush()
        proc.wait(timeout=3)
        return
    except (BrokenPipeError, subprocess.TimeoutExpired):
        pass
    proc.terminate()
    try:
        proc.wait(timeout=10)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()


def measure(program, mp3, runs, peer=False):
    rows = {}
    def add(name, value):
        rows.setdefault(name, []).append(value)

    # The peer prints nothing: its first sound is its stream on the server.
    def started(cmd, box):
        if peer:
            return start(cmd, box, marker=None, until=lambda proc, t0: first_sound(box, proc, t0))
        return start(cmd, box)

    for _ in range(runs):
        box = Sandbox()
        try:
            proc, first = started(program + [mp3], box)
            add("exec_to_play_ms", first)
            time.sleep(1.0)
            cpu, main, every, server = sample(proc.pid, 5, box.pulse)
            add("cpu_playing_pct", cpu)
            add("server_cpu_playing_pct", server)
            add("cpu_with_server_playing_pct", cpu + server)
            add("main_wakeups_playing", main)
            add("all_wakeups_playing", every)
            rss, pss = memory(proc.pid)
            add("rss_kb", rss)
            add("pss_kb", pss)
            add("libraries", libraries(proc.pid))
            if peer:
                # Stopped is started without a file there.
                stop(proc)
                proc, _ = start(program, box, marker=None)
            else:
                proc.stdin.write(b"s")  # stop: the idle figures
                proc.stdin.flush()
            time.sleep(1.0)
            cpu, main, _ = sample(proc.pid, 5)
            add("cpu_idle_pct", cpu)
            add("main_wakeups_idle", main)
            stop(proc)

            write_saved_list(box, mp3, 11000)
            proc, first = started(program, box)
            if not peer:  # the peer does not play its saved list at start
                add("start_to_list_ms", first)
            time.sleep(1.0 if not peer else 3.0)
            rss, pss = memory(proc.pid)
            add("rss_11000_kb", rss)
            add("pss_11000_kb", pss)
            stop(proc)
        finally:
            box.close()
    return {k: statistics.median(v) for k, v in rows.items()}


def install_peer(name):
    """Debian's package of the peer, when it is missing and this runs as root."""
    if shutil.which(name) or os.geteuid() != 0 or not shutil.which("apt-get"):
        return shutil.which(name) is not None
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    subprocess.run(["apt-get", "install", "-y", "--no-install-recommends", name, name + "-plugins"], env=env,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return shutil.which(name) is not None


def measure_with_peer(measure_cmd, ours_cmd, peer_line):
    """Our figures and the peer's (None without one, or when it cannot be installed).
    measure_cmd(cmd, peer) measures one player."""
    ours = measure_cmd(ours_cmd, False)
    if not peer_line:
        return ours, None
    peer_cmd = shlex.split(peer_line)
    if not install_peer(peer_cmd[0]):
        print(f"{peer_cmd[0]} is not installed: measuring LyraVox only", file=sys.stderr)
        return ours, None
    return ours, measure_cmd(peer_cmd, True)


def print_table(ours, peer):
    print(f"{'':34}{'LyraVox':>12}" + (f"{'peer':>12}{'ratio':>8}" if peer else ""))
    for name, value in ours.items():
        line = f"{name:34}{value:12.2f}"
        if peer and name in peer:
            ratio = value / peer[name] if peer[name] else float("inf")
            line += f"{peer[name]:12.2f}{ratio:8.2f}"
        print(line)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--program", default=os.path.join(ROOT, "build/lyravox"))
    parser.add_argument("--peer", help="an installed player's command line, measured alike")
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="lyravox-bench-media-")
    try:
        mp3 = make_mp3(work)
        ours, peer = measure_with_peer(lambda cmd, is_peer: measure(cmd, mp3, args.runs, is_peer),
                                       [args.program, "--terminal"], args.peer)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print_table(ours, peer)

if __name__ == "__main__":
    main()
