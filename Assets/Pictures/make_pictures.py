#!/usr/bin/env python3
# Draws every picture listed in inventory.json (next to this script) into OUTDIR/<file>, with ImageMagick
# and the DejaVu fonts: the menu screens' buttons, titles, medals and backgrounds and the in-level
# display's digits, icons, messages, gauges and touch zones.
#
#   make_pictures.py OUTDIR           draw them (prints nothing on success)
#   make_pictures.py --list [OUTDIR]  print the files it writes, one per line (under OUTDIR if given)
#
# Every run writes the same bytes: no date or time chunks, stripped metadata, fixed zlib settings, fonts
# named by path, and the scatter of stars and hills from fixed seeds. A file whose bytes would not change
# is left untouched, so its time stamp does not trigger rebuilds.
import json
import math
import os
import random
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

CONVERT = "/usr/bin/convert"  # another "convert" may come first on PATH
FONTS = "/usr/share/fonts/truetype/dejavu/"
BOLD = FONTS + "DejaVuSans-Bold.ttf"
CONDENSED = FONTS + "DejaVuSansCondensed-Bold.ttf"
HERE = os.path.dirname(os.path.abspath(__file__))

TAIL = ["-define", "png:exclude-chunks=date,time,tIME", "+set", "date:create", "+set", "date:modify",
        "-strip", "-define", "png:compression-level=9", "-depth", "8", "PNG32:-"]

# The palette: space sky blues, amber and orange accents, warm white text.
SKY_TOP, SKY_LOW = "#050a20", "#1c3270"
NAVY, NAVY_LIGHT = "#142656", "#24408c"
AMBER, AMBER_LIGHT, ORANGE = "#ffb020", "#ffc64a", "#e0661a"
BROWN = "#5a2408"
CREAM = "#fff4e0"
SHADE = "rgba(8,14,40,0.80)"
GREEN, RED, CYAN = "#6ee06e", "#ff5a4a", "#40d0ff"


# ---- small helpers ----------------------------------------------------------------------------------

def canvas(w, h, fill="none"):
    return ["-size", f"{w}x{h}", f"xc:{fill}"]


def gradient(w, h, top, bottom):
    return ["-size", f"{w}x{h}", f"gradient:{top}-{bottom}"]


def draw(*primitives):
    return ["-draw", " ".join(primitives)]


def tiled(w, h, top, bottom, *primitives):
    """Fills the shapes with a vertical gradient from top to bottom."""
    return ["-size", f"{w}x{h}", "-tile", f"gradient:{top}-{bottom}", *draw(*primitives), "+tile"]


_widths = {}


def text_width(text, font=BOLD):
    """The advance width of text at 100 points, measured by ImageMagick itself."""
    key = (text, font)
    if key not in _widths:
        done = subprocess.run([CONVERT, "-font", font, "-pointsize", "100", "label:" + escape(text), "-format", "%w", "info:"],
                              capture_output=True, env=magick_env(), check=True)
        _widths[key] = max(1, int(done.stdout.decode()))
    return _widths[key]


def fit(text, width, height, font=BOLD):
    """The largest point size (72 dpi: one point, one pixel) at which text fits width x height."""
    return max(8, int(min(height, 100.0 * width / text_width(text, font))))


def escape(text):
    if text.startswith("@"):
        raise ValueError("a caption may not start with @: " + text)
    return text.replace("\\", "\\\\").replace("%", "%%")


def magick_env():
    return dict(os.environ, MAGICK_THREAD_LIMIT="1", LC_ALL="C")


def label(text, size, fill, x=0, y=0, gravity="center", outline=None, width=3, font=BOLD, shadow=None):
    text = escape(text)
    out = ["-font", font, "-pointsize", str(size), "-gravity", gravity]
    at = f"{x:+d}{y:+d}"
    if shadow:
        out += ["-stroke", "none", "-fill", shadow, "-annotate", f"{x + 2:+d}{y + 2:+d}", text]
    if outline:
        out += ["-stroke", outline, "-strokewidth", str(width), "-fill", outline, "-annotate", at, text]
    out += ["-stroke", "none", "-fill", fill, "-annotate", at, text, "+gravity"]
    return out


def star_points(cx, cy, outer, inner, points=5, turn=-90.0):
    coords = []
    for k in range(points * 2):
        r = outer if k % 2 == 0 else inner
        a = math.radians(turn + k * 180.0 / points)
        coords.append(f"{cx + r * math.cos(a):.1f},{cy + r * math.sin(a):.1f}")
    return "polygon " + " ".join(coords)


def circle(cx, cy, r):
    return f"circle {cx:.1f},{cy:.1f} {cx + r:.1f},{cy:.1f}"


def round_corners(w, h, r):
    """Cuts the picture so far to a rounded rectangle."""
    return ["-alpha", "set", "(", *canvas(w, h, "black"), *draw("fill white", f"roundrectangle 0,0 {w - 1},{h - 1} {r},{r}"),
            "-alpha", "off", ")", "-compose", "CopyOpacity", "-composite", "-compose", "Over"]


def scatter_stars(w, h, count, seed, max_y=None, bright=1.0):
    rnd = random.Random(seed)
    out = []
    for _ in range(count):
        x, y = rnd.uniform(0, w), rnd.uniform(0, max_y if max_y else h)
        r = rnd.choice((0.6, 0.8, 1.0, 1.0, 1.4, 1.8))
        a = min(1.0, rnd.uniform(0.35, 1.0) * bright)
        tint = rnd.choice(("255,255,255", "255,244,224", "200,220,255"))
        out += [f"fill rgba({tint},{a:.2f})", circle(x, y, r)]
    return out


def ridge(w, h, base, amp, seed, step=16):
    """A hill line from the left edge to the right edge: (x, y) points."""
    rnd = random.Random(seed)
    waves = [(rnd.uniform(0.004, 0.03), rnd.uniform(0, 6.3), rnd.uniform(0.3, 1.0)) for _ in range(3)]
    total = sum(a for _, _, a in waves)
    pts = []
    for x in range(0, w + step, step):
        y = base - amp * sum(a * math.sin(f * x + p) for f, p, a in waves) / total
        pts.append((min(x, w), y))
    return pts


def ground(w, h, pts, fill):
    coords = " ".join(f"{x:.1f},{y:.1f}" for x, y in pts)
    return [f"fill {fill}", "stroke none", f"polygon 0,{h} {coords} {w},{h}"]


def rim(pts, colour, width=3):
    # A path, not a polyline: ImageMagick closes a polyline back to its start.
    coords = " L ".join(f"{x:.1f},{y:.1f}" for x, y in pts)
    return ["fill none", f"stroke {colour}", f"stroke-width {width}", "stroke-linejoin round", f"path 'M {coords}'", "stroke none"]


def lander(x, y, s, flame=False, body="#e8ecf4", dome="#7fd4ff", leg="#c9d2e0", stripe=AMBER):
    """The craft, centred on its body at (x, y); s = 1 is about 48 pixels wide."""
    p = []
    if flame:
        p += ["stroke none", f"fill {ORANGE}",
              f"polygon {x - 7 * s:.1f},{y + 10 * s:.1f} {x + 7 * s:.1f},{y + 10 * s:.1f} {x:.1f},{y + 34 * s:.1f}",
              "fill #ffe070",
              f"polygon {x - 3.5 * s:.1f},{y + 10 * s:.1f} {x + 3.5 * s:.1f},{y + 10 * s:.1f} {x:.1f},{y + 24 * s:.1f}"]
    p += ["fill none", f"stroke {leg}", f"stroke-width {max(1.0, 3 * s):.1f}",
          f"line {x - 12 * s:.1f},{y + 8 * s:.1f} {x - 20 * s:.1f},{y + 22 * s:.1f}",
          f"line {x + 12 * s:.1f},{y + 8 * s:.1f} {x + 20 * s:.1f},{y + 22 * s:.1f}",
          f"line {x - 25 * s:.1f},{y + 22 * s:.1f} {x - 15 * s:.1f},{y + 22 * s:.1f}",
          f"line {x + 15 * s:.1f},{y + 22 * s:.1f} {x + 25 * s:.1f},{y + 22 * s:.1f}",
          "stroke none", f"fill {dome}", circle(x, y - 5 * s, 10 * s),
          f"fill {body}", f"roundrectangle {x - 17 * s:.1f},{y - 4 * s:.1f} {x + 17 * s:.1f},{y + 10 * s:.1f} {4 * s:.1f},{4 * s:.1f}",
          f"fill {stripe}", f"rectangle {x - 17 * s:.1f},{y + 1.5 * s:.1f} {x + 17 * s:.1f},{y + 4.5 * s:.1f}"]
    return p


