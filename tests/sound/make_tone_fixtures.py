#!/usr/bin/env python3
"""Write the sound files whose mixed output the sound tests judge.

Each channel of each file holds a tone of its own, so that a listener (the
tests' tone analysis) can tell where it ends up. The files are written by
the tools a content author uses: sox for WAV, oggenc for Ogg Vorbis,
Python's wave module for a plain (non-EXTENSIBLE) multichannel WAV, and the
game's own module writer. The tone table is repeated in the tests.

Usage: make_tone_fixtures.py OUTDIR
"""

import math
import os
import struct
import subprocess
import sys
import tempfile
import wave

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import modfile  # noqa: E402

# 5.1 in WAV's order: L, R, C, LFE, back L, back R.
SIX_TONES = [300, 500, 700, 900, 1100, 1300]
QUAD_TONES = [300, 500, 1100, 1300]
RATES = [11025, 22050, 44100, 48000]


def sox(out, rate, seconds, tones, volume=0.5):
    # No dither: the same bytes on every run.
    args = ["sox", "-q", "-D", "-n", "-b", "16", "-r", str(rate), "-c", str(len(tones)), out,
            "synth", str(seconds)]
    for f in tones:
        args += ["sine", str(f)]
    subprocess.run(args + ["vol", str(volume)], check=True)


def oggenc(wav, out, serial=1):
    # A fixed serial number keeps the file the same from run to run (oggenc
    # draws one from the clock) and each stream of a chain its own.
    # Its notes on the WAV's chunks are shown only when it fails.
    done = subprocess.run(["oggenc", "-Q", "-q", "4", "-s", str(serial), "-o", out, wav],
                          stderr=subprocess.PIPE, universal_newlines=True)
    if done.returncode != 0:
        sys.stderr.write(done.stderr)
        done.check_returncode()


def plain_wav(out, rate, seconds, tones, volume=0.5):
    """WAVE_FORMAT_PCM, no channel mask: Python's wave module writes no other."""
    frames = int(rate * seconds)
    with wave.open(out, "wb") as w:
        w.setnchannels(len(tones))
        w.setsampwidth(2)
        w.setframerate(rate)
        data = bytearray()
        for i in range(frames):
            for f in tones:
                v = volume * math.sin(2 * math.pi * f * i / rate)
                data += struct.pack("<h", int(round(v * 32767)))
        w.writeframes(bytes(data))


def panned_module(out):
    """C-2 on channel 1 (hard left on an Amiga) and G-2 on channel 2 (right)."""
    song = modfile.Module("panned tones", channels=4)
    sine = song.add_sample(modfile.tone("sine", volume=64, name="sine"))
    p = song.add_pattern()
    p.note(0, 0, "C-2", sine)
    p.note(0, 1, "G-2", sine)
    song.save(out)


def main():
    outdir = sys.argv[1]
    os.makedirs(outdir, exist_ok=True)
    path = lambda name: os.path.join(outdir, name)  # noqa: E731
    sox(path("stereo.wav"), 44100, 0.5, [440, 660])
    sox(path("mono.wav"), 44100, 0.5, [550])
    for rate in RATES:
        sox(path("rate-%d.wav" % rate), rate, 0.25, [700])
    plain_wav(path("six-plain.wav"), 44100, 0.3, SIX_TONES)
    sox(path("six-extensible.wav"), 44100, 0.3, SIX_TONES)
    # Four channels get quadraphony's mask (L, R, back L, back R), which is
    # not WAV's order without a mask (L, R, C, LFE).
    sox(path("quad-extensible.wav"), 44100, 0.3, QUAD_TONES)
    # oggenc takes the WAV's channel mask and writes Vorbis's own order.
    oggenc(path("six-extensible.wav"), path("six.ogg"))
    with tempfile.TemporaryDirectory() as work:
        first, second = os.path.join(work, "first.wav"), os.path.join(work, "second.wav")
        sox(first, 44100, 0.3, [440])
        sox(second, 22050, 0.3, [660, 880])
        oggenc(first, first + ".ogg", serial=1)
        oggenc(second, second + ".ogg", serial=2)
        with open(path("chained.ogg"), "wb") as chained:
            for part in (first + ".ogg", second + ".ogg"):
                with open(part, "rb") as f:
                    chained.write(f.read())
    panned_module(path("panned.mod"))


if __name__ == "__main__":
    main()
