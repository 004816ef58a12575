#!/usr/bin/env python3
"""The programs as installed: `cmake --install` into a temporary DESTDIR with
the prefix /usr, then the installed lyravox-cli (version, decoding an MP3 and a
WAV, which loads FFmpeg's module from lib/lyravox/), the installed lyravox in the
terminal with the null output, and, where Xvfb runs, with its windows. Nothing
may come from the build folder: the modules are taken away at the end and the
WAV must then fail.

usage: installed_program_test.py BUILD_DIR FIXTURES_DIR VERSION
"""
import glob
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "app"))
from lyravox_harness import (Program, SKIP, check, failures, sandbox_env, wait_for,  # noqa: E402
                             wav_frames, window_geometry, with_display, write_tone)


def run(args, env=None, timeout=60):
    return subprocess.run(args, env=env, capture_output=True, text=True, timeout=timeout)


def installed_files(build, root):
    result = run(["cmake", "--install", build, "--prefix", "/usr"], env={**os.environ, "DESTDIR": root},
                 timeout=120)
    if not check(result.returncode == 0, "cmake --install into a DESTDIR"):
        print(result.stdout, result.stderr)
        return False
    usr = os.path.join(root, "usr")
    wanted = ["bin/lyravox", "bin/lyravox-cli", "share/applications/lyravox.desktop",
              "share/mime/packages/lyravox.xml", "share/metainfo/org.lyravox.LyraVox.metainfo.xml",
              "share/icons/hicolor/scalable/apps/lyravox.svg", "share/icons/hicolor/48x48/apps/lyravox.png",
              "share/icons/hicolor/256x256/mimetypes/lyravox-audio.png", "share/man/man1/lyravox.1.gz",
              "share/man/man1/lyravox-cli.1.gz", "share/doc/lyravox/copyright", "share/doc/lyravox/changelog.gz"]
    # Every module the build made, whatever its name.
    modules = sorted(os.path.basename(m) for m in glob.glob(os.path.join(build, "liblyravox_*.so")))
    check(len(modules) > 0, f"the build made modules: {modules}")
    wanted += ["lib/lyravox/" + m for m in modules]
    missing = [w for w in wanted if not os.path.isfile(os.path.join(usr, w))]
    check(not missing, f"installed where the FHS puts them (missing: {missing})")
    for exe in ("bin/lyravox", "bin/lyravox-cli"):
        check(os.access(os.path.join(usr, exe), os.X_OK), exe + " is executable")
    # No file of the build folder is named by what was installed: no run path into it.
    for exe in ["bin/lyravox", "bin/lyravox-cli"] + ["lib/lyravox/" + m for m in modules]:
        dynamic = run(["objdump", "-p", os.path.join(usr, exe)]).stdout
        check("RUNPATH" not in dynamic and "RPATH" not in dynamic, exe + " has no run path")
    return True


def cli_checks(usr, fixtures, version, env):
    cli = os.path.join(usr, "bin", "lyravox-cli")
    result = run([cli, "version"], env)
    check(result.returncode == 0 and json.loads(result.stdout).get("version") == version,
          f"installed lyravox-cli version says {version}: {result.stdout.strip()}")
    for name, route in (("tone440_stereo_44k.mp3", "own"), ("tone440_stereo_44k.wav", "platform")):
        # The dynamic linker says where each module came from.
        result = run([cli, "decode", os.path.join(fixtures, name)], {**env, "LD_DEBUG": "files"})
        ok = result.returncode == 0 and f'"route":"{route}"' in result.stdout
        frames = json.loads(result.stdout.splitlines()[-1]).get("frames", 0) if ok else 0
        check(ok and frames > 10000, f"installed lyravox-cli decodes {name} ({route} route, {frames} frames)")
        loaded = [line.split("file=")[1].split()[0] for line in result.stderr.splitlines()
                  if "file=" in line and "liblyravox_" in line and "dynamically loaded" in line]
        if route == "platform":
            expected = os.path.join(usr, "lib", "lyravox", "liblyravox_ffmpeg.so")
            check(expected in loaded, f"FFmpeg's module comes from the installed folder: {loaded}")
        check(all(path.startswith(usr + "/") for path in loaded), f"no module from elsewhere: {loaded}")