def pad(x, y, w):
    return ["stroke none", "fill #59657a", f"rectangle {x - w / 2:.1f},{y:.1f} {x + w / 2:.1f},{y + 7:.1f}",
            "fill #3a4258", f"rectangle {x - w / 2 + 6:.1f},{y + 7:.1f} {x + w / 2 - 6:.1f},{y + 14:.1f}",
            f"fill {AMBER}", circle(x - w / 2 + 4, y + 1, 3), circle(x + w / 2 - 4, y + 1, 3)]


def target(cx, cy, r):
    return ["stroke none", "fill #7a1a10", circle(cx, cy, r + max(1.5, r * 0.1)),
            "fill #e03a2a", circle(cx, cy, r), "fill #fff4e0", circle(cx, cy, r * 0.7),
            "fill #e03a2a", circle(cx, cy, r * 0.42), "fill #fff4e0", circle(cx, cy, r * 0.15)]


def gate(cx, cy, w, h, colour=CYAN):
    """Two posts with a chequered band between their tops."""
    t = max(2.0, w * 0.14)
    x0, x1, y0, y1 = cx - w / 2, cx + w / 2, cy - h / 2, cy + h / 2
    p = ["stroke none", "fill rgba(64,208,255,0.2)", f"rectangle {x0 + t:.1f},{y0 + t:.1f} {x1 - t:.1f},{y1:.1f}",
         "stroke #06202c", f"stroke-width {max(1.0, t * 0.3):.1f}", f"fill {colour}",
         f"rectangle {x0:.1f},{y0:.1f} {x0 + t:.1f},{y1:.1f}", f"rectangle {x1 - t:.1f},{y0:.1f} {x1:.1f},{y1:.1f}",
         "stroke none"]
    cells = 6
    cw = (w - 2 * t) / cells
    for k in range(cells):
        p += [f"fill {'#ffffff' if k % 2 == 0 else '#1a1a1a'}",
              f"rectangle {x0 + t + k * cw:.1f},{y0:.1f} {x0 + t + (k + 1) * cw:.1f},{y0 + t * 1.2:.1f}"]
    return p


def person(cx, cy, s, shirt=ORANGE):
    """A victim waving both arms; (cx, cy) is the middle of the body, s = 1 is about 46 pixels tall."""
    w = max(1.5, 4.5 * s)
    return ["fill none", "stroke #ffd9b0", f"stroke-width {w:.1f}",
            f"line {cx - 6 * s:.1f},{cy - 6 * s:.1f} {cx - 16 * s:.1f},{cy - 20 * s:.1f}",
            f"line {cx + 6 * s:.1f},{cy - 6 * s:.1f} {cx + 16 * s:.1f},{cy - 20 * s:.1f}",
            "stroke #3a6ad0",
            f"line {cx - 4 * s:.1f},{cy + 8 * s:.1f} {cx - 8 * s:.1f},{cy + 24 * s:.1f}",
            f"line {cx + 4 * s:.1f},{cy + 8 * s:.1f} {cx + 8 * s:.1f},{cy + 24 * s:.1f}",
            "stroke none", f"fill {shirt}",
            f"roundrectangle {cx - 8 * s:.1f},{cy - 9 * s:.1f} {cx + 8 * s:.1f},{cy + 10 * s:.1f} {3 * s:.1f},{3 * s:.1f}",
            "fill #ffd9b0", circle(cx, cy - 16 * s, 6 * s)]


def padlock(cx, cy, s, body=AMBER, body_low=ORANGE, edge=BROWN, shackle="#aab4c6"):
    """A padlock centred at (cx, cy); s = 1 is 300 x 360 pixels. Returns (solid shapes, gradient body)."""
    sw = 44 * s
    top = cy - 175 * s
    return [
        # A stroked rounded rectangle whose lower half the body hides: wide stroked arcs draw unevenly.
        "fill none", f"stroke {shackle}", f"stroke-width {sw:.1f}",
        f"roundrectangle {cx - 90 * s:.1f},{top:.1f} {cx + 90 * s:.1f},{cy + 120 * s:.1f} {90 * s:.1f},{90 * s:.1f}",
        "stroke none",
    ], [
        f"stroke {edge}", f"stroke-width {max(1.0, 8 * s):.1f}",
        f"roundrectangle {cx - 150 * s:.1f},{cy - 40 * s:.1f} {cx + 150 * s:.1f},{cy + 190 * s:.1f} {40 * s:.1f},{40 * s:.1f}",
    ], [
        "stroke none", f"fill {edge}", circle(cx, cy + 55 * s, 28 * s),
        f"polygon {cx - 15 * s:.1f},{cy + 65 * s:.1f} {cx + 15 * s:.1f},{cy + 65 * s:.1f} "
        f"{cx + 26 * s:.1f},{cy + 135 * s:.1f} {cx - 26 * s:.1f},{cy + 135 * s:.1f}",
    ], (body, body_low)


def padlock_args(w, h, cx, cy, s, **colours):
    solid, outline, hole, (hi, lo) = padlock(cx, cy, s, **colours)
    return [*draw(*solid), *tiled(w, h, hi, lo, *outline), *draw(*hole)]


# ---- picture kinds ----------------------------------------------------------------------------------

# A button's arrow (previous, next): its half height as a share of the button's height.
BUTTON_ARROW = 0.16


def button_room(w, h, arrow):
    """The caption's room on a button (less beside an arrow) and the caption's shift away from the arrow."""
    if not arrow:
        return w - 24, 0
    a = h * BUTTON_ARROW
    return w - 24 - int(2 * a + 6), int(a + 4) * (1 if arrow < 0 else -1)


def button(w, h, text, arrow=0, primary=True, size=None):
    """A rounded picture button with its caption; arrow -1 / +1 adds a pointer on the left / right.
    `size` sets the caption's point size (the buttons shown side by side share one); else it fits."""
    r = int(h * 0.3)
    top, low, edge, ink, ink_shadow = ((AMBER_LIGHT, ORANGE, BROWN, "#ffffff", "#6b2e08") if primary else
                                       (NAVY_LIGHT, NAVY, AMBER, AMBER_LIGHT, "#050a20"))
    args = [*canvas(w, h), *draw("fill rgba(0,0,0,0.35)", f"roundrectangle 3,5 {w - 2},{h - 1} {r},{r}")]
    args += tiled(w, h, top, low, f"stroke {edge}", "stroke-width 3", f"roundrectangle 2,2 {w - 4},{h - 5} {r},{r}")
    args += draw("stroke none", "fill rgba(255,255,255,0.22)", f"roundrectangle 8,6 {w - 10},{int(h * 0.42)} {r * 0.7:.0f},{r * 0.7:.0f}")
    room, shift = button_room(w, h, arrow)
    if arrow:
        a = h * BUTTON_ARROW
        ax = 22 if arrow < 0 else w - 24
        tip = ax - a if arrow < 0 else ax + a
        back = ax + a * 0.6 if arrow < 0 else ax - a * 0.6
        cy = (h - 3) / 2
        args += draw(f"fill {ink}", f"stroke {ink_shadow}", "stroke-width 2",
                     f"polygon {tip:.1f},{cy:.1f} {back:.1f},{cy - a:.1f} {back:.1f},{cy + a:.1f}")
    size = size or fit(text, room, h * 0.42, CONDENSED)
    args += label(text, size, ink, x=shift, y=-2, shadow=ink_shadow, font=CONDENSED)
    return args


