#!/usr/bin/env python3
"""Write the sound files whose mixed output the sound tests judge.

Each channel of each file holds a tone of its own, so that a listener (the
tests' tone analysis) can tell where it ends up. The files are written by
the tools a content author uses: sox for WAV, oggenc for Ogg Vorbis,
Python's wave module for a plain (non-EXTENSIBLE) multichannel WAV, and the
game's own module writer. The tone table is repeated in the tests.

formats/ holds one tone in each sound format (formats()).

layouts/ holds a file per line of channel-layouts.txt: channel c sounds
300 + 200 c Hz (as the test takes it), written by sox (plain WAV, sox's own
WAVE_FORMAT_EXTENSIBLE), by flac and oggenc from sox's samples, or as
WAVE_FORMAT_EXTENSIBLE with the line's channel mask around sox's samples.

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


def sox(out, rate, seconds, tones, volume=0.5, kind=None):
    # No dither: the same bytes on every run.
    args = ["sox", "-q", "-D", "-n", "-b", "16", "-r", str(rate), "-c", str(len(tones))]
    if kind:
        args += ["-t", kind]
    args += [out, "synth", str(seconds)]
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


LAYOUTS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "channel-layouts.txt")
KSDATAFORMAT_SUBTYPE_PCM = bytes.fromhex("0100000000001000800000aa00389b71")


def layout_tones(channels):
    return [300 + 200 * c for c in range(channels)]


def extensible_wav(out, raw, rate, channels, mask):
    """WAVE_FORMAT_EXTENSIBLE, 16-bit PCM, with the channel mask given."""
    block = 2 * channels
    fmt = struct.pack("<HHIIHHHHI", 0xFFFE, channels, rate, rate * block, block, 16, 22, 16, mask)
    fmt += KSDATAFORMAT_SUBTYPE_PCM
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(raw)) + raw
    with open(out, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", len(body)) + body)


def wav_mask(path):
    """The channel mask of a WAVE_FORMAT_EXTENSIBLE file, else None."""
    with open(path, "rb") as f:
        data = f.read()
    fmt = data.find(b"fmt ")
    tag = struct.unpack("<H", data[fmt + 8:fmt + 10])[0]
    return struct.unpack("<I", data[fmt + 28:fmt + 32])[0] if tag == 0xFFFE else None


def layouts(outdir):
    rate, seconds = 44100, 0.3
    os.makedirs(outdir, exist_ok=True)
    with open(LAYOUTS) as table, tempfile.TemporaryDirectory() as work:
        for line in table:
            fields = line.split("#")[0].split()
            if not fields:
                continue
            name, how, speakers = fields[0], fields[1], fields[2:]
            channels, out = len(speakers), os.path.join(outdir, name)
            tones = layout_tones(channels)
            raw = os.path.join(work, name + ".raw")
            sox(raw, rate, seconds, tones, kind="raw")
            if how == "plain":
                sox(out, rate, seconds, tones, kind="wavpcm")
                assert wav_mask(out) is None, out
            elif how == "sox":
                sox(out, rate, seconds, tones, kind="wav")
                assert wav_mask(out) is not None, "sox wrote %s without a channel mask" % out
            elif how.startswith("0x"):
                with open(raw, "rb") as f:
                    extensible_wav(out, f.read(), rate, channels, int(how, 16))
            elif how == "flac":
                subprocess.run(["flac", "-s", "-f", "--force-raw-format", "--endian=little", "--sign=signed",
                                "--channels=%d" % channels, "--bps=16", "--sample-rate=%d" % rate,
                                "-o", out, raw], check=True)
            elif how == "oggenc":
                subprocess.run(["oggenc", "-Q", "-q", "4", "-s", "1", "-r", "-B", "16", "-C", str(channels),
                                "-R", str(rate), "--raw-endianness", "0", "-o", out, raw], check=True)
            else:
                raise SystemExit("%s: %s is written how? %s" % (LAYOUTS, name, how))


def formats(outdir):
    """The same second of 440 Hz, mono at half scale, in each format an author
    may hand the game, written by that format's own tool, and a MIDI file
    (a format the game does not play)."""
    os.makedirs(outdir, exist_ok=True)
    path = lambda name: os.path.join(outdir, name)  # noqa: E731
    sox(path("tone.wav"), 44100, 1.0, [440])
    oggenc(path("tone.wav"), path("tone.ogg"))
    subprocess.run(["flac", "-s", "-f", "-o", path("tone.flac"), path("tone.wav")], check=True)
    subprocess.run(["opusenc", "--quiet", "--serial", "1", path("tone.wav"), path("tone.opus")], check=True)
    subprocess.run(["lame", "--quiet", "-b", "128", path("tone.wav"), path("tone.mp3")], check=True)
    # One track: middle A held for a second (480 ticks a beat at 120 bpm).
    track = bytes([0x00, 0x90, 69, 100, 0x83, 0x60, 0x80, 69, 0, 0x00, 0xFF, 0x2F, 0x00])
    with open(path("tone.mid"), "wb") as f:
        f.write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, 480) + b"MTrk" + struct.pack(">I", len(track)) + track)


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
    layouts(path("layouts"))
    formats(path("formats"))


if __name__ == "__main__":
    main()
