#!/usr/bin/env python3
"""Fails when a folder of the program reaches a folder above it.

Layers, lowest first (a folder may use only itself and the folders before it):
platform, io, config, gfx, media, playlist, engine, playback, lyrics, online, gui, views,
app.
resources/ holds embedded data that any layer may read. Checked: every
#include "folder/..." in the sources, and every lyravox_<folder> library that a
folder's CMakeLists.txt links. cli/, tests/, bench/ and fuzz/ sit above all.
"""
import pathlib
import re
import sys

LAYERS = ["platform", "io", "config", "gfx", "media", "playlist", "engine", "playback", "lyrics", "online", "gui", "views", "app"]
ANYONE = {"resources"}
RANK = {name: i for i, name in enumerate(LAYERS)}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z_]+)/', re.M)
LINK = re.compile(r"\blyravox_([a-z]+)")


def library_folder(name):
    # platform's sub-libraries (lyravox_platform_ui, ...) belong to platform.
    return name.split("_")[0] if name.split("_")[0] in RANK else name


def check(root):
    faults = []
    for folder in LAYERS:
        base = root / folder
        if not base.is_dir():
            continue
        for path in sorted(base.rglob("*")):
            if path.suffix in (".cpp", ".h", ".c"):
                for used in INCLUDE.findall(path.read_text(errors="replace")):
                    if used in RANK and RANK[used] > RANK[folder]:
                        faults.append(f"{path.relative_to(root)}: includes {used}/, a higher layer than {folder}/")
            elif path.name == "CMakeLists.txt":
                for used in LINK.findall(path.read_text(errors="replace")):
                    used = library_folder(used)
                    if used in RANK and RANK[used] > RANK[folder]:
                        faults.append(f"{path.relative_to(root)}: links lyravox_{used}, a higher layer than {folder}/")
    return faults


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent)
    faults = check(root)
    for fault in faults:
        print(fault)
    if faults:
        print(f"layer order: {' -> '.join(LAYERS)}", file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