def terminal_checks(usr, fixtures, work):
    env = sandbox_env(work, "", None)
    del env["DISPLAY"]
    env["LYRAVOX_AUDIO"] = "null"
    shutil.copy(os.path.join(fixtures, "tone440_stereo_44k.wav"), os.path.join(work, "tone.wav"))
    result = subprocess.run([os.path.join(usr, "bin", "lyravox"), "--terminal", "tone.wav"], env=env, cwd=work,
                            stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=120)
    check(result.returncode == 0 and "playing [1/1] tone" in result.stdout,
          f"installed lyravox --terminal plays a file with the null output (status {result.returncode})")
    if result.returncode != 0:
        print(result.stdout, result.stderr)


def windowed_checks(usr, work, display, bus_address):
    """The installed program with its windows: the main window, its class (the
    desktop entry's StartupWMClass) and the sound of a WAV file."""
    env = sandbox_env(work, display, bus_address)
    root = os.path.join(work, "data", "Lyravox")
    os.makedirs(root)
    with open(os.path.join(root, "lyravox.cfg"), "w") as f:  # no first-start question
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n<lyravox_configuration version="1.0"/>\n')
    tone = os.path.join(work, "tone.wav")
    write_tone(tone, 20, 440)
    program = Program(os.path.join(usr, "bin", "lyravox"), env, [tone])
    try:
        shown = wait_for(lambda: window_geometry(env, "LyraVox"), 20)
        check(shown is not None, "the installed program shows its main window")
        ids = run(["xdotool", "search", "--onlyvisible", "--name", "^LyraVox$"], env).stdout.split()
        wm_class = run(["xprop", "-id", ids[0], "WM_CLASS"], env).stdout if ids else ""
        check('"lyravox"' in wm_class, f"its windows' class is the desktop entry's StartupWMClass: {wm_class.strip()}")
        check(wait_for(lambda: wav_frames(os.path.join(work, "out.wav")) > 44100, 20), "it plays the file")
    finally:
        status = program.stop()
    check(status == 0, f"it shuts down on SIGTERM (status {status})")
    if failures:
        print(program.output())
    return 0


def main():
    build, fixtures, version = sys.argv[1:4]
    # Outside the build folder, whose modules only executables inside it may use.
    base = tempfile.gettempdir()
    if os.path.realpath(base).startswith(os.path.realpath(build) + os.sep):
        base = "/tmp"
    root = tempfile.mkdtemp(prefix="lyravox-install-", dir=base)
    try:
        usr = os.path.join(root, "usr")
        if installed_files(build, root):
            env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": os.path.join(root, "home"),
                   "XDG_DATA_HOME": os.path.join(root, "data"), "LYRAVOX_AUDIO": "null"}
            # The sanitizer runs' settings (suppressions of the system libraries' own leaks).
            env.update({k: v for k, v in os.environ.items() if k.endswith("SAN_OPTIONS")})
            cli_checks(usr, fixtures, version, env)
            work = os.path.join(root, "terminal")
            os.makedirs(work)
            terminal_checks(usr, fixtures, work)
            if shutil.which("xprop"):
                status = with_display((), "lyravox-installed-",
                                      lambda work, display, bus, xvfb: windowed_checks(usr, work, display, bus))
                if status == SKIP:
                    print("note: the windows were not tried (no Xvfb here)")
            # Without the installed modules nothing falls back to the build folder's.
            shutil.rmtree(os.path.join(usr, "lib", "lyravox"))
            result = run([os.path.join(usr, "bin", "lyravox-cli"), "decode",
                          os.path.join(fixtures, "tone440_stereo_44k.wav")], env)
            check(result.returncode == 1 and "liblyravox_ffmpeg.so not found" in result.stderr,
                  f"without its installed modules the WAV fails: {result.stderr.strip()}")
    finally:
        shutil.rmtree(root, ignore_errors=True)
    print(f"{len(failures)} failed" if failures else "all passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
