#!/usr/bin/env python3
"""Renews the reference pictures of one program's scripted screens from the
frames its race frames test has just saved, and shows what changed:

    reference_pictures.py PROGRAM SHOTS_FOLDER REFERENCE_FOLDER CHANGES_FOLDER SINCE

The screens are those REFERENCE_FOLDER/screens.txt lists, which the test
reads too. SHOTS_FOLDER/reduced holds each screen as the test reduced it
(<screen>.ppm, written after SINCE, seconds since the epoch); each becomes
REFERENCE_FOLDER/PROGRAM/<screen>.png (tests/game/scripted/ReferencePictures.h).
For each reference that changes, CHANGES_FOLDER gets <screen>-before.png,
<screen>-after.png and <screen>-difference.png (the difference 4 times
brighter), at the frame's size, to be looked at before the new references
are committed. A reference whose pixels are the same is left as it is; a
reference of a screen the list no longer names is removed.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pngfile  # noqa: E402


def read_screens(path):
    """The list's reduction and screen names (the format is described in it)."""
    reduction, screens = None, []
    for number, line in enumerate(open(path, encoding="utf-8"), 1):
        fields = line.split(None, 3)
        if not fields or fields[0].startswith("#"):
            continue
        if fields[0] == "reduction":
            reduction = int(fields[1])
        elif len(fields) < 3 or fields[2] not in ("gl", "-"):
            sys.exit("%s, line %d: not SCREEN LAYOUT GL WHAT" % (path, number))
        else:
            screens.append(fields[0])
    if not reduction or reduction < 1 or not screens:
        sys.exit("%s names no reduction or no screen" % path)
    return reduction, screens


def read_ppm(path):
    data = open(path, "rb").read()
    if data[:2] != b"P6":
        raise ValueError("%s: not a binary PPM" % path)
    fields, pos = [], 2
    while len(fields) < 3:
        while data[pos:pos + 1] in (b" ", b"\n", b"\r", b"\t"):
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos) + 1
            continue
        end = pos
        while data[end:end + 1].isdigit():
            end += 1
        fields.append(int(data[pos:end]))
        pos = end
    width, height, top = fields
    pixels = data[pos + 1:pos + 1 + width * height * 3]
    if top != 255 or len(pixels) != width * height * 3:
        raise ValueError("%s: not a whole 8-bit PPM" % path)
    return width, height, pixels


def read_reference(path):
    if not os.path.exists(path):
        return None
    width, height, lines = pngfile.decode(open(path, "rb").read())
    return [[tuple(line[x * 3:x * 3 + 3]) for x in range(width)] for line in lines]


def as_rows(width, height, pixels):
    return [[tuple(pixels[(y * width + x) * 3:(y * width + x) * 3 + 3]) for x in range(width)]
            for y in range(height)]


def enlarged(rows, factor):
    out = []
    for row in rows:
        line = [p for p in row for _ in range(factor)]
        out.extend([line] * factor)
    return out


def write_png(path, rows):
    with open(path, "wb") as f:
        f.write(pngfile.encode(len(rows[0]), len(rows), rows))


def main():
    if len(sys.argv) != 6:
        sys.exit(__doc__)
    program, shots, references, changes, since = sys.argv[1:]
    since = float(since)
    reduction, screens = read_screens(os.path.join(references, "screens.txt"))
    references = os.path.join(references, program)
    os.makedirs(references, exist_ok=True)
    changed = 0
    for screen in screens:
        frame = os.path.join(shots, "reduced", screen + ".ppm")
        if not os.path.exists(frame) or os.path.getmtime(frame) < since:
            sys.exit("%s: no fresh frame %s: its race frames test did not get there (see its output)"
                     % (program, frame))
        after = as_rows(*read_ppm(frame))
        target = os.path.join(references, screen + ".png")
        before = read_reference(target)
        if before == after:
            print("%s, %s: unchanged" % (program, screen))
            continue
        changed += 1
        write_png(target, after)
        if before is None or len(before) != len(after) or len(before[0]) != len(after[0]):
            print("%s, %s: new reference %s" % (program, screen, target))
            continue
        os.makedirs(changes, exist_ok=True)
        difference = [[tuple(min(255, 4 * abs(a - b)) for a, b in zip(p, q)) for p, q in zip(r, s)]
                      for r, s in zip(before, after)]
        total = sum(abs(a - b) for r, s in zip(before, after) for p, q in zip(r, s) for a, b in zip(p, q))
        mean = total / (len(after) * len(after[0]) * 3)
        base = os.path.join(changes, screen)
        write_png(base + "-before.png", enlarged(before, reduction))
        write_png(base + "-after.png", enlarged(after, reduction))
        write_png(base + "-difference.png", enlarged(difference, reduction))
        print("%s, %s: renewed (mean difference %.2f over the screen); before, after and difference in %s-*.png"
              % (program, screen, mean, base))
    for name in sorted(os.listdir(references)):
        if name.endswith(".png") and name[:-4] not in screens:
            os.remove(os.path.join(references, name))
            print("%s, %s: no longer listed, its reference removed" % (program, name[:-4]))
    print("%s: %d of %d references renewed in %s" % (program, changed, len(screens), references))


if __name__ == "__main__":
    main()
