#!/usr/bin/env python3
"""Holds keys in a one-player race as a player holds them, and judges what
the player sees:

    held_keys.py WINDOW SHOTS_DIR ARCHIVE

WINDOW is the game's X window (decimal or 0x...), on its way from the ship
choice to the race (play_game.sh, mode "keys"); the pictures judged are
written to SHOTS_DIR; ARCHIVE is the game's quorin.zip, for the number of
columns of its first level's track.

- Right held for a second of the countdown, from a countdown digit on: the
  ship's place across the track moves by more than STEER_CELLS. Held, the
  key sets the sideways speed on every frame, and the ship moves 3.2 cells
  a second whatever the frame rate (a speed of 0.04 times a gain of 8, in
  cells of 0.1); taken once, as a key-down event or a "pressed since the
  last call" bit gives it, it moves the ship by ten times one frame's step
  in all (the step, and the rest as the speed is damped by a tenth a
  frame): three tenths of a cell at a hundred frames a second, two cells
  at sixteen. The X server's key repeat is off while the keys are held
  (main). During the countdown the ship does not go forward, so the far
  rows of the track, which show its whole width against the backdrop, stay
  the same rows: the eye is on the ship's centre line, so the share of the
  track's width left of the window's middle is the ship's place across it,
  in every row alike.
- The jump key held for a second of the race: one jump. A jump lasts 2.1 s
  (its phase runs to pi at 1.5 a second), longer than the hold, so the
  jumps' figure ("SAUTS : 6") changes once, and not to 0, as a jump taken
  on every frame the key is held would leave it. The 0 it is held against
  is the race time's figure ("TEMPS : 0") during the countdown.

A hold that came too late to be judged (the countdown over before the key
went up, as the first one, after the ship choice, may be; the race not yet
started or the ship fallen before the key went down) judges nothing and is
made again at the next countdown or race, while the ship has lives left,
saying so on the standard error. Each judgment prints its measures, with
the frame rate. Exits 0 when both pass, 1 when one fails or the game could
not be watched, 2 on bad use.
"""
import os
import sys
import time
import zipfile
import xml.etree.ElementTree as ElementTree

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "xvfb"))
import presented_frames as frames  # noqa: E402
import screen_check as check  # noqa: E402

frames.x11.XAutoRepeatOff.argtypes = [frames.c_display]

# A one-player race in its 640 x 480 window: the countdown's and the crash's
# text, the score's label (on every frame of the race scene), the far rows of
# the track, the jumps' and the race time's lines.
MIDDLE = (290, 205, 350, 248)
SCORE_LABEL = (0, 440, 60, 456)
FAR_ROWS = (0, 246, 640, 280)
JUMPS = (320, 440, 420, 456)
RACE_TIME = (320, 458, 420, 476)

HOLD_SECONDS = 1.0
# What a second of Right must move the ship by, at the least, in cells: 3.2
# less a frame or two at any frame rate down to ten a second.
STEER_CELLS = 2.0
# The widest a countdown digit is, in pixels ("GO!" is about 70).
COUNTDOWN_DIGIT = 40
# The track's far rows: a pixel of the floor is at least this bright (mean
# of its channels); the backdrop beside the track is darker but for its
# stars, which are shorter than a run of floor.
FLOOR_BRIGHTNESS = 70
FLOOR_RUN = 6
# The dark edges between two tiles of a row are narrower than this.
TILE_EDGE = 6
# Two glyphs are the same when they differ in no more than this share of
# their bright pixels (the panel under the figures lets the track through).
SAME_GLYPH = 0.15
TRIES = 3


class TooLate(Exception):
    """A hold that came too late to be judged."""


def columns_of(archive):
    """The number of columns of the first level's track."""
    with zipfile.ZipFile(archive) as members:
        root = ElementTree.fromstring(members.read("content.xml"))
        track = members.read(root.find("levels/level/track").text.strip()).decode("latin-1")
    return len(track.splitlines()[0].strip())


def text_columns(picture, box):
    """The columns of BOX that hold text: three bright pixels or more (a star
    of the backdrop has fewer)."""
    x0, y0, x1, y1 = box
    width, _, data = picture
    return [x for x in range(x0, x1)
            if sum(min(data[(y * width + x) * 3:(y * width + x) * 3 + 3]) > 200 for y in range(y0, y1)) >= 3]


def race_scene(picture):
    return check.bright_share(picture, SCORE_LABEL) >= 0.05


