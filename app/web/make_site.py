#!/usr/bin/env python3
"""Finishes the web site once the game and its content are built.

Usage: make_site.py SITE_DIR CONTENT_DIR SW_TEMPLATE

Writes into SITE_DIR:
  icon-48.png, icon-192.png, icon-512.png
                              the page's and the installed app's icons, cut from the main screen's
                              background (the detective) in CONTENT_DIR, drawn once per picture;
  quillbrook.webmanifest      the web app manifest (name, icons, landscape, standalone);
  sw.js                       the service worker from SW_TEMPLATE, with this build's version (a
                              digest of the page, the code and every package) and the files every
                              start needs. A file is rewritten only when its text changes.
"""
import hashlib
import json
import os
import struct
import sys
import zlib

ICON_SOURCE = "MainScreen_Bg.png"
ICON_CROP = (758, 306, 264)  # left, top, side in the picture's pixels: the detective
SHELL = ["./", "qb-loader.js", "quillbrook.js", "quillbrook.zwasm", "content/packages.json", "content/boot.zpack",
         "content/early.pack", "icon-48.png", "quillbrook.webmanifest"]


def read_png(path, rows):
    """(width, channels, [row bytes]) of the first `rows` rows of an 8-bit RGB or RGBA PNG."""
    data = open(path, "rb").read()
    at, idat, header = 8, [], None
    while at < len(data):
        size, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + size]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat.append(body)
        at += 12 + size
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace:
        sys.exit(f"make_site: {path} is not an 8-bit RGB(A) PNG without interlacing")
    channels = 3 if colour == 2 else 4
    raw = zlib.decompress(b"".join(idat))
    stride = width * channels
    out, prev = [], bytearray(stride)
    for y in range(min(rows, height)):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        if kind == 1:
            for i in range(channels, stride):
                line[i] = (line[i] + line[i - channels]) & 255
        elif kind == 2:
            for i in range(stride):
                line[i] = (line[i] + prev[i]) & 255
        elif kind == 3:
            for i in range(stride):
                left = line[i - channels] if i >= channels else 0
                line[i] = (line[i] + ((left + prev[i]) >> 1)) & 255
        elif kind == 4:
            for i in range(stride):
                a = line[i - channels] if i >= channels else 0
                b, c = prev[i], prev[i - channels] if i >= channels else 0
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        out.append(line)
        prev = line
    return width, channels, out


def write_png(path, size, pixels):
    """An RGB PNG of size x size from a flat list of (r, g, b)."""
    raw = b"".join(b"\0" + bytes(v for px in pixels[y * size:(y + 1) * size] for v in px) for y in range(size))
    chunk = lambda kind, body: struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 2, 0, 0, 0)) +
           chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))
    write_if_changed(path, png)


def icon(rows, channels, size):
    """The crop, resampled to size x size (bilinear)."""
    left, top, side = ICON_CROP
    out = []
    for y in range(size):
        sy = top + (y + 0.5) * side / size - 0.5
        y0 = int(sy)
        fy = sy - y0
        for x in range(size):
            sx = left + (x + 0.5) * side / size - 0.5
            x0 = int(sx)
            fx = sx - x0
            px = []
            for ch in range(3):
                v = lambda yy, xx: rows[yy][xx * channels + ch]
                top_v = v(y0, x0) * (1 - fx) + v(y0, x0 + 1) * fx
                bottom_v = v(y0 + 1, x0) * (1 - fx) + v(y0 + 1, x0 + 1) * fx
                px.append(int(top_v * (1 - fy) + bottom_v * fy + 0.5))
            out.append(tuple(px))
    return out


def write_if_changed(path, data):
    if isinstance(data, str):
        data = data.encode()
    if os.path.exists(path) and open(path, "rb").read() == data:
        return
    with open(path + ".tmp", "wb") as f:
        f.write(data)
    os.replace(path + ".tmp", path)


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    site, content, template = sys.argv[1:]
    source = os.path.join(content, ICON_SOURCE)
    stamp = os.path.join(site, ".icon-source")
    source_digest = hashlib.sha256(open(source, "rb").read() + open(__file__, "rb").read()).hexdigest()
    if not (os.path.exists(stamp) and open(stamp).read() == source_digest):
        _, channels, rows = read_png(source, ICON_CROP[1] + ICON_CROP[2] + 2)
        for size in (48, 192, 512):
            write_png(os.path.join(site, f"icon-{size}.png"), size, icon(rows, channels, size))
        write_if_changed(stamp, source_digest)

    manifest = {
        "name": "Quillbrook", "short_name": "Quillbrook", "start_url": "./", "scope": "./",
        "display": "standalone", "orientation": "landscape", "background_color": "#1b1712", "theme_color": "#1b1712",
        "icons": [{"src": f"icon-{s}.png", "sizes": f"{s}x{s}", "type": "image/png", "purpose": "any"} for s in (192, 512)],
    }
    write_if_changed(os.path.join(site, "quillbrook.webmanifest"), json.dumps(manifest, indent=2) + "\n")

    digest = hashlib.sha256()
    for f in ["index.html", "qb-loader.js", "quillbrook.js", "quillbrook.wasm", "content/packages.json",
              "content/boot.pack", "content/early.pack", "icon-48.png", "icon-192.png", "icon-512.png",
              "quillbrook.webmanifest"]:
        full = os.path.join(site, f)
        if os.path.exists(full):
            digest.update(f.encode() + b"\0" + open(full, "rb").read())
    shell = [f for f in SHELL if f == "./" or os.path.exists(os.path.join(site, f))]
    text = open(template).read().replace("@VERSION@", digest.hexdigest()[:12]).replace("@SHELL@", json.dumps(shell))
    write_if_changed(os.path.join(site, "sw.js"), text)


if __name__ == "__main__":
    main()
