#!/usr/bin/env python3
"""Renews the reference pictures of one program's scripted screens from the
frames its race frames test has just saved, and shows what changed:

    reference_pictures.py PROGRAM SHOTS_FOLDER REFERENCE_FOLDER CHANGES_FOLDER SINCE

SHOTS_FOLDER holds the frames (<screen>.ppm, 640 x 480, written after SINCE,
seconds since the epoch); each becomes REFERENCE_FOLDER/<screen>.png, the
frame reduced 4 times on each side as the test reduces it
(tests/game/scripted/ReferencePictures.h). For each reference that changes,
CHANGES_FOLDER gets <screen>-before.png, <screen>-after.png and
<screen>-difference.png (the difference 4 times brighter), at the frame's
size, to be looked at before the new references are committed. A reference
whose pixels are the same is left as it is.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pngfile  # noqa: E402

SCREENS = ["main-menu", "instructions", "ship-selection", "go", "one-player", "perdu", "two-player"]
REDUCTION = 4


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


def reduced(width, height, pixels):
    """Rows of (r, g, b): each the rounded mean of a 4 x 4 block."""
    n = REDUCTION * REDUCTION
    rows = []
    for y in range(height // REDUCTION):
        lines = [pixels[(y * REDUCTION + dy) * width * 3:(y * REDUCTION + dy + 1) * width * 3]
                 for dy in range(REDUCTION)]
        row = []
        for x in range(width // REDUCTION):
            sums = [0, 0, 0]
            for line in lines:
                block = line[x * REDUCTION * 3:(x + 1) * REDUCTION * 3]
                for c in range(3):
                    sums[c] += sum(block[c::3])
            row.append(tuple((s + n // 2) // n for s in sums))
        rows.append(row)
    return rows


def read_reference(path):
    if not os.path.exists(path):
        return None
    width, height, lines = pngfile.decode(open(path, "rb").read())
    return [[tuple(line[x * 3:x * 3 + 3]) for x in range(width)] for line in lines]


def enlarged(rows):
    out = []
    for row in rows:
        line = [p for p in row for _ in range(REDUCTION)]
        out.extend([line] * REDUCTION)
    return out


def write_png(path, rows):
    with open(path, "wb") as f:
        f.write(pngfile.encode(len(rows[0]), len(rows), rows))


def main():
    if len(sys.argv) != 6:
        sys.exit(__doc__)
    program, shots, references, changes, since = sys.argv[1:]
    since = float(since)
    os.makedirs(references, exist_ok=True)
    changed = 0
    for screen in SCREENS:
        frame = os.path.join(shots, screen + ".ppm")
        if not os.path.exists(frame) or os.path.getmtime(frame) < since:
            sys.exit("%s: no fresh frame %s: its race frames test did not get there (see its output)"
                     % (program, frame))
        after = reduced(*read_ppm(frame))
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
        write_png(base + "-before.png", enlarged(before))
        write_png(base + "-after.png", enlarged(after))
        write_png(base + "-difference.png", enlarged(difference))
        print("%s, %s: renewed (mean difference %.2f over the screen); before, after and difference in %s-*.png"
              % (program, screen, mean, base))
    print("%s: %d of %d references renewed in %s" % (program, changed, len(SCREENS), references))


if __name__ == "__main__":
    main()