def countdown(picture):
    columns = text_columns(picture, MIDDLE)
    return (race_scene(picture) and check.bright_share(picture, MIDDLE) >= 0.03 and bool(columns)
            and columns[-1] - columns[0] < COUNTDOWN_DIGIT)


def racing(picture):
    return race_scene(picture) and check.bright_share(picture, MIDDLE) < 0.03


def track_place(picture, columns):
    """The eye's place across the track, in cells from its left edge: the
    median over the far rows in which the track shows whole (both edges
    inside the window, a hundred pixels wide or more), or None when fewer
    than three do."""
    x0, y0, x1, y1 = FAR_ROWS
    width, _, data = picture
    shares = []
    for y in range(y0, y1):
        runs, start = [], None
        for x in range(x0, x1 + 1):
            floor = x < x1 and sum(data[(y * width + x) * 3:(y * width + x) * 3 + 3]) >= 3 * FLOOR_BRIGHTNESS
            if floor and start is None:
                start = x
            elif not floor and start is not None:
                if x - start >= FLOOR_RUN:
                    runs.append([start, x])
                start = None
        chains = []
        for run in runs:
            if chains and run[0] - chains[-1][1] < TILE_EDGE:
                chains[-1][1] = run[1]
            else:
                chains.append(run)
        if not chains:
            continue
        left, right = max(chains, key=lambda c: c[1] - c[0])
        if left <= x0 or right >= x1 or right - left < 100:
            continue
        shares.append(((x0 + x1) / 2.0 - left) / (right - left))
    if len(shares) < 3:
        return None
    shares.sort()
    return shares[len(shares) // 2] * columns


def last_glyph(picture, box):
    """The bright pixels of the last glyph of the text in BOX, as a set of
    (x, y) from its top left corner, or None when there is no text."""
    x0, y0, x1, y1 = box
    width, _, data = picture
    lit = [[min(data[(y * width + x) * 3:(y * width + x) * 3 + 3]) > 200 for y in range(y0, y1)]
           for x in range(x0, x1)]
    columns = [i for i, column in enumerate(lit) if any(column)]
    if not columns:
        return None
    end = start = columns[-1]
    while start > 0 and any(lit[start - 1]):
        start -= 1
    points = {(i, j) for i in range(start, end + 1) for j, on in enumerate(lit[i]) if on}
    top = min(j for _, j in points)
    return frozenset((i - start, j - top) for i, j in points)


def same_glyph(a, b):
    if a is None or b is None:
        return a is b
    return len(a ^ b) <= SAME_GLYPH * max(len(a), len(b))


class Race:
    def __init__(self, window, shots, columns):
        self.window = window
        self.shots = shots
        self.columns = columns

    def picture(self):
        window = self.window
        return window.width, window.height, window.image()

    def wait_for(self, test, what, seconds):
        """The picture of the first frame presented that passes TEST."""
        start = time.monotonic()
        while True:
            self.window.wait_frames(1)
            picture = self.picture()
            if test(picture):
                return picture
            if time.monotonic() - start > seconds:
                raise frames.Failure("no %s in %d seconds%s" % (what, seconds, self.window.rate_text()))

    def save(self, name, picture):
        path = os.path.join(self.shots, name + ".png")
        frames.write_png(path, picture[0], picture[1], picture[2])
        return path

    def hold(self, key, name, moment, what, judge):
        """Holds KEY from a frame that passes MOMENT on, and judges the
        pictures with JUDGE; again at the next such moment when it came too
        late. The first and last picture are kept as NAME-before.png and
        NAME-after.png, all of them (NAME-000.png...) when it failed."""
        for attempt in range(TRIES):
            if attempt:
                self.wait_for(lambda p: not moment(p), "end of the %s" % what, 60)
            self.wait_for(moment, what, 300 if attempt == 0 else 60)
            pictures, down, up, asked = self.window.hold(key, HOLD_SECONDS)
            window = self.window
            said = ("%s held %d ms (down %d ms after the time asked), %d pictures of %d frames presented "
                    "meanwhile,%s" % (key, up - down, down - asked, len(pictures),
                                      len([f for f in window.frames if down <= f.server_ms <= up]),
                                      window.rate_text()))
            print("held_keys: %s" % said)
            shown = [(ms, (window.width, window.height, rgb)) for ms, rgb in pictures]
            try:
                verdict = judge(shown, down, up)
            except TooLate as late:
                sys.stderr.write("held_keys: %s: %s, nothing judged: held again at the next %s\n"
                                 % (key, late, what))
                continue
            self.save(name + "-before", shown[0][1])
            self.save(name + "-after", shown[-1][1])
            if verdict:
                for i, (_, picture) in enumerate(shown):
                    self.save("%s-%03d" % (name, i), picture)
                print("held_keys: FAILED: %s; %s" % (verdict, said))
                return False
            return True
        print("held_keys: FAILED: %s was held too late %d times, the machine being busy" % (key, TRIES))
        return False

    def steer(self, shown, down, up):
        """The ship's place across the track, before Right and after."""
        for which, (_, picture) in (("first", shown[0]), ("last", shown[-1])):
            if not countdown(picture):
                raise TooLate("the %s picture shows no countdown digit" % which)
        places = [(ms, track_place(picture, self.columns)) for ms, picture in shown]
        trace = " ".join("%+d ms %s" % (ms - down, "-" if cells is None else "%.2f" % cells)
                         for ms, cells in places[::max(1, len(places) // 10)] + places[-1:])
        start, end = places[0][1], places[-1][1]
        if start is None or end is None:
            return ("the track's whole width shows on too few far rows to read the ship's place "
                    "(from the key down: %s)" % trace)
        moved = end - start
        print("held_keys: the ship went from %.2f to %.2f of %d cells across the track while Right was held, "
              "%+.2f cells (%.1f wanted; from the key down: %s) %s"
              % (start, end, self.columns, moved, STEER_CELLS, trace, "ok" if moved >= STEER_CELLS else "FAIL"))
        if moved < STEER_CELLS:
            return "Right held %d ms moved the ship %.2f cells across the track, not %.1f or more" % (
                up - down, moved, STEER_CELLS)
        return None

    def jump(self, shown, down, up, zero):
        """The jumps' figure, before the jump key and after."""
        if not racing(shown[0][1]):
            raise TooLate("the first picture is not of the race")
        glyphs = [(ms, last_glyph(picture, JUMPS)) for ms, picture in shown]
        changes = [ms - down for (_, a), (ms, b) in zip(glyphs, glyphs[1:]) if not same_glyph(a, b)]
        if not changes and not racing(shown[-1][1]):
            raise TooLate("the figure stayed and the ship may have fallen before the key went down")
        said = ", ".join("%+d ms" % ms for ms in changes)
        if not changes:
            verdict = "the jumps' figure stayed what it was: no jump"
        elif len(changes) > 1:
            verdict = "the jumps' figure changed %d times (%s from the key down): more than one jump" % (
                len(changes), said)
        elif same_glyph(glyphs[-1][1], zero):
            verdict = ("the jumps' figure changed once (%s from the key down), to 0: every jump taken at "
                       "once" % said)
        else:
            verdict = None
        print("held_keys: the jump key held %d ms: %s"
              % (up - down, verdict or "the jumps' figure changed once (%s from the key down), not to 0 ok"
                 % said))
        return verdict


def main(argv):
    if len(argv) != 4:
        sys.stderr.write(__doc__)
        return 2
    # This connection and the keyboard's of each hold, each on a thread.
    frames.x11.XInitThreads()
    try:
        window = frames.Window(int(argv[1], 0))
        # The X server repeats a held key as a keyboard does, from 660 ms on,
        # 25 times a second: presses that a program reading "pressed since
        # the last call" would take as many keys, steering as if held. Off
        # in this run's own server, a held key is one press.
        frames.x11.XAutoRepeatOff(window.display)
        frames.x11.XSync(window.display, 0)
        race = Race(window, argv[2], columns_of(argv[3]))
        zero = []

        def steer(shown, down, up):
            verdict = race.steer(shown, down, up)
            zero.append(last_glyph(shown[0][1], RACE_TIME))
            return verdict

        steered = race.hold("Right", "steer", countdown, "countdown", steer)
        if not zero or zero[0] is None:
            print("held_keys: FAILED: no race time's figure on the countdown, for the jumps' figure")
            return 1
        jumped = race.hold("space", "jump", racing, "race",
                           lambda shown, down, up: race.jump(shown, down, up, zero[0]))
    except frames.Failure as failure:
        print("held_keys: FAILED: %s" % failure)
        return 1
    return 0 if steered and jumped else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
