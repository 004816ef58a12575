#!/usr/bin/python3
"""Compares the tags lyravox-cli reads with what mutagen reads, file by file.

    tools/tag_compare.py [--cli build/lyravox-cli] [--ext m4a,opus,...] [-v] FOLDER...

For every audio file under the folders (the extensions given, default: the
formats the TagLib module reads), the fields title, artist, album, genre,
comment, year, track, total and the embedded-picture mark are taken from
`lyravox-cli tags FILE` and from mutagen (Debian: python3-mutagen, for the
system /usr/bin/python3). Prints one
line per difference and a summary per extension:
  missing  mutagen has the field, we have nothing
  differs  both have it, with other values
A field our merge rules leave out on purpose (a tag whose title, artist and
album are all at most one character long gives nothing) counts as missing
here: read the lines, not only the totals.
"""
import argparse
import json
import os
import subprocess
import sys

try:
    import mutagen
    from mutagen.id3 import ID3
except ImportError:
    sys.exit("tag_compare.py needs mutagen (apt-get install python3-mutagen)")

DEFAULT_EXT = "m4a,m4b,mp4,3g2,opus,spx,oga,ogg,oggflac,wav,aif,aiff,aifc,dsf,wma,asf,flac,mp3"
FIELDS = ["title", "artist", "album", "genre", "comment", "year", "track", "total", "picture"]


def first(v):
    if isinstance(v, (list, tuple)):
        return first(v[0]) if v else None
    return v


def text(v):
    v = first(v)
    if v is None:
        return ""
    return str(v).strip()


def number(v):
    s = text(v)
    digits = ""
    for c in s:
        if not c.isdigit():
            break
        digits += c
    return int(digits) if digits else 0


def from_id3(tags):
    out = {}
    if tags is None:
        return out
    def frame(fid):
        fr = tags.getall(fid)
        return fr[0] if fr else None
    for key, fid in (("title", "TIT2"), ("artist", "TPE1"), ("album", "TALB")):
        f = frame(fid)
        out[key] = text(f.text) if f else ""
    tcon = frame("TCON")
    out["genre"] = text(tcon.genres) if tcon else ""
    comms = tags.getall("COMM")
    out["comment"] = text(comms[0].text) if comms else ""
    tdrc = frame("TDRC")
    out["year"] = number(str(tdrc.text[0])[:4]) if tdrc and tdrc.text else 0
    trck = frame("TRCK")
    if trck:
        t = text(trck.text)
        out["track"] = number(t)
        out["total"] = number(t.split("/", 1)[1]) if "/" in t else 0
    out["picture"] = bool(tags.getall("APIC"))
    return out


def from_vorbis(tags, pictures=False):
    out = {}
    if tags is None:
        return out
    d = {}
    for k, v in tags.items() if hasattr(tags, "items") else tags:
        d.setdefault(k.lower(), []).append(v)
    def get(*names):
        for n in names:
            if n in d:
                return text(d[n])
        return ""
    out["title"], out["artist"], out["album"], out["genre"] = get("title"), get("artist"), get("album"), get("genre")
    out["comment"] = get("comment", "description")
    out["year"] = number(get("date")[:4])
    t = get("tracknumber")
    out["track"] = number(t)
    out["total"] = number(t.split("/", 1)[1]) if "/" in t else number(get("tracktotal", "totaltracks"))
    out["picture"] = pictures or "metadata_block_picture" in d or "coverart" in d
    return out


def from_mp4(tags):
    out = {}
    if tags is None:
        return out
    def get(k):
        return text(tags.get(k))
    out["title"], out["album"], out["comment"] = get("\xa9nam"), get("\xa9alb"), get("\xa9cmt")
    out["artist"] = get("\xa9ART") or get("aART")
    out["genre"] = get("\xa9gen")
    if not out["genre"] and "gnre" in tags:
        out["genre"] = "(gnre %s)" % text(tags["gnre"])
    out["year"] = number(get("\xa9day")[:4])
    if "trkn" in tags and tags["trkn"]:
        out["track"], out["total"] = tags["trkn"][0][0], tags["trkn"][0][1]
    out["picture"] = bool(tags.get("covr"))
    return out


