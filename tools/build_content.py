#!/usr/bin/env python3
"""Builds the game's archive quorin.zip from content/ and the generators.

    python3 tools/build_content.py --content content --out build/bin/quorin.zip
        [--fonts /usr/share/fonts/truetype/dejavu] [--skip-drive]
        --check CONTENT_CHECK [ARGUMENTS...]

Steps: generate pictures, sounds, music, ship meshes and tracks; copy the two
DejaVu fonts and their licence; take every file under content/ (content.xml
and whatever the author puts beside it, save the folder's CMakeLists.txt and
README.md) as a member of its own path, in place of a generated member of
the same name; pack them and have the game's own content loading check the
archive (content_check, built with the game, run by the command after
--check in a folder holding only the archive): what it refuses is refused
here in its words. Then check the levels made from the generated tracks:
each starts on free rows and uses all four floors, and every ship finishes
every level with the game's physics at several frame rates. Last, write the
zip: fixed timestamps, members sorted, deflated. Any failed check stops the
build with a message naming the problem.
"""
import argparse
import multiprocessing
import os
import subprocess
import sys
import tempfile
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import make_meshes  # noqa: E402
import make_music  # noqa: E402
import make_pictures  # noqa: E402
import make_sounds  # noqa: E402
import make_tracks  # noqa: E402
import shipsim  # noqa: E402

FONTS = ("DejaVuSans.ttf", "DejaVuSans-Bold.ttf")
FONT_LICENCE = "/usr/share/doc/fonts-dejavu-core/copyright"
# Files of content/ that are the folder's own, not members.
NOT_MEMBERS = ("CMakeLists.txt", "README.md")
# Frame rates every ship must finish every level at without losing a life.
FRAME_RATES = (50, 60, 100, 144)
FREE_START_ROWS = 10


class ContentError(Exception):
    pass


def track_member(n):
    return "levels/level%d/track.txt" % n


def generated_members(fonts_dir, tracks):
    members = {}
    members.update(make_pictures.pictures(len(tracks)))
    members.update(make_sounds.sounds())
    members.update(make_music.music(len(tracks)))
    members.update(make_meshes.meshes())
    for n, (text, _) in tracks.items():
        members[track_member(n)] = text.encode("ascii")
    for font in FONTS:
        path = os.path.join(fonts_dir, font)
        if not os.path.exists(path):
            raise ContentError("font %s not found (install fonts-dejavu-core)" % path)
        with open(path, "rb") as f:
            members["fonts/" + font] = f.read()
    if os.path.exists(FONT_LICENCE):
        with open(FONT_LICENCE, "rb") as f:
            members["fonts/copyright.txt"] = f.read()
    return members


def author_members(content_dir):
    """Every file under content/ by its path there, '/' between folders."""
    members = {}
    for folder, dirs, files in os.walk(content_dir):
        dirs[:] = [d for d in dirs if not d.startswith(".")]
        for name in files:
            path = os.path.join(folder, name)
            member = os.path.relpath(path, content_dir).replace(os.sep, "/")
            if name.startswith(".") or member in NOT_MEMBERS:
                continue
            with open(path, "rb") as f:
                members[member] = f.read()
    return members


