#!/usr/bin/env python3
"""chart --svg and --html through the real binary: the picture is well-formed
XML with nothing to fetch or run, whatever the names hold; its cycles'
colours, read from its own strokes, stay apart under simulated colour-vision
deficiencies; and drawn by a real renderer (rsvg-convert) it shows each
curve's colour where the test's own sine puts it, a dot on the zero line on
each critical day that the test's own calendar finds, and the line of today
at today's date.
Usage: svg_chart_e2e.py VELQUORA_BINARY"""
import datetime
import itertools
import math
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
import zlib

sys.dont_write_bytecode = True  # nothing written beside the sources
from chart_e2e import check, report, run  # noqa: E402

SVG = "{http://www.w3.org/2000/svg}"
LENGTHS = {"physical": 23, "emotional": 28, "intellectual": 33}
INK = (0x22, 0x22, 0x22)


# Colour-vision deficiency, simulated as Machado, Oliveira and Fernandes
# (2009) do at full severity, on linear RGB; the difference of two colours
# as CIE76 ΔE in CIELAB under D65.
MACHADO = {
    "deuteranopia": ((0.367322, 0.860646, -0.227968), (0.280085, 0.672501, 0.047413),
                     (-0.011820, 0.042940, 0.968881)),
    "protanopia": ((0.152286, 1.052583, -0.204868), (0.114503, 0.786281, 0.099216),
                   (-0.003882, -0.048116, 1.051998)),
    "tritanopia": ((1.255528, -0.076749, -0.178779), (-0.078411, 0.930809, 0.147602),
                   (0.004733, 0.691367, 0.303900)),
}


def linear(channel):
    c = channel / 255
    return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4


def lab(rgb):
    """CIELAB (D65) of linear sRGB."""
    r, g, b = rgb
    xyz = (0.4124564 * r + 0.3575761 * g + 0.1804375 * b,
           0.2126729 * r + 0.7151522 * g + 0.0721750 * b,
           0.0193339 * r + 0.1191920 * g + 0.9503041 * b)
    white = (0.95047, 1.0, 1.08883)

    def f(t):
        return t ** (1 / 3) if t > (6 / 29) ** 3 else t / (3 * (6 / 29) ** 2) + 4 / 29
    fx, fy, fz = (f(v / w) for v, w in zip(xyz, white))
    return (116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz))


def simulated_lab(colour, matrix):
    rgb = [linear(int(colour[i:i + 2], 16)) for i in (1, 3, 5)]
    seen = [min(1.0, max(0.0, sum(m * c for m, c in zip(row, rgb)))) for row in matrix]
    return lab(seen)


def delta_e(a, b, matrix):
    return math.dist(simulated_lab(a, matrix), simulated_lab(b, matrix))


def check_colours(root):
    """Every pair of the cycles' stroke colours, as the picture has them,
    at least ΔE 20 apart under each simulation; the table is printed."""
    # The simulation itself, on the colours of an earlier palette whose
    # differences were measured on their own: 7.3 and 37.6.
    check(round(delta_e("#d62728", "#2ca02c", MACHADO["deuteranopia"]), 1) == 7.3,
          "the deuteranopia simulation is not Machado's")
    check(round(delta_e("#d62728", "#2ca02c", MACHADO["protanopia"]), 1) == 37.6,
          "the protanopia simulation is not Machado's")
    colours = {}
    for path in root.iter(SVG + "path"):
        colours.setdefault(path.get("class"), set()).add(path.get("stroke"))
    check(sorted(colours) == sorted(LENGTHS), f"curves of {sorted(colours)}")
    for cycle, strokes in colours.items():
        check(len(strokes) == 1, f"the {cycle} curves in {len(strokes)} colours")
    stroke = {cycle: min(strokes) for cycle, strokes in colours.items()}
    print("ΔE (CIE76, CIELAB D65) between the cycles' colours, Machado 2009 at full severity:")
    print(f"{'pair':<43} {'normal':>8}" + "".join(f" {name:>13}" for name in MACHADO))
    for a, b in itertools.combinations(sorted(stroke, key=list(LENGTHS).index), 2):
        normal = math.dist(lab([linear(int(stroke[a][i:i + 2], 16)) for i in (1, 3, 5)]),
                           lab([linear(int(stroke[b][i:i + 2], 16)) for i in (1, 3, 5)]))
        row = f"{a + ' ' + stroke[a]:<21} {b + ' ' + stroke[b]:<21} {normal:8.1f}"
        for name, matrix in MACHADO.items():
            difference = delta_e(stroke[a], stroke[b], matrix)
            row += f" {difference:13.1f}"
            check(difference >= 20, f"{a} and {b} only ΔE {difference:.1f} apart under {name}")
        print(row)
    return {cycle: tuple(int(colour[i:i + 2], 16) for i in (1, 3, 5))
            for cycle, colour in stroke.items()}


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