def from_asf(tags):
    out = {}
    if tags is None:
        return out
    def get(k):
        return text(tags.get(k))
    out["title"], out["comment"] = get("Title"), get("Description")
    out["artist"] = get("Author") or get("WM/AlbumArtist")
    out["album"], out["genre"] = get("WM/AlbumTitle"), get("WM/Genre")
    out["year"] = number(get("WM/Year")[:4])
    out["track"] = number(get("WM/TrackNumber"))
    out["picture"] = bool(tags.get("WM/Picture"))
    return out


def reference(path):
    f = mutagen.File(path)
    if f is None:
        return None
    kind = type(f).__name__
    if kind in ("MP4",):
        return from_mp4(f.tags)
    if kind in ("OggOpus", "OggSpeex", "OggFLAC", "OggVorbis", "OggTheora"):
        return from_vorbis(f.tags)
    if kind == "FLAC":
        return from_vorbis(f.tags, bool(f.pictures))
    if kind == "ASF":
        return from_asf(f.tags)
    if kind in ("WAVE", "AIFF", "DSF", "MP3", "DSDIFF"):
        return from_id3(f.tags if isinstance(f.tags, ID3) else None)
    return {}


def ours(cli, path):
    r = subprocess.run([cli, "tags", path], capture_output=True, text=True)
    if r.returncode != 0:
        return None
    j = json.loads(r.stdout)
    return {"title": j["title"], "artist": j["artist"], "album": j["album"], "genre": j["genre"],
            "comment": j["comment"], "year": j["year"], "track": j["track_index"], "total": j["track_total"],
            "picture": bool(j["flag"] & 2)}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--cli", default=os.path.join(os.path.dirname(__file__), "..", "build", "lyravox-cli"))
    ap.add_argument("--ext", default=DEFAULT_EXT)
    ap.add_argument("-v", action="store_true", help="also list files that agree")
    ap.add_argument("folders", nargs="+")
    a = ap.parse_args()
    exts = {e.strip().lower() for e in a.ext.split(",")}
    totals = {}
    for folder in a.folders:
        for root, _, names in os.walk(folder):
            for name in sorted(names):
                ext = name.rsplit(".", 1)[-1].lower()
                if ext not in exts:
                    continue
                path = os.path.join(root, name)
                try:
                    ref = reference(path)
                except Exception as e:  # mutagen refuses damaged files
                    ref = None
                mine = ours(a.cli, path)
                t = totals.setdefault(ext, {"files": 0, "ref_fields": 0, "missing": 0, "differs": 0})
                t["files"] += 1
                if ref is None or mine is None:
                    if mine is None and ref:
                        print("%s: lyravox-cli cannot open it" % path)
                    continue
                lines = []
                for k in FIELDS:
                    rv, mv = ref.get(k), mine.get(k)
                    if not rv:
                        continue
                    t["ref_fields"] += 1
                    if not mv:
                        t["missing"] += 1
                        lines.append("  missing %-8s mutagen %r" % (k, rv))
                    elif str(rv).strip() != str(mv).strip():
                        t["differs"] += 1
                        lines.append("  differs %-8s mutagen %r, ours %r" % (k, rv, mv))
                if lines or a.v:
                    print(path)
                    for l in lines:
                        print(l)
    print("\n%-8s %6s %10s %8s %8s" % ("ext", "files", "fields", "missing", "differs"))
    for ext, t in sorted(totals.items()):
        print("%-8s %6d %10d %8d %8d" % (ext, t["files"], t["ref_fields"], t["missing"], t["differs"]))


if __name__ == "__main__":
    main()
