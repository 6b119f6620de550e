#!/usr/bin/env python3
"""chart --svg through the real binary: the picture is well-formed XML with
nothing to fetch or run, and drawn by a real renderer (rsvg-convert) it shows
each curve's colour where the test's own sine puts it on sample days.
Usage: svg_chart_e2e.py VELQUORA_BINARY"""
import math
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
import zlib

SVG = "{http://www.w3.org/2000/svg}"
COLOURS = {"physical": (0xD6, 0x27, 0x28), "emotional": (0x2C, 0xA0, 0x2C),
           "intellectual": (0x1F, 0x77, 0xB4)}
LENGTHS = {"physical": 23, "emotional": 28, "intellectual": 33}
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def run(binary, *args):
    env = {"TZ": "UTC", "LANG": "C.UTF-8", "PATH": "/usr/bin:/bin"}
    for name in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"):
        if name in os.environ:
            env[name] = os.environ[name]
    return subprocess.run([binary, *args], capture_output=True, env=env, check=False)


def read_png(path):
    """The pixels of an 8-bit RGB or RGBA PNG, as rows of (r, g, b, a)."""
    with open(path, "rb") as png:
        data = png.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    at, idat = 8, b""
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            assert depth == 8 and colour in (2, 6) and interlace == 0, "unexpected PNG form"
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    channels = 4 if colour == 6 else 3
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            left = line[x - channels] if x >= channels else 0
            up = previous[x]
            corner = previous[x - channels] if x >= channels else 0
            if kind == 1:
                line[x] = (line[x] + left) & 0xFF
            elif kind == 2:
                line[x] = (line[x] + up) & 0xFF
            elif kind == 3:
                line[x] = (line[x] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                predictor = left if pa <= pb and pa <= pc else up if pb <= pc else corner
                line[x] = (line[x] + predictor) & 0xFF
        rows.append([tuple(line[x:x + channels]) + ((255,) if channels == 3 else ())
                     for x in range(0, stride, channels)])
        previous = line
    return rows


def near(pixel, colour):
    return all(abs(a - b) <= 40 for a, b in zip(pixel[:3], colour))


def self_contained(root):
    for element in root.iter():
        tag = element.tag.replace(SVG, "")
        check(tag not in ("script", "foreignObject", "image", "use", "style"),
              f"the picture holds a <{tag}>")
        for name, value in element.attrib.items():
            check(not name.startswith("on"), f"an event handler {name}")
            check("href" not in name, f"a link {name}={value}")
            check("url(" not in value, f"an outside reference {value}")


def plot_geometry(root):
    """The y of +100% and -100%, and the x of each day's tick, from the picture."""
    lines = [e for e in root.iter(SVG + "line")]
    labels = {t.text: t for t in root.iter(SVG + "text")}
    top = float(labels["+100%"].get("y")) - 4
    bottom = float(labels["-100%"].get("y")) - 4
    ticks = sorted(float(e.get("x1")) for e in lines
                   if e.get("x1") == e.get("x2") and float(e.get("y1")) == bottom)
    return top, bottom, ticks


def one_person(binary, work):
    # Born 9/15/1943: 30224 days alive on 2026-06-15.
    days, alive = 30, 30224
    made = run(binary, "chart", "--svg", "--from", "2026-06-15", "--days", str(days),
               "Ann", "9/15/43")
    check(made.returncode == 0, f"chart --svg failed: {made.stderr!r}")
    svg = os.path.join(work, "one.svg")
    with open(svg, "wb") as out:
        out.write(made.stdout)
    root = ET.fromstring(made.stdout)
    check(root.tag == SVG + "svg", f"the root is {root.tag}")
    self_contained(root)
    top, bottom, ticks = plot_geometry(root)
    check(len(ticks) == days, f"{len(ticks)} date ticks for {days} days")
    dates = [t.text for t in root.iter(SVG + "text") if t.text and t.text.startswith("2026-")]
    check(dates[0] == "2026-06-15" and dates[-1] == "2026-07-14", f"dates {dates[:1]}..{dates[-1:]}")
    png = os.path.join(work, "one.png")
    subprocess.run(["rsvg-convert", "-o", png, svg], check=True)
    pixels = read_png(png)
    sampled = 0
    for day in range(0, days, 1):
        ys = {name: top + (1 - math.sin(2 * math.pi * ((alive + day) % length) / length)) / 2 *
              (bottom - top) for name, length in LENGTHS.items()}
        # Only days where the three curves stand apart, so none hides another.
        if min(abs(a - b) for a in ys.values() for b in ys.values() if a is not b) < 12:
            continue
        sampled += 1
        x = round(ticks[day])
        for name, y in ys.items():
            window = [pixels[round(y) + dy][x + dx] for dy in range(-3, 4) for dx in range(-1, 2)]
            check(any(near(p, COLOURS[name]) for p in window),
                  f"day {day}: no {name} colour near ({x}, {round(y)})")
    check(sampled >= 5, f"only {sampled} sample days")


def two_people(binary):
    args = ["--from", "2026-06-15", "--days", "14", 'Zo\u00eb "<&>"', "9/15/43", "Bob", "12/31/1999"]
    made = run(binary, "chart", "--svg", *args)
    check(made.returncode == 0, f"chart --svg of two failed: {made.stderr!r}")
    root = ET.fromstring(made.stdout)
    texts = [t.text or "" for t in root.iter(SVG + "text")]
    text_chart = run(binary, "chart", *args).stdout.decode().splitlines()
    check(text_chart[2] in texts, f"no compatibility line {text_chart[2]!r} in {texts}")
    check(any(t.startswith('Zo\u00eb "<&>", born 1943-09-15') for t in texts), "no first name")
    dashed = [p for p in root.iter(SVG + "path") if p.get("stroke-dasharray")]
    check(len(dashed) == 3, f"{len(dashed)} dashed curves for the second person")


def main():
    binary = sys.argv[1]
    if shutil.which("rsvg-convert") is None:
        print("SKIP: rsvg-convert (librsvg2-bin) is not installed")
        return 77
    with tempfile.TemporaryDirectory() as work:
        one_person(binary, work)
        two_people(binary)
    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