def near(pixel, colour, tolerance=40):
    return all(abs(a - b) <= tolerance for a, b in zip(pixel[:3], colour))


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
    """The y of +100%, 0% and -100% (the longest level line by each axis
    label), and the x of each date label, by its date."""
    labels = {t.text: float(t.get("y")) for t in root.iter(SVG + "text")}
    levels = {}
    for value in ("+100%", "0%", "-100%"):
        beside = [e for e in root.iter(SVG + "line") if e.get("y1") == e.get("y2")
                  and abs(float(e.get("y1")) - labels[value]) < 8]
        longest = max(beside, key=lambda e: float(e.get("x2")) - float(e.get("x1")))
        levels[value] = float(longest.get("y1"))
    dates = {t.text: float(t.get("x")) for t in root.iter(SVG + "text")
             if t.text and len(t.text) == 10 and t.text[4] == "-" and t.text[7] == "-"}
    return levels["+100%"], levels["0%"], levels["-100%"], dates


def draw(binary, work, name, args):
    """The picture of `args`, parsed, and its pixels as rsvg-convert draws it."""
    made = run(binary, "chart", "--svg", *args)
    check(made.returncode == 0, f"chart --svg {args} failed: {made.stderr!r}")
    svg = os.path.join(work, name + ".svg")
    with open(svg, "wb") as out:
        out.write(made.stdout)
    png = os.path.join(work, name + ".png")
    subprocess.run(["rsvg-convert", "-o", png, svg], check=True)
    return ET.fromstring(made.stdout), read_png(png)