def menu_button(w, h, text, primary):
    """The main menu's wide buttons: a navy bar with an amber edge, or all amber for the play choice."""
    r = int(h * 0.32)
    top, low, edge, ink = (AMBER_LIGHT, ORANGE, CREAM, "#ffffff") if primary else (NAVY_LIGHT, NAVY, AMBER, AMBER_LIGHT)
    args = [*canvas(w, h), *draw("fill rgba(0,0,0,0.4)", f"roundrectangle 4,6 {w - 2},{h - 1} {r},{r}")]
    args += tiled(w, h, top, low, f"stroke {edge}", "stroke-width 4", f"roundrectangle 3,3 {w - 5},{h - 7} {r},{r}")
    args += draw("stroke none", "fill rgba(255,255,255,0.16)", f"roundrectangle 10,8 {w - 12},{int(h * 0.42)} {r * 0.6:.0f},{r * 0.6:.0f}")
    cy = (h - 4) / 2
    args += draw("stroke none", f"fill {ink}",
                 f"polygon 30,{cy - 13:.1f} 48,{cy:.1f} 30,{cy + 13:.1f}")
    args += label(text, fit(text, w - 120, h * 0.44), ink, x=14, y=-3, shadow="rgba(0,0,0,0.55)")
    return args


def title(w, h, text):
    """A title banner: a dark plate with an amber edge and large amber lettering."""
    r = int(h * 0.2)
    args = [*canvas(w, h),
            *draw(f"fill {SHADE}", f"stroke {AMBER}", "stroke-width 4", f"roundrectangle 8,14 {w - 9},{h - 15} {r},{r}")]
    for x in (30, w - 31):
        args += draw("stroke none", f"fill {AMBER}", star_points(x, h / 2, 12, 5))
    args += label(text, fit(text, w - 140, h * 0.44), AMBER_LIGHT, outline="#2a1204", width=4)
    return args


def caption(w, h, text):
    """A screen's caption: cream lettering over an amber underline, no plate."""
    args = [*canvas(w, h), *draw("stroke none", f"fill {AMBER}", f"roundrectangle {w * 0.2:.0f},{h - 26} {w * 0.8:.0f},{h - 20} 3,3")]
    args += label(text, fit(text, w - 60, h * 0.42), CREAM, y=-10, outline="#050a20", width=4)
    return args


def message(w, h, text, colour):
    # The display centres these at the bottom, between the ammunition box and the fuel gauge (each
    # 120 wide at 0.45 and 0.85 of the 300-pixel panels from the screen's edges): the plate keeps to
    # the picture's middle 400 of 512 pixels, clear of both.
    r = (h - 8) // 2
    inset = w * 7 // 64
    args = [*canvas(w, h), *draw(f"fill {SHADE}", f"stroke {colour}", "stroke-width 3",
                                 f"roundrectangle {inset},4 {w - 1 - inset},{h - 5} {r},{r}")]
    args += label(text, fit(text, w - 2 * inset - 60, h * 0.5), colour, y=-1, outline="#050a20", width=3)
    return args


def message_strip(w, h):
    # The plate under the display's text messages, in the message pictures' colours, filling its
    # picture: the skin fits it to the lines, keeping its rounded corners (in the picture's outer
    # 12 of 40 pixels) as they are and stretching its edges. The half-size one is drawn at half scale.
    s = w / 40
    edge = 1.5 * s
    return [*canvas(w, h), *draw(f"fill {SHADE}", f"stroke {AMBER}", f"stroke-width {3 * s:g}",
                                 f"roundrectangle {edge:g},{edge:g} {w - edge:g},{h - edge:g} {10 * s:g},{10 * s:g}")]


def option(w, h, text, selected):
    r = (h - 6) // 2
    if selected:
        args = [*canvas(w, h), *tiled(w, h, AMBER_LIGHT, ORANGE, f"stroke {CREAM}", "stroke-width 3", f"roundrectangle 3,3 {w - 4},{h - 4} {r},{r}")]
        args += draw("fill none", "stroke #3a1a05", "stroke-width 5", "stroke-linecap round", "stroke-linejoin round",
                     f"path 'M 22,{h / 2:.0f} L 30,{h / 2 + 9:.0f} L 44,{h / 2 - 10:.0f}'")
        return args + label(text, fit(text, w - 90, h * 0.46), "#3a1a05", x=14)
    args = [*canvas(w, h), *draw(f"fill {NAVY}", f"stroke {AMBER}", "stroke-width 3", f"roundrectangle 3,3 {w - 4},{h - 4} {r},{r}")]
    return args + label(text, fit(text, w - 60, h * 0.46), AMBER_LIGHT)


def achievement(w, h, text, earned):
    r = 16
    if earned:
        args = [*canvas(w, h), *tiled(w, h, AMBER_LIGHT, ORANGE, f"stroke {BROWN}", "stroke-width 3", f"roundrectangle 2,2 {w - 3},{h - 3} {r},{r}")]
        args += draw("stroke #7a5006", "stroke-width 3", "fill #ffe27a", circle(40, h / 2, 26),
                     "stroke none", "fill #c0800a", star_points(40, h / 2 + 1, 17, 7))
        return args + label(text, fit(text, w - 96, h * 0.36, CONDENSED), "#3a1a05", x=76, gravity="west", font=CONDENSED)
    args = [*canvas(w, h), *draw("fill rgba(30,36,60,0.85)", "stroke #5a6478", "stroke-width 3", f"roundrectangle 2,2 {w - 3},{h - 3} {r},{r}")]
    args += padlock_args(w, h, 40, h / 2 - 2, 0.11, body="#7a8498", body_low="#5a6478", edge="#2a3040", shackle="#7a8498")
    return args + label(text, fit(text, w - 96, h * 0.36, CONDENSED), "#8a94a8", x=76, gravity="west", font=CONDENSED)


def digit(w, h, text):
    # DrawNumber advances half a glyph: the ink stays within the middle half of the picture.
    return [*canvas(w, h), *label(text, int(h * 0.74), "#ffffff", y=1, outline="rgba(0,0,30,0.85)", width=4, font=CONDENSED)]


def hud_icon(w, h, index):
    s = w / 64.0
    c = w / 2
    if index == 0:
        return [*canvas(w, h), *draw(f"fill {AMBER}", "stroke #6b2e08", f"stroke-width {3 * s:.1f}", "stroke-linejoin round",
                                     star_points(c, c + 2 * s, 29 * s, 12 * s)),
                *draw("stroke none", "fill rgba(255,255,255,0.35)", star_points(c - 3 * s, c - 1 * s, 12 * s, 5 * s))]
    if index == 1:
        return [*canvas(w, h), *draw(*target(c, c, 27 * s))]
    if index == 2:
        return [*canvas(w, h), *draw(*gate(c, c + 2 * s, 50 * s, 52 * s))]
    if index == 3:
        return [*canvas(w, h), *draw("fill rgba(8,14,40,0.7)", f"stroke {GREEN}", f"stroke-width {2.5 * s:.1f}", circle(c, c, 29 * s)),
                *draw(*person(c, c + 3 * s, 1.0 * s))]
    r = 14 * s
    return [*canvas(w, h), *draw(f"fill {SHADE}", f"stroke {AMBER}", f"stroke-width {3 * s:.1f}",
                                 f"roundrectangle {4 * s:.1f},{4 * s:.1f} {w - 5 * s:.1f},{h - 5 * s:.1f} {r:.1f},{r:.1f}",
                                 "stroke none", f"fill {CREAM}",
                                 f"roundrectangle {21 * s:.1f},{17 * s:.1f} {28 * s:.1f},{46 * s:.1f} 2,2",
                                 f"roundrectangle {36 * s:.1f},{17 * s:.1f} {43 * s:.1f},{46 * s:.1f} 2,2")]


