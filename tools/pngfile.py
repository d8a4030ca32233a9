"""Minimal deterministic PNG writer (8-bit RGB or RGBA), and reader of the
same kind of file, zlib only."""
import struct
import zlib


def _chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def _paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def encode(width, height, pixels, alpha=False):
    """pixels: list of rows, each a list of (r, g, b) or (r, g, b, a) tuples.

    Each row is filtered with the cheapest of the None, Sub and Up filters,
    which keeps smooth gradients and noise pictures small.
    """
    channels = 4 if alpha else 3
    raw = bytearray()
    prev = bytes(width * channels)
    for y in range(height):
        row = pixels[y]
        if len(row) != width:
            raise ValueError("row %d has %d pixels, expected %d" % (y, len(row), width))
        line = bytearray()
        for px in row:
            line.extend(int(max(0, min(255, v))) for v in px[:channels])
        line = bytes(line)
        sub = bytes((line[i] - (line[i - channels] if i >= channels else 0)) & 255 for i in range(len(line)))
        up = bytes((line[i] - prev[i]) & 255 for i in range(len(line)))
        best = min(((0, line), (1, sub), (2, up)),
                   key=lambda c: sum(v if v < 128 else 256 - v for v in c[1]))
        raw.append(best[0])
        raw.extend(best[1])
        prev = line
    colour_type = 6 if alpha else 2
    header = struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + _chunk(b"IHDR", header)
            + _chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + _chunk(b"IEND", b""))


def chunks(data):
    """(IHDR fields, the IDAT chunks' bytes joined) of a PNG file: the IHDR
    fields are (width, height, bit depth, colour type, compression, filter,
    interlace), None without an IHDR chunk. ValueError when DATA does not
    begin as a PNG file does."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG file")
    pos, header, idat = 8, None, []
    while pos + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat.append(body)
        elif kind == b"IEND":
            break
        pos += 12 + length
    return header, b"".join(idat)


def decode(data):
    """(width, height, rows) of an 8-bit RGB or RGBA PNG without interlacing,
    each row a bytes object of r, g, b (and a) values; ValueError otherwise."""
    header, idat = chunks(data)
    if header is None:
        raise ValueError("no IHDR chunk")
    width, height, depth, colour_type, _, _, interlace = header
    if depth != 8 or colour_type not in (2, 6) or interlace:
        raise ValueError("not an 8-bit RGB or RGBA PNG without interlacing")
    channels = 4 if colour_type == 6 else 3
    raw = zlib.decompress(idat)
    stride = width * channels
    if len(raw) != height * (stride + 1):
        raise ValueError("image data of the wrong size")
    rows, prev = [], bytes(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        if kind > 4:
            raise ValueError("unknown filter %d" % kind)
        for i in range(stride if kind else 0):
            a = line[i - channels] if i >= channels else 0
            b, c = prev[i], prev[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            else:
                line[i] = (line[i] + _paeth(a, b, c)) & 255
        prev = bytes(line)
        rows.append(prev)
    return width, height, rows