def game_check(members, command):
    """The game's content loading over the packed members: its refusal, or
    what it read (the lines of content_check's standard output)."""
    if os.path.exists(command[0]):
        command = [os.path.abspath(command[0])] + command[1:]
    with tempfile.TemporaryDirectory(prefix="quorin-check-") as folder:
        write_zip(members, os.path.join(folder, "quorin.zip"))
        try:
            run = subprocess.run(command, cwd=folder, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        except OSError as error:
            raise ContentError("the game's content check cannot be run: %s" % error)
    facts = [line.split("\t") for line in run.stdout.decode("utf-8", "replace").splitlines()]
    if ["content", "good"] in facts:
        return facts
    said = run.stderr.decode("utf-8", "replace").rstrip()
    raise ContentError(said or "the game's content check (%s) stopped with status %d and no message"
                       % (" ".join(command), run.returncode))


def _drive(job):
    level, shape, rows, lanes, speed, jumps, tile_speed, tick, rate = job
    ship, seconds = shipsim.drive(shape, shipsim.Grid(rows), lanes, speed, jumps, tile_speed,
                                  tick, 1.0 / rate)
    return level, shape.name, rate, ship.finished, ship.crashes, seconds


def check_levels(facts, author, tracks, extents):
    """The levels built from the generated tracks, with the values the game
    read for them: free start rows, all four floors, jumps enough, and every
    ship (of a generated mesh) through them at each frame rate."""
    values = {fact[0]: fact[1:] for fact in facts}
    tile_speed = [0.0] + [float(v) for v in values["tileSpeeds"]]
    tick = float(values["tickTime"][0])
    planned = {track_member(n): (text, lanes) for n, (text, lanes) in tracks.items()
               if track_member(n) not in author}
    shapes, report = [], []
    for _, scale, mesh, name in (fact for fact in facts if fact[0] == "ship"):
        if mesh not in extents or mesh in author:
            report.append("ship %s: the author's mesh %s is not driven through the levels" % (name, mesh))
            continue
        ex = extents[mesh]
        shape = shipsim.ShipShape(name, ex[0], ex[2], float(scale))
        if shape.nose >= shipsim.CELL or shape.half_width >= shipsim.CELL / 2:
            raise ContentError("ship %s is too big for the track's cells" % shape.name)
        shapes.append(shape)
    jobs = []
    levels = [fact[1:] for fact in facts if fact[0] == "level"]
    for n, (jumps, speed, track) in enumerate(levels, 1):
        if track not in planned:
            report.append("level %d: the track %s is not one the generators planned; not driven" % (n, track))
            continue
        text, lanes = planned[track]
        rows = shipsim.parse_track(text)
        used = {ch for ch in text if ch in "SXFf"}
        if used != set("SXFf"):
            raise ContentError("level %d does not use all four floors (%s)" % (n, "".join(sorted(used))))
        if any(tile not in (1, 2, 3, 4) for row in rows[:FREE_START_ROWS] for tile in row):
            raise ContentError("level %d: the first %d rows must be floor" % (n, FREE_START_ROWS))
        jumps, speed = int(jumps), float(speed)
        flights = sum(1 for i, lane in enumerate(lanes) if lane is None and (i == 0 or lanes[i - 1] is not None))
        if flights > jumps:
            raise ContentError("level %d needs %d jumps but gives %d" % (n, flights, jumps))
        report.append("level %d: %d rows, speed %.2f, %d of %d jumps needed" % (n, len(rows), speed, flights, jumps))
        for shape in shapes:
            for rate in FRAME_RATES:
                jobs.append((n, shape, rows, lanes, speed, jumps, tile_speed, tick, rate))
    with multiprocessing.Pool() as pool:
        results = pool.map(_drive, jobs)
    failures = ["level %d, %s at %d frames/s: %s" % (n, name, rate,
                                                     "crashed at (row, x, jumps left) %s" % (crashes,)
                                                     if crashes else "did not reach the end")
                for n, name, rate, finished, crashes, _ in results if crashes or not finished]
    if failures:
        raise ContentError("unwinnable track:\n  " + "\n  ".join(failures))
    return report


def build(content_dir, fonts_dir, check_command, drive=True):
    tracks = make_tracks.tracks()
    members = generated_members(fonts_dir, tracks)
    author = author_members(content_dir)
    members.update(author)
    facts = game_check(members, check_command)
    report = check_levels(facts, author, tracks, make_meshes.extents()) if drive else []
    return members, report


def write_zip(members, out):
    os.makedirs(os.path.dirname(os.path.abspath(out)), exist_ok=True)
    temp = out + ".part"
    with zipfile.ZipFile(temp, "w") as z:
        for name in sorted(members):
            info = zipfile.ZipInfo(name, date_time=(2000, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            info.create_system = 3
            info.external_attr = 0o644 << 16
            z.writestr(info, members[name], compresslevel=9)
    os.replace(temp, out)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--content", required=True, help="the content/ folder")
    parser.add_argument("--out", required=True, help="path of quorin.zip to write")
    parser.add_argument("--fonts", default="/usr/share/fonts/truetype/dejavu")
    parser.add_argument("--skip-drive", action="store_true", help="skip driving the ships through the tracks")
    parser.add_argument("--check", required=True, nargs=argparse.REMAINDER,
                        help="the command that runs content_check (last)")
    args = parser.parse_args()
    try:
        members, report = build(args.content, args.fonts, args.check, drive=not args.skip_drive)
    except ContentError as error:
        print(error, file=sys.stderr)
        print("quorin.zip: not written", file=sys.stderr)
        return 1
    write_zip(members, args.out)
    for line in report:
        print(line)
    print("quorin.zip: %d members, %d bytes" % (len(members), os.path.getsize(args.out)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