def gauge_plate(w, h, edge=AMBER):
    # The display puts these pictures a fifth below the screen's bottom: everything sits in the top 80 %.
    return draw(f"fill {SHADE}", f"stroke {edge}", "stroke-width 2", f"roundrectangle 4,6 {w - 5},{int(h * 0.76)} 14,14")


def fuel(w, h, frame):
    lit = 8 - frame
    colour = GREEN if lit >= 5 else AMBER if lit >= 3 else RED
    args = [*canvas(w, h), *gauge_plate(w, h, RED if lit == 0 else AMBER)]
    args += label("FUEL", int(h * 0.15), RED if lit == 0 else CREAM, y=int(-h * 0.5 + 22))
    seg, gap = 9, 3
    x0 = (w - (8 * seg + 7 * gap)) / 2
    shapes = ["stroke none"]
    for k in range(8):
        shapes += [f"fill {colour if k < lit else 'rgba(255,255,255,0.14)'}",
                   f"roundrectangle {x0 + k * (seg + gap):.1f},40 {x0 + k * (seg + gap) + seg:.1f},76 2,2"]
    return args + draw(*shapes)


def ammo(w, h, count):
    args = [*canvas(w, h), *gauge_plate(w, h, RED if count == 0 else AMBER)]
    bx, by = 36, 50
    args += draw("fill none", "stroke #c9a070", "stroke-width 3", f"path 'M {bx + 10},{by - 15} Q {bx + 16},{by - 26} {bx + 24},{by - 24}'",
                 "stroke none", f"fill {AMBER_LIGHT}", circle(bx + 25, by - 25, 4),
                 "fill #2a303c", f"rectangle {bx + 4},{by - 20} {bx + 14},{by - 12}",
                 "fill #3a4150", circle(bx, by, 18), "fill rgba(255,255,255,0.3)", circle(bx - 6, by - 6, 5))
    return args + label(str(count), fit(str(count), 52, h * 0.36), RED if count == 0 else "#ffffff", x=24, y=int(50 - h / 2), outline="#050a20", width=4)


def bullet_icon(cx, cy, s):
    """A bullet seen from the side, nose down (the craft drops it), centred at (cx, cy); s = 1 is 40 tall."""
    return ["stroke #2a1a06", f"stroke-width {max(1.0, 2 * s):.1f}", "fill #c9a070",
            f"roundrectangle {cx - 7 * s:.1f},{cy - 20 * s:.1f} {cx + 7 * s:.1f},{cy + 4 * s:.1f} {3 * s:.1f},{3 * s:.1f}",
            "fill #8a929e", f"path 'M {cx - 7 * s:.1f},{cy + 4 * s:.1f} L {cx + 7 * s:.1f},{cy + 4 * s:.1f} "
            f"Q {cx + 7 * s:.1f},{cy + 18 * s:.1f} {cx:.1f},{cy + 22 * s:.1f} Q {cx - 7 * s:.1f},{cy + 18 * s:.1f} "
            f"{cx - 7 * s:.1f},{cy + 4 * s:.1f} Z'",
            "stroke none", "fill rgba(255,255,255,0.35)", f"rectangle {cx - 4 * s:.1f},{cy - 17 * s:.1f} {cx - 1 * s:.1f},{cy + 2 * s:.1f}"]


def bullets(w, h, count):
    """The rescue levels' ammunition: the craft's bullets, as the bomb levels' picture shows its bombs."""
    args = [*canvas(w, h), *gauge_plate(w, h, RED if count == 0 else AMBER)]
    args += draw(*bullet_icon(36, 46, 1.3))
    return args + label(str(count), fit(str(count), 52, h * 0.36), RED if count == 0 else "#ffffff", x=24, y=int(50 - h / 2), outline="#050a20", width=4)


def panel(w, h, left):
    if left:
        shape = f"roundrectangle -60,24 {w - 24},{h + 60} 70,70"
    else:
        shape = f"roundrectangle 24,24 {w + 60},{h + 60} 70,70"
    return [*canvas(w, h), *draw("fill rgba(8,14,40,0.55)", "stroke rgba(255,176,32,0.7)", "stroke-width 3", shape)]


def zone(w, h, fire, pressed):
    # The fire zone lies under the ammunition picture and the thrust zone over the fuel gauge, both at
    # the bottom: the circles keep to the upper part, away from them.
    cx, cy, r = (110, 115, 85) if fire else (190, 115, 85)
    tone = "255,110,70" if fire else "255,176,32"
    fill = f"rgba({tone},{0.5 if pressed else 0.16})"
    edge = f"rgba({tone},{1.0 if pressed else 0.65})"
    ink = "#ffffff" if pressed else f"rgba({tone},0.9)"
    args = [*canvas(w, h), *draw(f"fill {fill}", f"stroke {edge}", "stroke-width 5", circle(cx, cy, r))]
    if fire:
        args += draw("fill none", f"stroke {ink}", "stroke-width 5", circle(cx, cy - 14, 30),
                     f"line {cx},{cy - 58} {cx},{cy - 30}", f"line {cx},{cy + 2} {cx},{cy + 30}",
                     f"line {cx - 44},{cy - 14} {cx - 16},{cy - 14}", f"line {cx + 16},{cy - 14} {cx + 44},{cy - 14}")
        word = "FIRE"
    else:
        args += draw("fill none", f"stroke {ink}", "stroke-width 9", "stroke-linecap round", "stroke-linejoin round",
                     f"path 'M {cx - 30},{cy - 4} L {cx},{cy - 34} L {cx + 30},{cy - 4}'",
                     f"path 'M {cx - 30},{cy + 22} L {cx},{cy - 8} L {cx + 30},{cy + 22}'")
        word = "THRUST"
    return args + label(word, 24, ink, x=int(cx - w / 2), y=int(cy + 52 - h / 2), outline="rgba(5,10,32,0.8)", width=3)


GRADES = [("#f0a468", "#b0622e", "#6a3410"), ("#f4f7fb", "#a8b3c4", "#556070"), ("#ffe68a", "#e8a820", "#7a5006")]
RIBBONS = ["#3a6ad0", "#2aa0b0", "#3aa050"]