def critical(alive, length):
    return alive >= 0 and alive % length in (0, length // 2)


def check_dots(pixels, births, first, days, dates, zero, colours):
    """On each day that only one cycle of one person is critical, its colour
    on the zero line at that day's date: filled for the first person, a ring
    for the second; on a day none is, no cycle's colour there."""
    sampled = 0
    for day in range(days):
        date = first + datetime.timedelta(days=day)
        found = [(person, cycle) for person, birth in enumerate(births)
                 for cycle, length in LENGTHS.items() if critical((date - birth).days, length)]
        x, y = round(dates[date.isoformat()]), round(zero)
        if not found:
            check(not any(near(pixels[y][x], colour) for colour in colours.values()),
                  f"{date}: a cycle's colour on the zero line where no cycle is critical")
            continue
        if len(found) > 1:
            continue
        person, cycle = found[0]
        sampled += 1
        if person == 0:
            check(near(pixels[y][x], colours[cycle]), f"{date}: no {cycle} dot at ({x}, {y})")
        else:
            ring = [pixels[y - 4][x], pixels[y + 4][x]]
            check(all(near(p, colours[cycle]) for p in ring) and near(pixels[y][x], (255,) * 3),
                  f"{date}: no {cycle} ring of the second person at ({x}, {y})")
    check(sampled >= 3, f"only {sampled} critical days sampled")


def today_utc():
    return datetime.datetime.now(datetime.timezone.utc).date()


def one_person(binary, work):
    """Ann's curves where the test's sine puts them, her critical days, and
    today ten days in."""
    birth = datetime.date(1943, 9, 15)
    days = 30
    for _ in range(2):  # once more should midnight pass meanwhile
        today = today_utc()
        first = today - datetime.timedelta(days=10)
        root, pixels = draw(binary, work, "one", ["--from", first.isoformat(), "--days",
                                                  str(days), "Ann", "9/15/43"])
        if today_utc() == today:
            break
    check(root.tag == SVG + "svg", f"the root is {root.tag}")
    self_contained(root)
    colours = check_colours(root)
    top, zero, bottom, dates = plot_geometry(root)
    expected = [(first + datetime.timedelta(days=d)).isoformat() for d in range(days)]
    check(sorted(dates) == expected, f"dates {sorted(dates)[:1]}..{sorted(dates)[-1:]}")
    sampled = 0
    for day in range(days):
        alive = (first + datetime.timedelta(days=day) - birth).days
        ys = {name: top + (1 - math.sin(2 * math.pi * (alive % length) / length)) / 2 *
              (bottom - top) for name, length in LENGTHS.items()}
        # Only days where the three curves stand apart, so none hides another.
        if min(abs(a - b) for a in ys.values() for b in ys.values() if a is not b) < 12:
            continue
        sampled += 1
        x = round(dates[expected[day]])
        for name, y in ys.items():
            # Wide enough to hold a dash of any pattern, not only a gap.
            window = [pixels[round(y) + dy][x + dx] for dy in range(-3, 4) for dx in range(-5, 6)]
            check(any(near(p, colours[name]) for p in window),
                  f"day {day}: no {name} colour near ({x}, {round(y)})")
    check(sampled >= 5, f"only {sampled} sample days")
    check_dots(pixels, [birth], first, days, dates, zero, colours)

    # The line of today: dark down the plot at today's date, and at no other.
    def dark_share(x):
        column = [pixels[y][x] for y in range(round(top) + 5, round(bottom) - 5)]
        return sum(near(p, INK, 30) for p in column) / len(column)
    x_today = round(dates[today.isoformat()])
    check(dark_share(x_today) > 0.7, f"no line of today at x {x_today}")
    for other in (first, first + datetime.timedelta(days=3), first + datetime.timedelta(days=20)):
        check(dark_share(round(dates[other.isoformat()])) < 0.2, f"a line of today at {other}")
    todays = [e for e in root.iter(SVG + "line") if e.get("class") == "today"]
    check(len(todays) == 1, f"{len(todays)} lines of class today")
    past, _ = draw(binary, work, "past", ["--from", "2000-01-01", "--days", "30", "Ann", "9/15/43"])
    check(not [e for e in past.iter(SVG + "line") if e.get("class") == "today"],
          "a line of today in a span long past")


def two_people(binary, work):
    """The second person's critical days as rings; the heading with the
    compatibility line that the text chart gives."""
    args = ["--from", "2026-06-15", "--days", "29", "Ann", "9/15/43", "Bob", "12/31/1999"]
    root, pixels = draw(binary, work, "two", args)
    texts = [t.text or "" for t in root.iter(SVG + "text")]
    text_chart = run(binary, "chart", *args).stdout.decode().splitlines()
    check(text_chart[2] in texts, f"no compatibility line {text_chart[2]!r} in {texts}")
    curves = {(p.get("class"), p.get("data-person")): p for p in root.iter(SVG + "path")}
    check(len(curves) == 6, f"{len(curves)} curves for two people")
    colours = {cycle: tuple(int(curves[(cycle, "1")].get("stroke")[i:i + 2], 16)
                            for i in (1, 3, 5)) for cycle in LENGTHS}
    _, zero, _, dates = plot_geometry(root)
    check_dots(pixels, [datetime.date(1943, 9, 15), datetime.date(1999, 12, 31)],
               datetime.date(2026, 6, 15), 29, dates, zero, colours)


def hostile_names(binary):
    """Names with markup's own characters, quotes and control characters,
    raw and as their glyphs: the picture and the page stay well-formed, the
    names show as given, and no control byte is written."""
    names = ['Zo\u00eb "<&>"', "<!-- ' ]]> &amp;", "\x01\x1b[2J\x7f", "\u263a\u2190"]
    shown = {"\x01\x1b[2J\x7f": "\u263a\u2190[2J\u2302"}
    for first, second in zip(names, names[1:] + names[:1]):
        for form in ("--svg", "--html"):
            made = run(binary, "chart", form, "--from", "2026-06-15", "--days", "3",
                       first, "9/15/43", second, "12/31/1999")
            check(made.returncode == 0, f"{form} of {first!r} failed: {made.stderr!r}")
            check(not any(b < 0x20 and b != 0x0A or b == 0x7F for b in made.stdout),
                  f"{form} of {first!r} holds a control byte")
            try:
                root = ET.fromstring(made.stdout)
            except ET.ParseError as error:
                check(False, f"{form} of {first!r} is not well-formed: {error}")
                continue
            title = "Biorhythm of {} and {}, 2026-06-15 to 2026-06-17".format(
                shown.get(first, first), shown.get(second, second))
            found = root.find(SVG + "title") if form == "--svg" else root.find("head/title")
            check(found is not None and found.text == title,
                  f"{form} title {found.text if found is not None else None!r}")
            if form == "--svg":
                self_contained(root)


def main():
    binary = sys.argv[1]
    if shutil.which("rsvg-convert") is None:
        print("SKIP: rsvg-convert (librsvg2-bin) is not installed")
        return 77
    with tempfile.TemporaryDirectory() as work:
        one_person(binary, work)
        two_people(binary, work)
    hostile_names(binary)
    return report()


if __name__ == "__main__":
    sys.exit(main())
