#!/usr/bin/env python3
"""The Debian package: `cpack -G DEB` from the build folder (into a temporary
folder), then its control fields and files, lintian without errors, and
desktop-file-validate and appstreamcli validate on the installed entry and
AppStream data. Exits 77 (CTest: skipped, with the reason) where a tool is
missing.

usage: debian_package_test.py BUILD_DIR
"""
import glob
import os
import shutil
import subprocess
import sys
import tempfile

SKIP = 77
TOOLS = ("cpack", "dpkg-deb", "dpkg-shlibdeps", "lintian", "desktop-file-validate", "appstreamcli")
failures = []


def check(condition, what):
    print(("ok   " if condition else "FAIL ") + what, flush=True)
    if not condition:
        failures.append(what)
    return condition


def run(args, **kwargs):
    return subprocess.run(args, capture_output=True, text=True, timeout=kwargs.pop("timeout", 300), **kwargs)


def field(control, name):
    for line in control.splitlines():
        if line.startswith(name + ": "):
            return line[len(name) + 2:]
    return ""


def names(relation):
    """The package names of a Depends-like field, alternatives included."""
    return {alt.strip().split(" ")[0] for item in relation.split(",") for alt in item.split("|") if alt.strip()}


def contents_checks(deb):
    control = run(["dpkg-deb", "-f", deb]).stdout
    print(control)
    check(field(control, "Package") == "lyravox", "the package is lyravox")
    check(field(control, "Section") == "sound", "in the section sound")
    depends, recommends = names(field(control, "Depends")), names(field(control, "Recommends"))
    # What every start needs is a dependency; what only some files need is recommended.
    for package in ("libc6", "libqt6gui6", "libpugixml1v5"):
        check(package in depends, f"Depends has {package}")
    for prefix in ("libavformat", "libfluidsynth", "libarchive", "libcurl", "libqt6widgets", "libmpg123",
                   "libflac", "libpulse", "libasound"):
        check(any(n.startswith(prefix) for n in recommends), f"Recommends has {prefix}*")
        check(not any(n.startswith(prefix) for n in depends), f"Depends has no {prefix}*")
    check(not depends & recommends, f"nothing both depended on and recommended: {depends & recommends}")
    listing = run(["dpkg-deb", "-c", deb]).stdout
    paths = {line.split()[-1].lstrip(".") for line in listing.splitlines() if line}
    for path in ("/usr/bin/lyravox", "/usr/bin/lyravox-cli", "/usr/lib/lyravox/liblyravox_ffmpeg.so",
                 "/usr/share/applications/lyravox.desktop", "/usr/share/metainfo/org.lyravox.LyraVox.metainfo.xml",
                 "/usr/share/icons/hicolor/scalable/apps/lyravox.svg", "/usr/share/man/man1/lyravox.1.gz",
                 "/usr/share/doc/lyravox/copyright"):
        check(path in paths, f"the package holds {path}")
    check(not any("/build" in p or "_CPack" in p for p in paths), "no build paths in the package")


def validators(deb, work):
    tree = os.path.join(work, "tree")
    subprocess.run(["dpkg-deb", "-x", deb, tree], check=True)
    desktop = os.path.join(tree, "usr/share/applications/lyravox.desktop")
    result = run(["desktop-file-validate", desktop])
    check(result.returncode == 0 and not result.stdout.strip(),
          "desktop-file-validate passes: " + (result.stdout + result.stderr).strip())
    metainfo = os.path.join(tree, "usr/share/metainfo/org.lyravox.LyraVox.metainfo.xml")
    result = run(["appstreamcli", "validate", "--no-net", "--explain", metainfo])
    check(result.returncode == 0, "appstreamcli validate passes:\n" + (result.stdout + result.stderr).strip())
    # lintian as Debian's archive runs it: no errors (warnings are printed for people to read).
    result = run(["lintian", "--fail-on", "error", "--no-tag-display-limit", deb], timeout=600)
    print(result.stdout + result.stderr)
    errors = [line for line in result.stdout.splitlines() if line.startswith("E: ")]
    check(result.returncode == 0 and not errors, f"lintian reports no errors ({len(errors)})")


def main():
    build = os.path.abspath(sys.argv[1])
    missing = [tool for tool in TOOLS if not shutil.which(tool)]
    if missing:
        print("skipped: not installed here: " + ", ".join(missing) + " (scripts/deps.sh installs them)")
        return SKIP
    work = tempfile.mkdtemp(prefix="lyravox-deb-")
    try:
        result = run(["cpack", "-G", "DEB", "-B", work, "--config", os.path.join(build, "CPackConfig.cmake")],
                     cwd=build, timeout=600)
        print(result.stdout[-3000:] + result.stderr)
        debs = glob.glob(os.path.join(work, "lyravox_*.deb"))
        if not check(result.returncode == 0 and len(debs) == 1, "cpack -G DEB makes one package"):
            return 1
        contents_checks(debs[0])
        validators(debs[0], work)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print(f"{len(failures)} failed" if failures else "all passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