def medal(w, h, index):
    cx, cy = w / 2, (h / 2 if index == 9 else h * 0.45)
    if index == 9:
        light, mid, dark = GRADES[2]
        args = [*canvas(w, h), *draw("stroke none", f"fill {ORANGE}", star_points(cx, cy, 122, 98, points=16),
                                     f"fill {AMBER}", star_points(cx, cy, 108, 92, points=16, turn=-78.75))]
    else:
        kind, grade = index % 3, index // 3
        light, mid, dark = GRADES[grade]
        ribbon = RIBBONS[kind]
        args = [*canvas(w, h), *draw("stroke none", f"fill {ribbon}",
                                     f"polygon {cx - 50},{cy + 60} {cx - 70},{h - 6} {cx - 44},{h - 24} {cx - 24},{h - 6} {cx - 10},{cy + 70}",
                                     f"polygon {cx + 50},{cy + 60} {cx + 70},{h - 6} {cx + 44},{h - 24} {cx + 24},{h - 6} {cx + 10},{cy + 70}")]
    args += draw("stroke none", f"fill {dark}", circle(cx, cy, 96))
    args += tiled(w, h, light, mid, circle(cx, cy, 88))
    args += draw("fill none", f"stroke {dark}", "stroke-width 3", circle(cx, cy, 74),
                 "stroke none", "fill rgba(255,255,255,0.28)", f"ellipse {cx - 30},{cy - 44} 34,16 0,360")
    if index == 9:
        args += draw("stroke none", f"fill {dark}", star_points(cx, cy - 4, 58, 24),
                     "fill #fffbe8", star_points(cx, cy - 6, 50, 20),
                     "fill #d23c1e", f"stroke {CREAM}", "stroke-width 3", f"roundrectangle 34,{cy + 52} {w - 35},{cy + 94} 12,12")
        return args + label("PERFECT", 30, "#ffffff", y=int(cy + 73 - h / 2), outline="#6a1408", width=3)
    kind = index % 3
    if kind == 0:
        args += draw("stroke none", f"fill {dark}", star_points(cx, cy + 3, 54, 22))
    elif kind == 1:
        args += draw("fill none", f"stroke {dark}", "stroke-width 8", circle(cx, cy, 46),
                     "stroke-linecap round", f"line {cx},{cy} {cx},{cy - 32}", f"line {cx},{cy} {cx + 24},{cy + 10}",
                     "stroke none", f"fill {dark}", circle(cx, cy, 7))
        for k in range(12):
            a = math.radians(k * 30)
            args += draw(f"fill {dark}", circle(cx + 36 * math.cos(a), cy + 36 * math.sin(a), 3))
    else:
        args += draw(*lander(cx, cy - 18, 1.75, body=dark, dome=dark, leg=dark, stripe=mid),
                     "stroke none", f"fill {dark}", f"rectangle {cx - 50},{cy + 26} {cx + 50},{cy + 34}")
    return args


def backdrop(w, h, top, low, seed, far, near, glow, planet=None, horizon=(0.74, 0.86)):
    """A sky with stars and a two-layer horizon, optionally with a ringed planet; `horizon` gives the
    two ridges' heights as shares of the picture's height."""
    args = [*gradient(w, h, top, low)]
    shapes = scatter_stars(w, h, int(w * h / 3000), seed, max_y=h * 0.8)
    if planet:
        px, py, pr, colour, shadow = planet
        shapes += ["stroke none", f"fill {colour}", circle(px, py, pr),
                   f"fill {shadow}", f"ellipse {px + pr * 0.25:.0f},{py + pr * 0.2:.0f} {pr * 0.8:.0f},{pr * 0.75:.0f} 0,360",
                   f"fill {colour}", f"ellipse {px - pr * 0.12:.0f},{py - pr * 0.1:.0f} {pr * 0.72:.0f},{pr * 0.7:.0f} 0,360",
                   "fill none", "stroke rgba(255,200,120,0.7)", "stroke-width 5",
                   f"ellipse {px},{py} {pr * 1.7:.0f},{pr * 0.35:.0f} -20,200", "stroke none"]
    back = ridge(w, h, h * horizon[0], h * 0.10, seed + 1, step=max(8, w // 60))
    front = ridge(w, h, h * horizon[1], h * 0.05, seed + 2, step=max(8, w // 60))
    shapes += ground(w, h, back, far) + ground(w, h, front, near) + rim(front, glow)
    return args + draw(*shapes)


GROUP_SKIES = [
    (SKY_TOP, SKY_LOW, "#16245a", "#0a1230", "rgba(255,160,50,0.85)", (760, 150, 60, "#e8883a", "#8a3a2a")),
    ("#12061f", "#5a2a5a", "#3a1a48", "#1a0a24", "rgba(255,120,60,0.9)", (200, 130, 44, "#f0c070", "#a06030")),
    ("#010208", "#0c1434", "#0e1838", "#04060f", "rgba(255,80,60,0.8)", (800, 110, 34, "#a0b8e0", "#50607a")),
]


def overlay(w, h):
    args = [*canvas(w, h)]
    args += label("PLOVEX", 104, AMBER_LIGHT, x=48, y=34, gravity="northwest", outline="#2a1204", width=8)
    args += draw("stroke none", f"fill {AMBER}", f"roundrectangle 54,160 470,168 4,4")
    args += label("a lander's way home", 30, CREAM, x=56, y=180, gravity="northwest", outline="#050a20", width=4)
    args += draw(*lander(250, 380, 3.2, flame=True), *pad(250, 548, 210))
    return args


def frame_up(w, h, args):
    """Rounds the corners of a preview and gives it an amber edge."""
    return args + round_corners(w, h, 18) + draw("fill none", f"stroke {AMBER}", "stroke-width 4", f"roundrectangle 2,2 {w - 3},{h - 3} 16,16")


def with_caption(w, h, text):
    return [*draw("stroke none", "fill rgba(0,0,0,0.55)", f"rectangle 0,{h - 40} {w},{h}"),
            *label(text, fit(text, w - 30, 22), CREAM, gravity="south", y=9)]


# The level scenes' look (their sky and rock pictures, the launch platform, the pad, the gates' poles),
# for the previews that stand for them.
LEVEL_SKY = ("#070d28", "#3c5aa0")
ROCK, ROCK_TOP = "#7a5e48", "#b89670"


def rock(w, h, pts):
    return [*ground(w, h, pts, ROCK), *rim(pts, ROCK_TOP, 5)]


def block(x0, y0, x1, y1):
    """A block of rock standing on the ground (a hill, a mesa, a cliff, a peak)."""
    return ["stroke none", f"fill {ROCK}", f"rectangle {x0:.1f},{y0:.1f} {x1:.1f},{y1:.1f}",
            f"fill {ROCK_TOP}", f"rectangle {x0:.1f},{y0:.1f} {x1:.1f},{y0 + 4:.1f}"]


def level_pad(x, y, w):
    """The landing pad as the levels draw it: a grey slab with its green light; y is its top."""
    return ["stroke none", "fill #6e7a92", f"rectangle {x - w / 2:.1f},{y:.1f} {x + w / 2:.1f},{y + 4:.1f}",
            "fill #59657a", f"rectangle {x - w / 2:.1f},{y + 4:.1f} {x + w / 2:.1f},{y + 16:.1f}",
            f"fill {GREEN}", f"rectangle {x - w * 0.2:.1f},{y + 7:.1f} {x + w * 0.2:.1f},{y + 10:.1f}"]


def race_gate(cx, top, bottom, number):
    """A race gate as the levels draw it: red and white poles above and below the opening, a dashed line
    across it and the gate's number plate over the upper pole."""
    p = ["fill none", "stroke rgba(255,255,255,0.7)", "stroke-width 2", "stroke-dasharray 4 4",
         f"line {cx:.1f},{top:.1f} {cx:.1f},{bottom:.1f}", "stroke-dasharray none", "stroke #1a1a1a", "stroke-width 1"]
    for y0, y1 in ((top - 22, top), (bottom, bottom + 22)):
        for k in range(4):
            p += [f"fill {'#e8322a' if k % 2 == 0 else '#ffffff'}",
                  f"rectangle {cx - 4:.1f},{y0 + k * (y1 - y0) / 4:.1f} {cx + 4:.1f},{y0 + (k + 1) * (y1 - y0) / 4:.1f}"]
    p += ["fill #ffffff", "stroke #1a1a1a", "stroke-width 2",
          f"roundrectangle {cx - 9:.1f},{top - 44:.1f} {cx + 9:.1f},{top - 26:.1f} 4,4", "stroke none"]
    return p, (cx, top - 35, number)


def gate_numbers(plates):
    # The plates' digits, lettered after everything else is drawn.
    return [arg for cx, cy, number in plates
            for arg in label(str(number), 14, "#1a1a1a", x=round(cx - 4.5), y=round(cy - 8), gravity="northwest")]


def gates(*specs):
    shapes, plates = [], []
    for cx, top, bottom, number in specs:
        p, plate = race_gate(cx, top, bottom, number)
        shapes += p
        plates.append(plate)
    return shapes, plates


def collectable(cx, cy):
    return ["stroke #6b2e08", "stroke-width 1.5", "fill #ffd91a", star_points(cx, cy, 8, 3.4), "stroke none"]


def level_launch(x, y, w):
    """The launch platform as the levels draw it: a blue-grey block with its yellow and black band; y is
    its top."""
    p = ["stroke none", "fill #7c8aa6", f"rectangle {x - w / 2:.1f},{y:.1f} {x + w / 2:.1f},{y + 16:.1f}",
         "fill #ffd21a", f"rectangle {x - w / 2:.1f},{y + 4:.1f} {x + w / 2:.1f},{y + 9:.1f}", "fill #1a1a1a"]
    for k in range(int(w // 8)):
        x0 = x - w / 2 + 2 + k * 8
        p.append(f"polygon {x0:.1f},{y + 9:.1f} {x0 + 3:.1f},{y + 4:.1f} {x0 + 6:.1f},{y + 4:.1f} {x0 + 3:.1f},{y + 9:.1f}")
    return p


def stars_along(*points):
    return [arg for cx, cy in points for arg in collectable(cx, cy)]


def preview_parts(w, h, index):
    """What the preview `index` draws, in drawing order, as (kind, primitives) pairs, plus the gates'
    number plates. A kind names the layout key of Assets/Levels/level<N>.json that the part stands for
    ("terrain", "launch", "pad", "stars", "spawn" for the craft, "gates", "targets", "water", "victims",
    "zones", "floaters"): the project generator refuses a picture whose level lacks one of its kinds, so
    a picture that several levels share shows only what all of them hold, never one level's goal."""
    if index == 0:
        # Levels 1 to 4 (the first flights and "Gate Run"): a hill between the launch platform and the
        # pad, the stars in an arc over it, the craft lifting off.
        base = h * 0.8
        return [("terrain", [*rock(w, h, ridge(w, h, base, 4, 11)), *block(150, base - 26, 196, h)]),
                ("launch", level_launch(60, base - 16, 52)), ("pad", level_pad(310, base - 4, 46)),
                ("stars", stars_along((118, 124), (173, 100), (228, 124))),
                ("spawn", lander(60, base - 64, 0.9, flame=True))], []
    if index == 1:
        # Levels 5 to 8 (the second group's bomb levels and "Canyon Gates"): a plain with two low rocks.
        base = h * 0.82
        return [("terrain", [*rock(w, h, ridge(w, h, base, 2, 21)), *block(118, base - 22, 144, h),
                             *block(232, base - 22, 258, h)]),
                ("launch", level_launch(48, base - 16, 52)), ("pad", level_pad(320, base - 4, 46)),
                ("stars", stars_along((100, 140), (188, 112), (276, 140))),
                ("spawn", lander(150, 96, 0.9))], []
    if index == 2:
        # Levels 9 to 12 (the first rescues and "Long Course"): the launch platform and the pad on rock
        # high on either side, low ground between.
        top = h * 0.62
        return [("terrain", [*rock(w, h, ridge(w, h, h * 0.88, 3, 31)), *block(0, top, 92, h),
                             *block(268, top, w, h)]),
                ("launch", level_launch(46, top - 16, 52)), ("pad", level_pad(316, top - 4, 46)),
                ("stars", stars_along((140, 124), (182, 100), (226, 124))),
                ("spawn", lander(120, 78, 0.9, flame=True))], []
    if index == 3:
        # Levels 17 to 20 (high water and "Grand Tour"): a high start, a hill in the middle, the pad on a
        # far rock.
        return [("terrain", [*rock(w, h, ridge(w, h, h * 0.86, 5, 61)), *block(0, h * 0.56, 70, h),
                             *block(162, h * 0.7, 206, h), *block(288, h * 0.6, w, h)]),
                ("launch", level_launch(36, h * 0.56 - 16, 50)), ("pad", level_pad(324, h * 0.6 - 4, 46)),
                ("stars", stars_along((110, 128), (184, 92), (250, 128))),
                ("spawn", lander(100, 80, 0.9))], []
    if index == 4:
        # Levels 13 to 16 (the third group's bomb levels and "Cave Gates"): a peak and a low roof.
        base = h * 0.82
        return [("terrain", [*rock(w, h, ridge(w, h, base, 4, 41)), *block(108, base - 80, 138, h),
                             *block(200, 40, w, 70)]),
                ("launch", level_launch(46, base - 16, 52)), ("pad", level_pad(326, base - 4, 40)),
                ("stars", stars_along((90, 120), (176, 100), (250, 122))),
                ("spawn", lander(180, 140, 0.9, flame=True))], []
    # Level 21, "Weightless", alone: four gates in a long arc, the craft drifting between them.
    base = h * 0.84
    shapes, plates = gates((70, 150, 196, 1), (150, 90, 136, 2), (230, 80, 126, 3), (300, 130, 176, 4))
    return [("terrain", rock(w, h, ridge(w, h, base, 6, 51))), ("pad", level_pad(330, base - 2, 40)),
            ("gates", shapes), ("spawn", lander(190, 160, 0.9))], plates


def preview_shows(index, w=360, h=256):
    """The layout keys whose objects the preview `index` draws (see preview_parts)."""
    return {kind for kind, _ in preview_parts(w, h, index)[0]}


def level_preview(w, h, index, text):
    """The preview of the levels whose level-table entry names this picture: their sky and what those
    levels hold in common (preview_parts)."""
    sky = [*gradient(w, h, *LEVEL_SKY)]
    stars = scatter_stars(w, h, 40, 300 + index, max_y=h * 0.55, bright=0.7)
    parts, plates = preview_parts(w, h, index)
    body = [arg for _, shapes in parts for arg in shapes]
    args = [*sky, *draw(*stars, *body), *gate_numbers(plates)]
    # No caption: the level selection names the level above its preview, and several levels share one.
    return frame_up(w, h, args)


def instruction(w, h, index, text):
    args = [*gradient(w, h, SKY_TOP, SKY_LOW), *draw(*scatter_stars(w, h, 40, 60 + index, max_y=h * 0.8))]
    if index == 0:
        phone = ["push graphic-context", "translate 180,108", "rotate -12",
                 "fill #0a1028", "stroke #c9d2e0", "stroke-width 5", "roundrectangle -120,-62 120,62 16,16",
                 "stroke rgba(255,176,32,0.6)", "stroke-width 2", "fill rgba(255,176,32,0.15)", "rectangle 8,-50 104,50",
                 "stroke none", *lander(-46, -8, 0.9, flame=True),
                 "fill #ffd9b0", circle(56, 10, 13), "fill none", "stroke rgba(255,217,176,0.6)", "stroke-width 3",
                 circle(56, 10, 22), "pop graphic-context"]
        arrows = ["fill none", f"stroke {AMBER}", "stroke-width 6", "stroke-linecap round",
                  "path 'M 36,70 Q 20,110 40,150'", "path 'M 324,66 Q 340,106 320,146'",
                  "stroke none", f"fill {AMBER}", "polygon 30,142 52,158 50,134", "polygon 330,138 308,154 310,130"]
        args += draw(*phone, *arrows)
    elif index == 1:
        # The engine page: a finger on the right half fires the engine, and the burn drains the gauge.
        bars = []
        for k in range(8):
            colour = GREEN if k < 3 else "rgba(110,224,110,0.25)"
            bars += [f"fill {colour}", f"rectangle {40 + k * 16},168 {52 + k * 16},196"]
        args += draw(*lander(110, 80, 1.5, flame=True), "stroke none", "fill rgba(255,176,32,0.15)",
                     f"stroke {AMBER}", "stroke-width 2", "rectangle 200,20 340,200", "stroke none",
                     "fill #ffd9b0", circle(270, 110, 18), "fill none", "stroke rgba(255,217,176,0.6)",
                     "stroke-width 3", circle(270, 110, 30), "stroke none",
                     "fill none", f"stroke {AMBER}", "stroke-width 3", "roundrectangle 32,160 172,204 6,6",
                     "stroke none", *bars)
    elif index == 3:
        y = 170
        args += draw(*pad(110, y, 120), *lander(110, y - 28, 1.3),
                     "fill none", f"stroke {GREEN}", "stroke-width 8", "stroke-linecap round", "stroke-linejoin round",
                     "path 'M 92,62 L 106,78 L 132,46'",
                     *pad(260, y, 120), "push graphic-context", f"translate 262,{y - 44}", "rotate 28",
                     *lander(0, 0, 1.3), "pop graphic-context",
                     "fill none", f"stroke {RED}", "stroke-width 8", "stroke-linecap round", "line 242,46 274,78", "line 274,46 242,78")
    else:
        # The weapons page: both fall straight down from the lander, a bomb onto a target, a bullet
        # towards the sea.
        args += draw(*lander(100, 50, 1.2), "stroke none", "fill #c9d2e0", circle(100, 110, 8),
                     "fill rgba(201,210,224,0.5)", circle(100, 86, 2), circle(100, 95, 2),
                     *target(100, 176, 30),
                     *lander(270, 50, 1.2), *bullet_icon(270, 112, 0.7),
                     "fill rgba(201,210,224,0.5)", circle(270, 86, 2), circle(270, 95, 2),
                     "stroke none", "fill #2a78c8", f"rectangle 200,170 {w},{h}",
                     "fill none", "stroke rgba(190,230,255,0.6)", "stroke-width 3",
                     "path 'M 214,184 Q 236,176 258,184'", "path 'M 290,196 Q 312,188 334,196'")
    return frame_up(w, h, args + with_caption(w, h, text))


def tile(w, h, text):
    args = [*canvas(w, h), *draw(f"fill {NAVY}", f"stroke {AMBER}", "stroke-width 3", f"roundrectangle 2,2 {w - 3},{h - 3} 14,14",
                                 "stroke none", f"fill {AMBER}", star_points(w / 2 - 30, 30, 9, 4), star_points(w / 2, 26, 12, 5),
                                 star_points(w / 2 + 30, 30, 9, 4))]
    return args + label(text, fit(text, w - 30, h * 0.28), CREAM, y=14)


def band(w, h, text, colour):
    size = fit(text, w * 0.7, h * 0.42)
    half = int(text_width(text) * size / 200) + 16
    args = [*canvas(w, h), *draw("stroke none", f"fill {colour}", f"roundrectangle 16,{h / 2 - 2:.0f} {w / 2 - half:.0f},{h / 2 + 2:.0f} 2,2",
                                 f"roundrectangle {w / 2 + half:.0f},{h / 2 - 2:.0f} {w - 17},{h / 2 + 2:.0f} 2,2")]
    return args + label(text, size, colour, outline="#050a20", width=4)


def lock_overlay(w, h):
    stripes = ["stroke rgba(255,176,32,0.06)", "stroke-width 18"] + [f"line {x},0 {x - h},{h}" for x in range(0, w + h, 64)]
    return [*canvas(w, h, "rgba(4,8,24,0.62)"), *draw(*stripes)]


MESSAGE_TONES = {0: AMBER, 1: AMBER, 2: AMBER_LIGHT, 3: GREEN, 4: GREEN, 5: GREEN, 6: "#ffe040", 9: RED, 10: RED, 11: RED}


def scenery(w, h, field):
    """The level scenes' own pictures: the sky behind the level, the terrain's rock and its top, the
    fronts of the pad and the launch platform (the menus' pad), and the particles' soft dot."""
    if field == "sky":
        shapes = scatter_stars(w, h, int(w * h / 2500), 301, max_y=h * 0.5, bright=0.6)
        return [*gradient(w, h, "#070d28", "#3c5aa0"), *draw(*shapes)]
    if field in ("rock", "groundTop"):
        # Blurred noise on a wrapping canvas, so the picture tiles without seams.
        low, high = ("#3e3028", "#8c6c52") if field == "rock" else ("#6a5440", "#b89670")
        return ["-seed", "7" if field == "rock" else "8", *canvas(w, h, "gray50"), "+noise", "Random",
                "-virtual-pixel", "tile", "-blur", "0x5", "-colorspace", "gray", "-auto-level", "-colorspace", "sRGB",
                "+level-colors", f"{low},{high}"]
    if field == "padFront":
        return [*canvas(w, h, "#3a4258"), *draw(
            "stroke none", "fill #59657a", f"rectangle 0,0 {w},{h * 0.45:.0f}",
            "fill #6e7a92", f"rectangle 0,0 {w},{h * 0.08:.0f}",
            f"fill {GREEN}", f"rectangle {w * 0.3:.0f},{h * 0.2:.0f} {w * 0.7:.0f},{h * 0.3:.0f}",
            f"fill {AMBER}", circle(w * 0.06, h * 0.25, h * 0.09), circle(w * 0.94, h * 0.25, h * 0.09),
            "fill #2a3046", f"rectangle {w * 0.08:.0f},{h * 0.55:.0f} {w * 0.92:.0f},{h * 0.62:.0f}")]
    if field == "launchFront":
        stripes = []
        for k in range(-2, 16):
            x = k * w / 12
            stripes.append(f"polygon {x:.0f},0 {x + w / 24:.0f},0 {x + w / 24 - h * 0.3:.0f},{h * 0.3:.0f} "
                           f"{x - h * 0.3:.0f},{h * 0.3:.0f}")
        return [*canvas(w, h, "#3a4258"), *draw(
            "stroke none", f"fill {AMBER}", f"rectangle 0,0 {w},{h * 0.3:.0f}", "fill #1a1a1a", *stripes,
            "fill #59657a", f"rectangle 0,{h * 0.3:.0f} {w},{h * 0.38:.0f}",
            "fill #2a3046", f"rectangle {w * 0.1:.0f},{h * 0.6:.0f} {w * 0.9:.0f},{h * 0.66:.0f}")]
    if field == "glow":
        return ["-size", f"{w}x{h}", "radial-gradient:white-none"]
    if field.startswith("gateNumber"):
        # A race gate's number plate; the gate tints it (its material colour): green once passed.
        return [*canvas(w, h), *draw("fill #ffffff", "stroke #1a1a1a", "stroke-width 8",
                                     f"roundrectangle 6,6 {w - 7},{h - 7} 22,22"),
                *label(field[len("gateNumber"):], int(h * 0.72), "#1a1a1a", y=2)]
    if field == "gateArrow":
        # The direction a gate is crossed in, pointing right (the gate turns the board): a white arrow on
        # a dark disc.
        c = w / 2
        return [*canvas(w, h), *draw("fill rgba(20,24,36,0.85)", "stroke #ffffff", "stroke-width 5", circle(c, c, c - 5),
                                     "stroke none", "fill #ffffff",
                                     f"polygon {c - 34},{c - 11} {c + 6},{c - 11} {c + 6},{c - 30} {c + 40},{c} "
                                     f"{c + 6},{c + 30} {c + 6},{c + 11} {c - 34},{c + 11}")]
    if field == "gateLine":
        # The line a gate is crossed at: white dashes, four along the picture.
        dashes = [f"rectangle 8,{k * h / 4 + 4:.0f} {w - 9},{(k + 0.55) * h / 4 + 4:.0f}" for k in range(4)]
        return [*canvas(w, h), *draw("stroke none", "fill rgba(255,255,255,0.9)", *dashes)]
    if field == "water":
        # The sea's face: deep blue with lighter wave crests, seamless in both directions.
        crests = []
        rnd = random.Random(77)
        for row in range(6):
            y = row * h / 6 + 12
            for k in range(3):
                x = rnd.uniform(0, w)
                for dx in (-w, 0, w):
                    crests.append(f"path 'M {x + dx - 30:.0f},{y:.0f} Q {x + dx:.0f},{y - 9:.0f} {x + dx + 30:.0f},{y:.0f}'")
        return [*gradient(w, h, "#2a78c8", "#185aa8"),
                *draw("fill none", "stroke rgba(190,230,255,0.55)", "stroke-width 4", "stroke-linecap round", *crests)]
    if field == "rescueSign":
        # Hung over a rescue zone: where the people in the sea are to be brought.
        ring = ["fill none", "stroke #ffffff", "stroke-width 18", circle(62, h / 2, 36),
                "stroke #e0402a", "stroke-dasharray 28,28", circle(62, h / 2, 36), "stroke-dasharray none"]
        return [*canvas(w, h), *draw("fill #1a7a3a", "stroke #ffffff", "stroke-width 6",
                                     f"roundrectangle 4,4 {w - 5},{h - 5} 20,20", *ring),
                *label("RESCUE", fit("RESCUE", w - 140, h * 0.42), "#ffffff", x=52, outline="#0a3a1a", width=4)]
    raise ValueError(f"no drawing for LevelScenery.{field}")


def button_arrow(entry):
    return {6: -1, 7: 1}.get(entry["index"], 0) if entry["owner"] == "MenuBaseAssets" else 0


def is_button(entry):
    owner, field, index = entry["owner"], entry["field"], entry["index"] or 0
    return ((owner, field) == ("MenuBaseAssets", "buttons") or
            ((owner, field) == ("About", "linkPictures") and index >= 3) or
            ((owner, field) == ("LevelAttributes2D", "menuTextures") and index not in (4, 7)))


_caption_sizes = {}


def caption_size(entry):
    """The point size of a button's caption: the largest at which every caption of its picture array
    fits its own button, so that buttons shown side by side ("Previous", "Menu", "Next"; "Resume" and
    "Quit") are lettered alike."""
    group = (entry["owner"], entry["field"])
    if group not in _caption_sizes:
        sizes = [fit(e["text"], button_room(*e["size"], button_arrow(e))[0], e["size"][1] * 0.42, CONDENSED)
                 for e in load_inventory() if (e["owner"], e["field"]) == group and is_button(e)]
        _caption_sizes[group] = min(sizes)
    return _caption_sizes[group]


def picture_args(entry):
    """The convert arguments that draw one inventory entry (without the program and output)."""
    owner, field, index, text = entry["owner"], entry["field"], entry["index"], entry["text"]
    w, h = entry["size"]
    key = (owner, field)
    if is_button(entry):
        return button(w, h, text, arrow=button_arrow(entry), size=caption_size(entry))
    if key == ("About", "linkPictures"):
        return tile(w, h, text)
    if key == ("LevelAttributes2D", "menuTextures"):
        return title(w, h, text)
    if key == ("MenuBaseAssets", "menuButtons"):
        return menu_button(w, h, text, primary=index in (0, 5))
    if key == ("MenuBaseAssets", "pictures"):
        return caption(w, h, text) if index in (11, 12) else title(w, h, text)
    if key == ("MenuBaseAssets", "levelPictures"):
        return level_preview(w, h, index, text)
    if key == ("Instructions1", "pagePictures"):
        return instruction(w, h, index, text)
    if key == ("MenuBaseAssets", "medals"):
        return medal(w, h, index)
    if key in (("MenuBaseAssets", "scoreStar"),):
        return hud_icon(w, h, 0)
    if key == ("MenuBaseAssets", "background"):
        sky = GROUP_SKIES[0]
        # The horizon sits low: the loading page's goal line (centred in the screen's lowest third,
        # about 0.83 of the height down) stays on the hills, above the front ridge's glowing rim.
        return backdrop(w, h, *sky[:2], 101, *sky[2:5], planet=(720, 72, 46, "#e8883a", "#8a3a2a"),
                        horizon=(0.80, 0.94))
    if key == ("SelectLevel", "groupBackgrounds"):
        sky = GROUP_SKIES[index]
        return backdrop(w, h, *sky[:2], 201 + index, *sky[2:5], planet=sky[5])
    if owner == "LevelScenery":
        return scenery(w, h, field)
    if key == ("MainMenu", "overlay"):
        return overlay(w, h)
    if key == ("SelectLevel", "lockOverlay"):
        return lock_overlay(w, h)
    if key == ("SelectLevel", "lockIcon"):
        shadow = draw("stroke none", "fill rgba(0,0,0,0.35)", f"roundrectangle 118,252 418,482 40,40")
        return [*canvas(w, h), *shadow, *padlock_args(w, h, w / 2, h / 2 + 14, 1.0)]
    if key == ("About", "header"):
        return band(w, h, text, AMBER_LIGHT)
    if key == ("About", "footer"):
        return band(w, h, text, CREAM)
    if key == ("SettingsScr", "optionPictures"):
        return option(w, h, text, selected=index >= 5)
    if key in (("Achievements", "lockedPictures"), ("Achievements", "earnedPictures")):
        return achievement(w, h, text, earned=field == "earnedPictures")
    if key in (("DisplaySkin", "messageStripHigh"), ("DisplaySkin", "messageStripLow")):
        return message_strip(w, h)
    if key == ("LevelAttributes2D", "messageTextures"):
        return message(w, h, text, MESSAGE_TONES.get(index, AMBER))
    if key == ("LevelAttributes2D", "hudIcons"):
        return hud_icon(w, h, index)
    if key == ("LevelAttributes2D", "digits"):
        return digit(w, h, text)
    if key in (("GameController", "buttonTextures"), ("GameController", "pressedTextures")):
        return zone(w, h, fire=index == 0, pressed=field == "pressedTextures")
    if key == ("GameController", "panelTextures"):
        return panel(w, h, left=index == 0)
    if key == ("GameController", "fuelFrames"):
        return fuel(w, h, index)
    if key == ("GameController", "ammoPictures"):
        return ammo(w, h, index)
    if key == ("RescueDisplay", "ammoPictures"):
        return bullets(w, h, index)
    raise ValueError(f"no drawing for {owner}.{field}")


# ---- driver -----------------------------------------------------------------------------------------

def load_inventory():
    with open(os.path.join(HERE, "inventory.json"), encoding="utf-8") as f:
        return json.load(f)["pictures"]


def render(entry, folder):
    w, h = entry["size"]
    args = [CONVERT, *picture_args(entry), "-background", "none", "-extent", f"{w}x{h}", *TAIL]
    done = subprocess.run(args, capture_output=True, env=magick_env())
    if done.returncode != 0 or not done.stdout.startswith(b"\x89PNG"):
        return f"{entry['file']}: convert failed ({done.returncode}): {done.stderr.decode(errors='replace').strip()}"
    path = os.path.join(folder, entry["file"])
    os.makedirs(os.path.dirname(path), exist_ok=True)
    if os.path.exists(path):
        with open(path, "rb") as existing:
            if existing.read() == done.stdout:
                return None
    with open(path + ".part", "wb") as f:
        f.write(done.stdout)
    os.replace(path + ".part", path)
    return None


def main(argv):
    entries = load_inventory()
    if argv[1:2] == ["--list"] and len(argv) <= 3:
        for entry in entries:
            print(os.path.join(argv[2], entry["file"]) if len(argv) == 3 else entry["file"])
        return 0
    if len(argv) != 2 or argv[1].startswith("-"):
        sys.stderr.write("usage: make_pictures.py OUTDIR | --list [OUTDIR]\n")
        return 2
    with ThreadPoolExecutor(max_workers=max(2, os.cpu_count() or 2)) as pool:
        failures = [f for f in pool.map(lambda e: render(e, argv[1]), entries) if f]
    for failure in failures:
        sys.stderr.write(failure + "\n")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
