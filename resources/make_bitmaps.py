#!/usr/bin/env python3
"""Draws the Tyx 27 panel artwork at each density and writes resources/bitmaps/.

100 %: <id>.bmp; 150 % and 200 %: 150/<id>.png and 200/<id>.png. Every density
comes from the same drawing code, which works in the 100 % panel's coordinates
and maps them to device pixels through the functions under "density" below.
Needs Debian's python3-pil and fonts-dejavu-core. The output is committed, so a
build never runs this. Every run writes the same bytes.

How the pieces fit: first the bare panel is drawn (plates, frames, legends,
scales, windows). Every control bitmap is then drawn over the crop of that bare
panel under the control, so the bitmaps are opaque yet seamless. A bitmap used
by several controls is checked to sit on identical panel pixels everywhere.
Finally the window background (128) is the bare panel with every control's
resting frame pasted in, so it already looks complete on its own.
"""

import math
import os
import random
import struct
import sys

from PIL import Image, ImageChops, ImageDraw, ImageFilter, ImageFont

HERE = os.path.dirname(os.path.abspath(__file__))
OUT_DIR = os.path.join(HERE, "bitmaps")
FONT_DIR = "/usr/share/fonts/truetype/dejavu"

WIDTH, HEIGHT = 875, 171
SS = 4  # supersampling factor for round shapes
DENSITIES = (100, 150, 200)

# ---------------------------------------------------------------- density
# The scale of the picture being drawn: 1 while the 100 % set is drawn, so that
# every mapping below hands its argument through untouched and the 100 % bytes
# stay exactly those of the drawing code alone.
S = 1


def R(v):
    """The rounding rule, the same as platform/gui/device_scale.h: to the nearest
    whole pixel, halves down (ceil(v - 0.5)), so the 100 % panel's half-pixel
    edges (the name field at 156.5) stay in the rows they have always had."""
    return math.ceil(v - 0.5)


def P(v):
    """A position or radius in continuous coordinates (text anchors, round shapes)."""
    return v if S == 1 else S * v


def D(v):
    """A position of the 100 % panel on the device pixel grid: R(s·v)."""
    return v if S == 1 else R(S * v)


def L(v):
    """A length in whole device pixels: R(s·v)."""
    return v if S == 1 else R(S * v)


def box(x0, y0, x1, y1):
    """An inclusive pixel box: origin rounded, size rounded, as a control's rectangle."""
    if S == 1:
        return [x0, y0, x1, y1]
    left, top = R(S * x0), R(S * y0)
    return [left, top, left + R(S * (x1 - x0 + 1)) - 1, top + R(S * (y1 - y0 + 1)) - 1]


class Scaled:
    """ImageDraw in 100 % coordinates: boxes by the rule, points and radii scaled,
    line widths in whole device pixels. At 100 % it calls ImageDraw unchanged."""

    def __init__(self, draw):
        self.draw = draw

    def rectangle(self, xy, **kw):
        self._width(kw)
        self.draw.rectangle(box(*xy), **kw)

    def rounded_rectangle(self, xy, r, **kw):
        self._width(kw)
        self.draw.rounded_rectangle(box(*xy), L(r), **kw)

    def ellipse(self, xy, **kw):
        self._width(kw)
        self.draw.ellipse(box(*xy), **kw)

    def polygon(self, points, **kw):
        self.draw.polygon([(P(x), P(y)) for x, y in points], **kw)

    def line(self, xy, fill, width=None):
        if S == 1:
            kw = {} if width is None else {"width": width}
            self.draw.line(xy, fill=fill, **kw)
            return
        width = 1 if width is None else width
        if len(xy) == 4 and (xy[0] == xy[2] or xy[1] == xy[3]):
            # a straight line of whole pixels stays one, width R(s) thick
            x0, y0, x1, y1 = xy
            x0, x1 = min(x0, x1), max(x0, x1)
            y0, y1 = min(y0, y1), max(y0, y1)
            left, top = D(x0), D(y0)
            right = left + L(x1 - x0 + 1) - 1 if y0 == y1 else left + L(width) - 1
            bottom = top + L(y1 - y0 + 1) - 1 if x0 == x1 else top + L(width) - 1
            self.draw.rectangle([left, top, right, bottom], fill=fill)
            return
        xy = [P(v) for v in xy] if not isinstance(xy[0], tuple) else [(P(x), P(y)) for x, y in xy]
        self.draw.line(xy, fill=fill, width=L(width))

    def text(self, xy, s, font, fill, anchor=None):
        self.draw.text((P(xy[0]), P(xy[1])), s, font=font, fill=fill, anchor=anchor)

    @staticmethod
    def _width(kw):
        if "width" in kw:
            kw["width"] = L(kw["width"])
        elif "outline" in kw and S != 1:
            kw["width"] = L(1)

# ---------------------------------------------------------------- colours
PANEL = (38, 41, 46)
PLATE = (50, 54, 60)
PLATE_EDGE_LIGHT = (78, 83, 91)
PLATE_EDGE_DARK = (26, 28, 31)
FRAME_LINE = (112, 118, 127)
LEGEND = (214, 216, 219)
SCALE_TEXT = (150, 156, 164)
TICK = (176, 181, 188)
RECESS = (16, 17, 19)
STRIP = (24, 25, 28)
STRIP_TEXT = (168, 172, 178)
LCD_FILL = (189, 207, 218)
LCD_FRAME = (36, 36, 32)
AMBER = (255, 168, 56)
AMBER_DIM = (92, 70, 44)
LED_RED = (255, 40, 24)
DISPLAY_WINDOW = (22, 6, 6)
SEGMENT_OFF = (52, 16, 14)
SEGMENT_ON = (255, 44, 28)

# ---------------------------------------------------------------- fonts
_fonts = {}


def font(size, bold=True, condensed=True, mono=False):
    """DejaVu at the density's size of a 100 % point size."""
    size = L(size)
    if mono:
        name = "DejaVuSansMono-Bold.ttf" if bold else "DejaVuSansMono.ttf"
    else:
        name = "DejaVuSans"
        if condensed:
            name += "Condensed"
        if bold:
            name += "-Bold"
        name += ".ttf"
    key = (name, size)
    if key not in _fonts:
        _fonts[key] = ImageFont.truetype(os.path.join(FONT_DIR, name), size)
    return _fonts[key]


def text(draw, xy, s, size=7, fill=LEGEND, anchor="mm", bold=True, condensed=True):
    """xy in 100 % coordinates."""
    draw.text((P(xy[0]), P(xy[1])), s, font=font(size, bold, condensed), fill=fill, anchor=anchor)


def spaced_text(draw, xy, s, size, fill, spacing, anchor="m", bold=True, condensed=False):
    """Letter-spaced text, centred (anchor m) or left-aligned (l) at xy's height; xy and
    spacing in device pixels."""
    f = font(size, bold, condensed)
    widths = [f.getlength(c) for c in s]
    spacing = P(spacing)
    total = sum(widths) + spacing * (len(s) - 1)
    x = xy[0] - total / 2 if anchor == "m" else xy[0]
    for c, w in zip(s, widths):
        draw.text((round(x), xy[1]), c, font=f, fill=fill, anchor="lm")
        x += w + spacing


# ---------------------------------------------------------------- geometry tables
# Control rectangles: (bitmap id, left, top, width, frame height, frame shown in 128).
KNOB_W = {130: 37, 131: 37, 139: 37, 142: 37, 137: 37}
KNOB_H = {133: 37, 135: 37, 136: 37, 137: 37}


def knob_size(bid):
    return KNOB_W.get(bid, 36), KNOB_H.get(bid, 36)


# Knobs: bitmap, left, top, label, scale ends, accent colour of the cap insert.
DELAY_ACCENT = (230, 230, 226)
FILTER_ACCENT = (255, 150, 50)
MOD_ACCENT = (96, 170, 255)
DRIVE_ACCENT = (255, 90, 60)
CLOCK_ACCENT = (110, 220, 140)
MAIN_ACCENT = (240, 240, 240)
REVERB_ACCENT = (190, 140, 255)

KNOBS = [
    # bitmap, x, y, label, low, high, accent, resting value
    (130, 162, 29, "feedback", "0", "10", DELAY_ACCENT, 0.35),
    (130, 209, 29, "fb pan", "L", "R", DELAY_ACCENT, 0.0),
    (131, 162, 93, "feedback", "0", "10", DELAY_ACCENT, 0.35),
    (131, 209, 93, "fb pan", "L", "R", DELAY_ACCENT, 1.0),
    (132, 486, 29, "reso", "0", "10", FILTER_ACCENT, 0.3),
    (133, 440, 28, "cutoff", "50", "16k", FILTER_ACCENT, 0.7),
    (134, 533, 29, "mod", "\u2212", "+", FILTER_ACCENT, 0.5),
    (135, 392, 93, "phase", "\u221290", "+90", MOD_ACCENT, 0.5),
    (136, 439, 93, "source", "lfo", "env", MOD_ACCENT, 0.0),
    (137, 486, 93, "sens", "0", "10", MOD_ACCENT, 0.1),
    (137, 532, 93, "speed", "fast", "slow", MOD_ACCENT, 0.1),
    (138, 600, 29, "drive", "0", "24", DRIVE_ACCENT, 0.2),
    (139, 672, 29, "input", "\u2212\u221e", "+12", MAIN_ACCENT, 0.5),
    (139, 719, 29, "mix", "dry", "wet", MAIN_ACCENT, 0.5),
    (139, 766, 29, "output", "\u2212\u221e", "+12", MAIN_ACCENT, 0.5),
    (140, 599, 93, "manual", "0.5", "2", CLOCK_ACCENT, 0.5),
    (141, 646, 93, "mod", "\u2212", "+", CLOCK_ACCENT, 0.5),
    (142, 758, 93, "damp", "0", "10", REVERB_ACCENT, 0.5),
    (143, 805, 93, "amount", "0", "10", REVERB_ACCENT, 0.3),
]
KNOB_FRAMES = 101
KNOB_SWEEP_DEG = 300.0  # from 7 o'clock to 5 o'clock

# Round push buttons (off, on): bitmap, x, y.
ROUND_BUTTONS = [(149, 67, 70), (145, 258, 54), (146, 258, 118), (147, 258, 27), (148, 258, 91)]
BYPASS_BUTTON = (144, 814, 44)

# Slide switches: bitmap, x, y, width, frame height, positions, resting position.
SLIDE_SWITCHES = [
    (150, 87, 25, 27, 13, 2, 0),
    (150, 87, 89, 27, 13, 2, 0),
    (153, 122, 25, 30, 13, 3, 1),
    (153, 122, 89, 30, 13, 3, 1),
    (151, 321, 89, 22, 12, 2, 0),
    (154, 397, 25, 31, 11, 3, 0),
    (154, 397, 55, 31, 11, 3, 0),
    (152, 721, 89, 23, 12, 2, 0),
    (152, 721, 120, 23, 12, 2, 0),
]

# Vertical section names (off, on): bitmap, x, y, width, frame height, name.
SECTION_NAMES = [
    (158, 382, 19, 6, 25, "FILTER"),
    (157, 585, 19, 7, 25, "DRIVE"),
    (159, 657, 18, 7, 35, "MAIN"),
    (160, 290, 82, 8, 26, "MOD"),
    (155, 584, 83, 8, 26, "CLOCK"),
    (161, 697, 82, 7, 26, "REVERB"),
]

# Value display: digits (bitmap, x), points and colons (x).
DIGIT_TOP = 26
DIGITS = [(165, 298), (164, 314), (164, 330), (164, 347)]
POINTS = [311, 327, 343]
POINT_TOP = 40
COLONS = [311, 327, 344]
COLON_TOP = 30
DISPLAY_WINDOW_RECT = (294, 23, 364, 45)

# Step buttons (up, pressed): bitmap, x, y, width, direction (-1 left, +1 right).
STEP_BUTTONS = [
    (168, 91, 50, 19, -1),
    (167, 127, 50, 20, +1),
    (170, 91, 114, 19, -1),
    (169, 128, 114, 19, +1),
    (172, 305, 114, 19, -1),
    (171, 341, 114, 19, +1),
]

# Drag strips without a bitmap (left, top, right, bottom; exclusive ends).
DRAG_STRIPS = [(113, 48, 124, 70), (113, 112, 124, 134), (324, 114, 341, 133)]

METERS = [(43, 23), (43, 87)]
METER_W, METER_H, METER_FRAMES, METER_LEDS = 7, 45, 21, 15

WAVE_SWITCH = (174, 370, 81)
WAVE_W, WAVE_H, WAVE_FRAMES = 16, 56, 5

LOGO_RECT = (307, 51, 352, 75)

# Preset strip: bitmap, x, y, frame height, frames.
PRESET_BUTTONS = [
    (995, 342, 156, 13, 5),
    (990, 87, 156, 15, 3),
    (991, 36, 156, 15, 3),
    (992, 53, 156, 13, 3),
    (990, 179, 156, 15, 3),
    (991, 116, 156, 15, 3),
    (993, 134, 156, 13, 3),
    (990, 423, 156, 15, 3),
    (991, 390, 156, 15, 3),
    (990, 488, 156, 15, 3),
    (991, 454, 156, 15, 3),
    (998, 790, 155, 16, 3),
    (990, 660, 156, 15, 3),
    (991, 612, 156, 15, 3),
    (994, 630, 156, 13, 3),
    (999, 815, 155, 16, 3),
]
PRESET_WIDTHS = {990: 17, 991: 17, 992: 32, 993: 44, 994: 28, 995: 30, 998: 24, 999: 24}
NAME_FIELD = (210, 157, 322, 169)
PRESET_MENU = (322, 157, 335, 169)
CONTROLLER_DISPLAY = (692, 157, 782, 169)
STRIP_TOP = 153

# Section plates (inclusive pixel bounds).
PLATES = {
    "delay": (32, 15, 286, 141),
    "display": (288, 15, 375, 77),
    "filter": (378, 15, 577, 77),
    "drive": (580, 15, 651, 77),
    "main": (654, 15, 845, 77),
    "mod": (288, 80, 577, 141),
    "clock": (580, 80, 690, 141),
    "reverb": (693, 80, 845, 141),
}
DELAY_ROW_STEP = 64  # the right delay row repeats the left one this far down
DELAY_DIVIDER_Y = 78


# ---------------------------------------------------------------- small helpers
def lerp(a, b, t):
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(3))


def up(img):
    return img.resize((img.width * SS, img.height * SS), Image.NEAREST)


def down(img):
    return img.reduce(SS)


def ellipse_ss(draw, cx, cy, r, **kw):
    draw.ellipse([(cx - r) * SS, (cy - r) * SS, (cx + r) * SS - 1, (cy + r) * SS - 1], **kw)


def shaded_disc(draw, cx, cy, r, dark, light, steps=24, light_dir=(-0.45, -0.55)):
    """A disc lit from the upper left: concentric circles sliding toward the light."""
    for i in range(steps):
        t = i / (steps - 1)
        rr = r * (1 - 0.78 * t)
        ox = light_dir[0] * r * 0.45 * t
        oy = light_dir[1] * r * 0.45 * t
        ellipse_ss(draw, cx + ox, cy + oy, rr, fill=lerp(dark, light, t**1.3))


def stack(frames):
    w, h = frames[0].size
    out = Image.new("RGB", (w, h * len(frames)))
    for k, f in enumerate(frames):
        out.paste(f, (0, k * h))
    return out


# ---------------------------------------------------------------- the bare panel
# Drawn in 100 % coordinates through Scaled; text through text() and spaced_text().
def draw_screw(sd, cx, cy):
    sd.ellipse([cx - 4, cy - 4, cx + 4, cy + 4], fill=(20, 21, 23))
    sd.ellipse([cx - 3, cy - 3, cx + 3, cy + 3], fill=(120, 124, 130))
    sd.ellipse([cx - 2, cy - 3, cx + 2, cy + 1], fill=(156, 160, 166))
    sd.line([cx - 2, cy, cx + 2, cy], fill=(52, 54, 58))
    sd.line([cx, cy - 2, cx, cy + 2], fill=(52, 54, 58))


EARS = ((0, 29), (848, 874))


def brush(img, area, seed):
    """Horizontal brushed-metal grain: a brightness per row plus fine noise, same every run.
    Drawn at the density's own pixels, so the grain stays as fine as metal's."""
    rnd = random.Random(seed)
    x0, y0, x1, y1 = box(*area)
    px = img.load()
    for y in range(y0, y1 + 1):
        row = rnd.uniform(-2.2, 2.2)
        for x in range(x0, x1 + 1):
            n = row + rnd.uniform(-1.4, 1.4)
            r, g, b = px[x, y]
            px[x, y] = (int(r + n + 0.5), int(g + n + 0.5), int(b + n * 1.1 + 0.5))


def draw_ears(img, sd):
    for x0, x1 in EARS:
        sd.rectangle([x0, 0, x1, STRIP_TOP - 1], fill=(44, 47, 52))
    brush(img, (0, 0, WIDTH - 1, STRIP_TOP - 1), 27)
    for x0, x1 in EARS:
        edge = x1 if x0 == 0 else x0
        sd.line([edge, 0, edge, STRIP_TOP - 1], fill=PLATE_EDGE_DARK)
        sd.line([edge + (1 if x0 == 0 else -1), 0, edge + (1 if x0 == 0 else -1), STRIP_TOP - 1],
                fill=(58, 62, 68))
        cx = (x0 + x1) // 2
        for cy in (26, 127):
            # slotted rack hole with a screw in it
            sd.rounded_rectangle([cx - 6, cy - 5, cx + 6, cy + 5], 5, fill=(14, 15, 17))
            draw_screw(sd, cx, cy)


def draw_plate(sd, area):
    x0, y0, x1, y1 = area
    sd.rounded_rectangle([x0, y0, x1, y1], 4, fill=PLATE)
    # a bevel: light along the top and left, dark along the bottom and right
    sd.line([x0 + 3, y0, x1 - 3, y0], fill=PLATE_EDGE_LIGHT)
    sd.line([x0, y0 + 3, x0, y1 - 3], fill=PLATE_EDGE_LIGHT)
    if S == 1:
        sd.line([x0 + 3, y1, x1 - 3, y1], fill=PLATE_EDGE_DARK)
        sd.line([x1, y0 + 3, x1, y1 - 3], fill=PLATE_EDGE_DARK)
    else:
        # the plate's own last pixels, wherever its rounded size ends
        left, top, right, bottom = box(x0, y0, x1, y1)
        edge = L(1)
        sd.draw.rectangle([D(x0 + 3), bottom - edge + 1, D(x1 - 3 + 1) - 1, bottom],
                          fill=PLATE_EDGE_DARK)
        sd.draw.rectangle([right - edge + 1, D(y0 + 3), right, D(y1 - 3 + 1) - 1],
                          fill=PLATE_EDGE_DARK)


def draw_vertical_text(img, area, s, size, fill, bg):
    """Text reading from bottom to top, centred in area (inclusive bounds)."""
    x0, y0, x1, y1 = box(*area)
    w, h = x1 - x0 + 1, y1 - y0 + 1
    tmp = Image.new("RGB", (h, w), bg)
    d = ImageDraw.Draw(tmp)
    spaced_text(d, (h / 2, w / 2), s, size, fill, 1)
    img.paste(tmp.rotate(90, expand=True), (x0, y0))


def draw_knob_scale(draw, x, y, w, h, low, high, label):
    """The knob's name above it and its scale ends below, placed from its device rectangle."""
    cx = D(x) + L(w) / 2
    draw.text((cx, D(y) - P(5)), label, font=font(7), fill=LEGEND, anchor="mm")
    fs = font(6, bold=False)
    scale_y = D(y) + L(h) + P(3)
    draw.text((cx - P(12), scale_y), low, font=fs, fill=SCALE_TEXT, anchor="mm")
    draw.text((cx + P(12), scale_y), high, font=fs, fill=SCALE_TEXT, anchor="mm")


def draw_slide_legends(draw, x, y, w, labels, size=6, below_height=None):
    """Legends above a slide switch (or below it, given its height): the outer ones flush
    with its ends, so they never touch. Placed from the switch's device rectangle."""
    n = len(labels)
    left, right = D(x), D(x) + L(w)
    ly = P(y - 4) if below_height is None else D(y) + L(below_height) + P(4)
    for i, s in enumerate(labels):
        if i == 0:
            xy, anchor = (left - P(1), ly), "lm"
        elif i == n - 1:
            xy, anchor = (right + P(1), ly), "rm"
        else:
            xy, anchor = (left + (right - left) * (i + 0.5) / n, ly), "mm"
        draw.text(xy, s, font=font(size), fill=LEGEND, anchor=anchor)


def draw_meter_bezel(sd, x, y):
    """The recess around a meter, drawn out from the meter's device rectangle."""
    left, top = D(x), D(y)
    right, bottom = left + L(METER_W) - 1, top + L(METER_H) - 1
    one = L(1)
    sd.draw.rectangle([left - 2 * one, top - 2 * one, right + 2 * one, bottom + 2 * one],
                      fill=PLATE_EDGE_DARK)
    sd.draw.rectangle([left - one, top - one, right + one, bottom + one], fill=RECESS)
    fs = font(5, bold=False)
    for db, label in ((0, "0"), (-6, "6"), (-12, "12"), (-24, "24")):
        ty = top + L(round((-db / 24) * (METER_H - 3)) + 1)
        sd.draw.rectangle([right + 3 * one, ty, right + 5 * one - 1, ty + one - 1],
                          fill=SCALE_TEXT)
        sd.draw.text((right + 5 * one + P(1), ty + (one - 1) / 2), label, font=fs, fill=SCALE_TEXT,
                     anchor="lm")


def draw_drag_strip(img, area):
    x0, y0, x1, y1 = area
    sd = Scaled(ImageDraw.Draw(img))
    sd.rectangle([x0, y0, x1 - 1, y1 - 1], fill=PLATE_EDGE_DARK)
    sd.rectangle([x0 + 1, y0 + 1, x1 - 2, y1 - 2], fill=(30, 32, 35))
    # ribs of a jog strip, lit from above
    for y in range(y0 + 2, y1 - 2, 3):
        sd.line([x0 + 2, y, x1 - 3, y], fill=(86, 90, 97))
        sd.line([x0 + 2, y + 1, x1 - 3, y + 1], fill=(18, 19, 21))


def draw_delay_row(img, draw, sd, dy, name):
    draw_vertical_text(img, (34, 20 + dy, 40, 70 + dy), name, 6, LEGEND, PLATE)
    draw_meter_bezel(sd, METERS[0][0], METERS[0][1] + dy)
    # switch names above, positions below: above the right row's mode switch sits the link
    text(draw, (100.5, 20 + dy), "mode", 6)
    text(draw, (137, 20 + dy), "range", 6)
    draw_slide_legends(draw, 87, 25 + dy, 27, ["time", "note"], below_height=13)
    draw_slide_legends(draw, 122, 25 + dy, 30, ["0.1", "1", "5 s"], below_height=13)
    text(draw, (119, 73 + dy), "delay time", 6)
    text(draw, (270, 21 + dy), "invert", 6)
    text(draw, (252, 37 + dy), "fb", 6, fill=SCALE_TEXT)
    text(draw, (252, 64 + dy), "dly", 6, fill=SCALE_TEXT)


def draw_display_section(img, draw, sd):
    x0, y0, x1, y1 = DISPLAY_WINDOW_RECT
    spaced_text(draw, (P(329), P(19)), "TEMPO \u00b7 VALUE", 5, LEGEND, 1)
    sd.rectangle([x0 - 2, y0 - 2, x1 + 2, y1 + 2], fill=PLATE_EDGE_DARK)
    sd.rectangle([x0 - 1, y0 - 1, x1 + 1, y1 + 1], fill=(70, 74, 80))
    sd.rectangle([x0, y0, x1, y1], fill=DISPLAY_WINDOW)
    # logo
    lx0, ly0, lx1, ly1 = LOGO_RECT
    cx = (lx0 + lx1) / 2
    f = font(14, bold=True, condensed=False)
    name, number = "Tyx ", "27"
    x = round(P(cx) - (f.getlength(name) + f.getlength(number)) / 2)
    draw.text((x, P(ly0 + 9)), name, font=f, fill=(238, 238, 238), anchor="lm")
    draw.text((x + f.getlength(name), P(ly0 + 9)), number, font=f, fill=(255, 72, 44),
              anchor="lm")
    text(draw, (cx, ly0 + 20), "V A N T R E L", 6, fill=(176, 180, 186))


def draw_bare_panel():
    img = Image.new("RGB", (L(WIDTH), L(HEIGHT)), PANEL)
    draw = ImageDraw.Draw(img)
    sd = Scaled(draw)
    draw_ears(img, sd)
    for area in PLATES.values():
        draw_plate(sd, area)

    # top margin: product line
    spaced_text(draw, (P(36), P(7)), "STEREO DELAY", 6, (150, 156, 164), 2, anchor="l")
    spaced_text(draw, (P(794), P(7)), "MODEL TX-27", 6, (150, 156, 164), 2, anchor="m")

    # the two delay rows and the link between them
    d0 = PLATES["delay"]
    sd.line([d0[0] + 1, DELAY_DIVIDER_Y, 54, DELAY_DIVIDER_Y], fill=PLATE_EDGE_DARK)
    sd.line([93, DELAY_DIVIDER_Y, d0[2] - 1, DELAY_DIVIDER_Y], fill=PLATE_EDGE_DARK)
    sd.line([d0[0] + 1, DELAY_DIVIDER_Y + 1, 54, DELAY_DIVIDER_Y + 1], fill=PLATE_EDGE_LIGHT)
    sd.line([93, DELAY_DIVIDER_Y + 1, d0[2] - 1, DELAY_DIVIDER_Y + 1], fill=PLATE_EDGE_LIGHT)
    draw_delay_row(img, draw, sd, 0, "LEFT")
    draw_delay_row(img, draw, sd, DELAY_ROW_STEP, "RIGHT")
    text(draw, (60, 80), "link", 6)

    draw_display_section(img, draw, sd)

    # filter
    draw_slide_legends(draw, 397, 25, 31, ["in", "fb", "fx"])
    draw_slide_legends(draw, 397, 55, 31, ["LP", "BP", "HP"])
    # modulation
    text(draw, (310, 95), "lfo", 6)
    draw_slide_legends(draw, 321, 89, 22, ["Hz", "note"])
    text(draw, (332, 108), "rate", 6)
    # reverb
    draw_slide_legends(draw, 721, 89, 23, ["fx", "out"])
    text(draw, (732, 115), "spring  plate", 6)
    # main
    text(draw, (826, 38), "bypass", 6)

    for bid, x, y, label, low, high, _accent, _v in KNOBS:
        w, h = knob_size(bid)
        draw_knob_scale(draw, x, y, w, h, low, high, label)

    for area in DRAG_STRIPS:
        draw_drag_strip(img, area)

    draw_preset_strip(img, draw, sd)
    return img


def draw_lcd(sd, area):
    x0, y0, x1, y1 = area
    sd.rectangle([x0, y0, x1 - 1, y1 - 1], fill=LCD_FILL, outline=LCD_FRAME, width=1)


def draw_preset_strip(img, draw, sd):
    sd.rectangle([0, STRIP_TOP, WIDTH - 1, HEIGHT - 1], fill=STRIP)
    sd.line([0, STRIP_TOP, WIDTH - 1, STRIP_TOP], fill=(64, 68, 74))
    sd.line([0, STRIP_TOP + 1, WIDTH - 1, STRIP_TOP + 1], fill=(12, 12, 14))
    draw_lcd(sd, NAME_FIELD)
    mx0, my0, mx1, my1 = PRESET_MENU
    sd.rectangle([mx0, my0, mx1 - 1, my1 - 1], fill=(70, 74, 80), outline=LCD_FRAME, width=1)
    cx = (mx0 + mx1 - 1) / 2
    if S == 1:
        sd.polygon([(cx - 3, my0 + 4), (cx + 3, my0 + 4), (cx, my0 + 8)], fill=LEGEND)
    else:
        # the menu symbol centred in the button's device rectangle
        left, top, right, _bottom = box(mx0, my0, mx1 - 1, my1 - 1)
        c = (left + right + 1) / 2
        draw.polygon([(c - P(3.5), top + P(4)), (c + P(3.5), top + P(4)), (c, top + P(8.5))],
                     fill=LEGEND)
    draw_lcd(sd, CONTROLLER_DISPLAY)
    text(draw, (415, 163), "A", 7, fill=STRIP_TEXT)
    text(draw, (479, 163), "B", 7, fill=STRIP_TEXT)
    text(draw, (380, 163), "memo", 5, fill=STRIP_TEXT)
    text(draw, (685, 163), "cc", 6, fill=STRIP_TEXT)
    spaced_text(draw, (P(558), P(163)), "VANTREL", 6, (116, 120, 126), 3)


# ---------------------------------------------------------------- knobs
SKIRT_R, CAP_R = 12.8, 9.6


def soft_mask(size, cx, cy, r, blur, scale=1.0):
    """An L mask of a blurred disc at SS scale, its peak scaled to `scale`."""
    m = Image.new("L", size, 0)
    ellipse_ss(ImageDraw.Draw(m), cx, cy, r, fill=int(255 * scale))
    return m.filter(ImageFilter.GaussianBlur(blur * SS)) if blur else m


def conical_disc(draw, cx, cy, r, dark, light, slices=90, sharpness=1.6):
    """A disc shaded by angle, brightest toward the light at the upper left: turned metal."""
    box = [(cx - r) * SS, (cy - r) * SS, (cx + r) * SS - 1, (cy + r) * SS - 1]
    step = 360 / slices
    for i in range(slices):
        a0 = i * step
        mid = math.radians(a0 + step / 2)
        # PIL angles run clockwise from 3 o'clock; the light sits at 225 degrees
        facing = 0.5 + 0.5 * math.cos(mid - math.radians(225))
        draw.pieslice(box, a0, a0 + step + 0.6, fill=lerp(dark, light, facing**sharpness))


def knob_skirt(bg):
    """Static part under the turning grip: scale ticks, shadow and the skirt, at SS scale."""
    w, h = bg.size
    img = up(bg)
    d = ImageDraw.Draw(img)
    cx, cy = w / 2, h / 2
    # scale: 11 ticks over the sweep, ends longer
    for i in range(11):
        a = math.radians(-KNOB_SWEEP_DEG / 2 + KNOB_SWEEP_DEG * i / 10)
        r0 = P(14.6) if i in (0, 10) else P(15.3)
        r1 = P(17.6)
        sx, sy = math.sin(a), -math.cos(a)
        d.line([((cx + sx * r0) * SS, (cy + sy * r0) * SS),
                ((cx + sx * r1) * SS, (cy + sy * r1) * SS)], fill=TICK, width=round(P(1) * SS))
    # soft drop shadow to the lower right, light from the upper left
    shadow = soft_mask(img.size, cx + P(1.3), cy + P(1.9), P(SKIRT_R + 0.2), P(1.1), 0.7)
    img = Image.composite(Image.new("RGB", img.size, (6, 6, 7)), img, shadow)
    d = ImageDraw.Draw(img)
    ellipse_ss(d, cx, cy, P(SKIRT_R + 0.4), fill=(10, 10, 11))
    conical_disc(d, cx, cy, P(SKIRT_R), (22, 23, 26), (92, 96, 104))
    return img


def knob_cap(size):
    """Satin-black cap with a bright bevelled rim, as an RGB image and its mask."""
    w, h = size[0] / SS, size[1] / SS
    cx, cy = w / 2, h / 2
    cap = Image.new("RGB", size, (0, 0, 0))
    d = ImageDraw.Draw(cap)
    conical_disc(d, cx, cy, P(CAP_R + 0.7), (34, 35, 38), (214, 218, 224), sharpness=2.2)  # rim
    ellipse_ss(d, cx, cy, P(CAP_R - 0.3), fill=(14, 14, 16))
    conical_disc(d, cx, cy, P(CAP_R - 0.8), (30, 31, 34), (58, 60, 66))
    # a broad satin sheen on the upper left of the cap
    sheen = soft_mask(size, cx - P(2.6), cy - P(3.0), P(4.2), P(2.0), 0.16)
    cap = Image.composite(Image.new("RGB", size, (236, 238, 242)), cap, sheen)
    mask = Image.new("L", size, 0)
    ellipse_ss(ImageDraw.Draw(mask), cx, cy, P(CAP_R + 0.7), fill=255)
    return cap, mask


def knob_frame(skirt, cap, cap_mask, accent, value):
    img = skirt.copy()
    d = ImageDraw.Draw(img)
    w, h = img.width / SS, img.height / SS
    cx, cy = w / 2, h / 2
    a = math.radians(-KNOB_SWEEP_DEG / 2 + KNOB_SWEEP_DEG * value)
    sx, sy = math.sin(a), -math.cos(a)
    # knurled grip on the skirt turns with the knob: lit ridges between dark grooves
    ridges = 18
    for i in range(ridges):
        b = a + (i + 0.5) * 2 * math.pi / ridges
        bx, by = math.sin(b), -math.cos(b)
        light = 0.5 + 0.5 * (-(bx * 0.6) - (by * 0.8))  # facing the light: brighter
        groove = lerp((8, 8, 9), (40, 42, 46), light * 0.5)
        d.line([((cx + bx * P(CAP_R + 0.9)) * SS, (cy + by * P(CAP_R + 0.9)) * SS),
                ((cx + bx * P(SKIRT_R - 0.3)) * SS, (cy + by * P(SKIRT_R - 0.3)) * SS)],
               fill=groove, width=int(SS * P(0.9)))
    img.paste(cap, (0, 0), cap_mask)
    d = ImageDraw.Draw(img)
    # pointer: a white line from the insert to the rim, with a dark edge for contrast
    p0, p1 = P(2.8), P(CAP_R + 0.3)
    nx, ny = -sy, sx

    def quad(r0, r1, half0, half1):
        return [((cx + sx * r0 + nx * half0) * SS, (cy + sy * r0 + ny * half0) * SS),
                ((cx + sx * r1 + nx * half1) * SS, (cy + sy * r1 + ny * half1) * SS),
                ((cx + sx * r1 - nx * half1) * SS, (cy + sy * r1 - ny * half1) * SS),
                ((cx + sx * r0 - nx * half0) * SS, (cy + sy * r0 - ny * half0) * SS)]

    d.polygon(quad(p0, p1, P(1.05), P(0.95)), fill=(6, 6, 7))
    d.polygon(quad(p0 + P(0.3), p1 - P(0.2), P(0.6), P(0.55)), fill=(246, 246, 242))
    # coloured insert marks the section
    ellipse_ss(d, cx, cy, P(2.6), fill=lerp(accent, (0, 0, 0), 0.45))
    ellipse_ss(d, cx - P(0.3), cy - P(0.3), P(2.0), fill=accent)
    ellipse_ss(d, cx - P(0.8), cy - P(0.8), P(0.7), fill=lerp(accent, (255, 255, 255), 0.6))
    return down(img)


def make_knob(bg, accent):
    skirt = knob_skirt(bg)
    cap, cap_mask = knob_cap(skirt.size)
    return [knob_frame(skirt, cap, cap_mask, accent, k / (KNOB_FRAMES - 1))
            for k in range(KNOB_FRAMES)]


# ---------------------------------------------------------------- buttons and switches
def round_button(bg, on):
    w, h = bg.size
    img = up(bg)
    d = ImageDraw.Draw(img)
    cx, cy = w / 2, h / 2
    ellipse_ss(d, cx + P(0.6), cy + P(0.9), P(8.6), fill=lerp(PLATE, (0, 0, 0), 0.5))
    ellipse_ss(d, cx, cy, P(8.2), fill=(14, 15, 16))
    # bezel ring, lit from the upper left
    shaded_disc(d, cx, cy, P(7.6), (60, 63, 68), (150, 154, 160), steps=10)
    if on:
        ellipse_ss(d, cx, cy, P(5.8), fill=(120, 50, 10))
        shaded_disc(d, cx, cy, P(5.4), (230, 110, 20), (255, 226, 150), steps=14,
                    light_dir=(0, 0))
    else:
        ellipse_ss(d, cx, cy, P(5.8), fill=(22, 22, 24))
        shaded_disc(d, cx, cy, P(5.4), (46, 40, 36), (92, 82, 74), steps=12)
    return down(img)


def bypass_button(bg, on):
    w, h = bg.size
    img = up(bg)
    d = ImageDraw.Draw(img)
    s = SS
    one = P(1)
    d.rounded_rectangle([one * s, one * s, (w - one) * s, (h - one) * s], P(3) * s,
                        fill=(10, 10, 11))
    top = (88, 92, 98) if not on else (72, 76, 82)
    d.rounded_rectangle([P(2) * s, P(2) * s, (w - P(2)) * s, (h - P(2)) * s], P(2) * s, fill=top)
    inset = P(1) if on else 0
    d.rounded_rectangle([(P(3) + inset) * s, (P(3) + inset) * s, (w - P(3)) * s, (h - P(3)) * s],
                        P(2) * s, fill=(58, 61, 66) if not on else (48, 50, 54))
    # LED window in the button
    led = (255, 40, 24) if on else (70, 22, 20)
    cx, cy = w / 2 + inset * 0.5, h / 2 + inset * 0.5
    ellipse_ss(d, cx, cy, P(3.4), fill=(20, 8, 8))
    ellipse_ss(d, cx, cy, P(2.6), fill=led)
    if on:
        ellipse_ss(d, cx - P(0.7), cy - P(0.7), P(1.0), fill=(255, 200, 180))
    return down(img)


def slide_switch(bg, positions, pos):
    w, h = bg.size
    img = up(bg)
    d = ImageDraw.Draw(img)
    s = SS
    one = int(P(1))  # hairlines stay one pixel until there is room for two
    # recessed slot
    d.rounded_rectangle([one * s, L(2) * s, (w - one) * s, (h - L(2)) * s], L(2) * s,
                        fill=(70, 74, 80))
    d.rounded_rectangle([one * s, L(2) * s, (w - one) * s - 2 * one, (h - L(2)) * s - 2 * one],
                        L(2) * s, fill=(8, 8, 9))
    slot_w = w - L(4)
    thumb_w = max(L(7), round(slot_w / positions) + one)
    travel = slot_w - thumb_w
    tx = L(2) + (travel * pos / (positions - 1) if positions > 1 else 0)
    if S != 1:
        tx = round(tx)  # the thumb on whole device pixels, as at 100 %
    ty0 = 3 if S == 1 else math.floor(P(3))
    ty1 = h - ty0
    d.rectangle([tx * s, ty0 * s, (tx + thumb_w) * s, ty1 * s], fill=(30, 31, 34))
    d.rectangle([tx * s, ty0 * s, (tx + thumb_w) * s - one * s, ty1 * s - one * s],
                fill=(196, 200, 206))
    d.rectangle([tx * s + one * s, ty0 * s + one * s, (tx + thumb_w) * s - one * s,
                 ty1 * s - one * s], fill=(150, 154, 160))
    # grip ribs across the thumb
    for i in range(one, thumb_w - one, 2 * one):
        x = (tx + i + 0.5 * one) * s
        d.line([x, (ty0 + P(1.5)) * s, x, (ty1 - P(1.5)) * s], fill=(96, 100, 106),
               width=one * s)
    return down(img)


# A 5-pixel-high face for the backlit section keys, which are only 6 to 8 pixels wide.
PIXEL_GLYPHS = {
    "A": [".#.", "#.#", "###", "#.#", "#.#"],
    "B": ["##.", "#.#", "##.", "#.#", "##."],
    "C": [".##", "#..", "#..", "#..", ".##"],
    "D": ["##.", "#.#", "#.#", "#.#", "##."],
    "E": ["###", "#..", "##.", "#..", "###"],
    "F": ["###", "#..", "##.", "#..", "#.."],
    "I": ["#", "#", "#", "#", "#"],
    "K": ["#.#", "#.#", "##.", "#.#", "#.#"],
    "L": ["#..", "#..", "#..", "#..", "###"],
    "M": ["#...#", "##.##", "#.#.#", "#...#", "#...#"],
    "N": ["#..#", "##.#", "#.##", "#..#", "#..#"],
    "O": [".#.", "#.#", "#.#", "#.#", ".#."],
    "R": ["##.", "#.#", "##.", "#.#", "#.#"],
    "T": ["###", ".#.", ".#.", ".#.", ".#."],
    "V": ["#.#", "#.#", "#.#", "#.#", ".#."],
}


PIXEL_GLYPH_ROWS = 5


def pixel_text_width(s):
    return sum(len(PIXEL_GLYPHS[c][0]) for c in s) + len(s) - 1


def draw_pixel_text(img, x, y, s, fill):
    px = img.load()
    for c in s:
        rows = PIXEL_GLYPHS[c]
        for j, row in enumerate(rows):
            for i, bit in enumerate(row):
                if bit == "#":
                    px[x + i, y + j] = fill
        x += len(rows[0]) + 1


def section_name(bg, name, lit):
    """A backlit key with the section's name reading upwards; lit when the section is on."""
    w, h = bg.size
    img = bg.copy()
    d = ImageDraw.Draw(img)
    one = L(1)
    d.rectangle([0, 0, w - 1, h - 1], fill=(10, 10, 11))
    if lit:
        # warm glow, brightest along the middle of the key
        inner = w - 2 * one
        for i in range(inner):
            t = 1 - abs((i + 0.5) - inner / 2) / (inner / 2)
            d.line([one + i, one, one + i, h - 1 - one], fill=lerp((70, 30, 6), (150, 70, 14), t))
        ink = (255, 224, 150)
    else:
        d.rectangle([one, one, w - 1 - one, h - 1 - one], fill=(30, 31, 34))
        if S == 1:
            d.line([1, 1, w - 2, 1], fill=(46, 48, 52))
        else:
            d.rectangle([one, one, w - 1 - one, 2 * one - 1], fill=(46, 48, 52))
        ink = (132, 136, 142)
    tmp = img.rotate(-90, expand=True)  # h x w, text runs left to right
    if S == 1:
        length = pixel_text_width(name)
        draw_pixel_text(tmp, (h - length + 1) // 2, (w - 5 + 1) // 2, name, ink)
    else:
        # larger keys have room for real letters of the same height: DejaVu at the size
        # whose capitals are the pixel face's five rows scaled
        f = section_name_font()
        ImageDraw.Draw(tmp).text((h / 2, w / 2), name, font=f, fill=ink, anchor="mm")
    return tmp.rotate(90, expand=True)


def section_name_font():
    """The largest face whose capitals are at most the scaled pixel face's height and whose
    longest name fits every key, so all keys of a density share one size."""
    cap_limit = L(PIXEL_GLYPH_ROWS)
    size = L(8)
    while size > 1:
        f = ImageFont.truetype(os.path.join(FONT_DIR, "DejaVuSansCondensed-Bold.ttf"), size)
        cap = -f.getbbox("E", anchor="ls")[1]
        fits = all(f.getlength(name) <= L(fh) - 2 * L(1)
                   for _b, _x, _y, _w, fh, name in SECTION_NAMES)
        if cap <= cap_limit and fits:
            return f
        size -= 1
    raise SystemExit("no face fits the section keys")


# ---------------------------------------------------------------- display
SEGMENTS = {
    "0": "abcdef", "1": "bc", "2": "abged", "3": "abgcd", "4": "fgbc", "5": "afgcd",
    "6": "afgedc", "7": "abc", "8": "abcdefg", "9": "abcdfg", "-": "g", "+": "gp", " ": "",
}


def segment_polys(w, h):
    """Slanted seven-segment outlines in a w x h cell (float pixels)."""
    slant = 0.14
    t = P(1.8)  # stroke
    left, right = P(2.6), w - P(2.2)
    top, bottom, mid = P(1.2), h - P(1.2), h / 2
    inset = P(0.9)

    def pt(x, y):
        return (x + slant * (mid - y), y)

    def hseg(y):
        x0, x1 = left + inset, right - inset
        return [pt(x0, y), pt(x0 + t / 2, y - t / 2), pt(x1 - t / 2, y - t / 2), pt(x1, y),
                pt(x1 - t / 2, y + t / 2), pt(x0 + t / 2, y + t / 2)]

    def vseg(x, y0, y1):
        y0, y1 = y0 + inset, y1 - inset
        return [pt(x, y0), pt(x + t / 2, y0 + t / 2), pt(x + t / 2, y1 - t / 2), pt(x, y1),
                pt(x - t / 2, y1 - t / 2), pt(x - t / 2, y0 + t / 2)]

    cxm = (left + right) / 2
    return {
        "a": hseg(top + t / 2), "g": hseg(mid), "d": hseg(bottom - t / 2),
        "f": vseg(left + t / 2, top, mid), "b": vseg(right - t / 2, top, mid),
        "e": vseg(left + t / 2, mid, bottom), "c": vseg(right - t / 2, mid, bottom),
        "p": vseg(cxm, mid - P(4.2), mid + P(4.2)),
    }


def digit_frame(bg, ch):
    w, h = bg.size
    img = up(bg)
    d = ImageDraw.Draw(img)
    polys = segment_polys(w, h)
    lit = set(SEGMENTS[ch])
    glow = Image.new("L", img.size, 0)
    gd = ImageDraw.Draw(glow)
    for name, poly in polys.items():
        if name == "p" and "p" not in lit:
            continue
        pts = [(x * SS, y * SS) for x, y in poly]
        d.polygon(pts, fill=SEGMENT_ON if name in lit else SEGMENT_OFF)
        if name in lit:
            gd.polygon(pts, fill=255)
    # lit segments bleed a little light into the window around them
    halo = glow.filter(ImageFilter.GaussianBlur(SS * P(0.9))).point(lambda v: v * 0.45)
    img = Image.composite(Image.new("RGB", img.size, SEGMENT_ON), img,
                          ImageChops.subtract(halo, glow))
    return down(img)


def dots_frame(bg, dots, lit, size):
    """Decimal point or colon: round dots at the given centres of a 100 % cell of that size,
    kept in the same place of the cell at every density."""
    img = up(bg)
    d = ImageDraw.Draw(img)
    w, h = bg.size
    for cx, cy in dots:
        if S != 1:
            cx, cy = cx * w / size[0], cy * h / size[1]
        ellipse_ss(d, cx, cy, P(1.05), fill=SEGMENT_ON if lit else SEGMENT_OFF)
    return down(img)


# ---------------------------------------------------------------- meter, waves, step buttons
def meter_frame(bg, k):
    img = bg.copy()
    d = ImageDraw.Draw(img)
    w, h = bg.size
    one = L(1)
    d.rectangle([0, 0, w - 1, h - 1], fill=RECESS)
    level = k * METER_LEDS / (METER_FRAMES - 1)
    led_h = h / METER_LEDS
    for i in range(METER_LEDS):  # i = 0 at the bottom
        if i >= METER_LEDS - 2:
            on = (255, 48, 32)
        elif i >= METER_LEDS - 5:
            on = (255, 210, 40)
        else:
            on = (60, 230, 70)
        off = lerp(on, RECESS, 0.82)
        t = max(0.0, min(1.0, level - i))
        c = lerp(off, on, t)
        y1 = h - round(i * led_h) - 1
        y0 = h - round((i + 1) * led_h) + one
        d.rectangle([one, y0, w - 1 - one, y1], fill=c)
    return img


WAVES = ["sine", "square", "triangle", "saw", "random"]
WAVE_SYMBOL_W, WAVE_SYMBOL_H = 11, 7
RANDOM_STEPS = [3, 0, 5, 2, 6, 1]


def wave_level(kind, x):
    """Row (0 = top) of the symbol at column x, over one period of WAVE_SYMBOL_W columns."""
    top = WAVE_SYMBOL_H - 1
    u = x / (WAVE_SYMBOL_W - 1)
    if kind == "sine":
        v = math.sin(2 * math.pi * u)
    elif kind == "square":
        v = 1 if x < WAVE_SYMBOL_W // 2 else -1
    elif kind == "triangle":  # one peak, so it never reads as the sine
        v = 1 - 2 * abs(2 * u - 1)
    elif kind == "saw":  # two rising ramps
        half = (WAVE_SYMBOL_W + 1) // 2
        v = -1 + 2 * (x % half) / (half - 1)
    else:
        return RANDOM_STEPS[min(x * len(RANDOM_STEPS) // WAVE_SYMBOL_W, len(RANDOM_STEPS) - 1)]
    return int(round(top / 2 - v * top / 2))


def draw_wave_symbol(img, x0, y0, kind, colour):
    px = img.load()
    prev = None
    for x in range(WAVE_SYMBOL_W):
        y = wave_level(kind, x)
        lo, hi = (y, y) if prev is None else (min(y, prev), max(y, prev))
        # join to the previous column with a vertical run, as an oscilloscope trace does
        if prev is not None and abs(y - prev) > 1:
            for yy in range(lo + 1, hi):
                px[x0 + x, y0 + yy] = colour
        px[x0 + x, y0 + y] = colour
        prev = y


def wave_value(kind, u):
    """The symbol's height (-1 to 1) at u (0 to 1) across one period, for larger densities."""
    if kind == "sine":
        return math.sin(2 * math.pi * u)
    if kind == "square":
        return 1 if u < 0.5 else -1
    if kind == "triangle":
        return 1 - 2 * abs(2 * u - 1)
    if kind == "saw":
        return -1 + 2 * ((2 * u) % 1)
    step = RANDOM_STEPS[min(int(u * len(RANDOM_STEPS)), len(RANDOM_STEPS) - 1)]
    return 1 - 2 * step / (WAVE_SYMBOL_H - 1)


def wave_trace(kind, left, top, width, height, samples=64):
    """The symbol as a polyline through its pixel centres' span: steps as vertical jumps."""
    points = []
    prev = None
    for i in range(samples + 1):
        u = min(i / samples, 1 - 1e-9)
        v = wave_value(kind, u)
        x = left + u * width
        y = top + (1 - v) / 2 * height
        if prev is not None and abs(v - prev) > 0.5 and kind in ("square", "saw", "random"):
            points.append((x, points[-1][1]))
        points.append((x, y))
        prev = v
    return points


def wave_frame(bg, selected):
    w, h = bg.size
    img = up(bg)
    d = ImageDraw.Draw(img)
    s = SS
    cell = h / len(WAVES)
    boxes = []
    for i in range(len(WAVES)):
        y0 = round(i * cell)
        y1 = round((i + 1) * cell) - 1
        boxes.append((y0, y1))
        lit = i == selected
        d.rounded_rectangle([0, (y0 + P(0.5)) * s, w * s - 1, (y1 + P(0.5)) * s], P(2) * s,
                            fill=(10, 10, 11))
        d.rounded_rectangle([P(1) * s, (y0 + P(1.5)) * s, (w - P(1)) * s - 1, (y1 - P(0.5)) * s],
                            P(1.5) * s, fill=(24, 52, 84) if lit else (30, 31, 34))
    if S != 1:
        # the traces drawn as lines of the scaled width, not as enlarged pixels
        for i, kind in enumerate(WAVES):
            y0, y1 = boxes[i]
            colour = (170, 225, 255) if i == selected else (112, 116, 122)
            left = P((WAVE_W - WAVE_SYMBOL_W) // 2 + 1 + 0.5)
            top = (y0 + y1 + 1) / 2 - P(WAVE_SYMBOL_H - 1) / 2 + P(0.5)
            trace = wave_trace(kind, left, top, P(WAVE_SYMBOL_W - 1), P(WAVE_SYMBOL_H - 1))
            d.line([(x * s, y * s) for x, y in trace], fill=colour, width=round(P(1) * s),
                   joint="curve")
        return down(img)
    img = down(img)
    for i, kind in enumerate(WAVES):
        y0, y1 = boxes[i]
        lit = i == selected
        colour = (170, 225, 255) if lit else (112, 116, 122)
        sy = y0 + (y1 - y0 + 1 - WAVE_SYMBOL_H) // 2 + 1
        draw_wave_symbol(img, (WAVE_W - WAVE_SYMBOL_W) // 2 + 1, sy, kind, colour)
    return img


def step_button(bg, direction, pressed):
    w, h = bg.size
    img = up(bg)
    d = ImageDraw.Draw(img)
    s = SS
    off = P(1) if pressed else 0

    def inset(a, b, c, e, r, fill):
        d.rounded_rectangle([P(a) * s, P(b) * s, (w - P(c)) * s, (h - P(e)) * s], P(r) * s,
                            fill=fill)

    inset(1, 1, 1, 1, 3, (8, 8, 9))
    if not pressed:
        inset(1.6, 1.6, 1.6, 1.6, 2.6, (128, 132, 138))
        inset(2.4, 2.4, 1.6, 1.6, 2.4, (34, 35, 38))
        inset(2.4, 2.4, 2.4, 2.4, 2.2, (78, 82, 88))
    else:
        inset(1.6, 1.6, 1.6, 1.6, 2.6, (40, 42, 45))
        inset(2.6, 2.6, 1.8, 1.8, 2.2, (62, 65, 70))
    cx, cy = w / 2 + off * 0.5, h / 2 + off * 0.5
    r = P(3.2)
    if direction < 0:
        tri = [(cx - r, cy), (cx + r * 0.7, cy - r), (cx + r * 0.7, cy + r)]
    else:
        tri = [(cx + r, cy), (cx - r * 0.7, cy - r), (cx - r * 0.7, cy + r)]
    d.polygon([(x * s, y * s) for x, y in tri], fill=(230, 232, 234) if not pressed else AMBER)
    return down(img)


# ---------------------------------------------------------------- preset strip bitmaps
def arrow_button(bg, save, state):
    """state 0 normal, 1 mouse over, 2 pressed. Save: arrow down into a tray; load: up."""
    w, h = bg.size
    img = up(bg)
    d = ImageDraw.Draw(img)
    s = SS
    colour = [(150, 154, 160), (230, 232, 236), AMBER][state]
    face = [(44, 46, 50), (56, 59, 64), (34, 35, 38)][state]
    d.rounded_rectangle([P(1) * s, P(1) * s, (w - P(1)) * s, (h - P(1)) * s], P(2) * s,
                        fill=(10, 10, 11))
    d.rounded_rectangle([P(1.8) * s, P(1.8) * s, (w - P(1.8)) * s, (h - P(1.8)) * s],
                        P(1.6) * s, fill=face)
    cx = w / 2
    # tray
    d.line([(P(4.5) * s, P(9.5) * s), (P(4.5) * s, P(11.8) * s), ((w - P(4.5)) * s, P(11.8) * s),
            ((w - P(4.5)) * s, P(9.5) * s)], fill=colour, width=int(P(1.2) * s))
    if save:
        tip, tail = P(9.6), P(3.0)
    else:
        tip, tail = P(3.0), P(9.6)
    d.line([(cx * s, tail * s), (cx * s, tip * s)], fill=colour, width=int(P(1.4) * s))
    dirn = 1 if tip > tail else -1
    barb = P(2.8)
    d.polygon([((cx - barb) * s, (tip - dirn * barb) * s),
               ((cx + barb) * s, (tip - dirn * barb) * s),
               (cx * s, (tip + dirn * P(0.6)) * s)], fill=colour)
    return down(img)


def label_button(bg, label, state):
    w, h = bg.size
    img = bg.copy()
    d = ImageDraw.Draw(img)
    one = L(1)
    face = [(40, 42, 46), (58, 61, 66), (96, 62, 20)][state]
    colour = [(190, 194, 200), (250, 250, 250), (255, 214, 140)][state]
    d.rounded_rectangle([0, 0, w - 1, h - 1], L(2), fill=(10, 10, 11))
    d.rounded_rectangle([one, one, w - 1 - one, h - 1 - one], L(2), fill=face)
    spaced_text(d, (w / 2, h / 2), label, 6, colour, 1, condensed=True)
    return img


def rocker(bg, state):
    """0 normal, 1 over left, 2 over right, 3 pressed left, 4 pressed right."""
    w, h = bg.size
    img = up(bg)
    d = ImageDraw.Draw(img)
    s = SS
    d.rounded_rectangle([0, 0, w * s - 1, h * s - 1], P(3) * s, fill=(10, 10, 11))
    half = w / 2
    for side in (-1, 1):
        x0 = P(1) if side < 0 else half + P(0.5)
        x1 = half - P(0.5) if side < 0 else w - P(1)
        hover = state == (1 if side < 0 else 2)
        pressed = state == (3 if side < 0 else 4)
        face = (34, 35, 38) if pressed else ((64, 67, 72) if hover else (48, 50, 54))
        d.rounded_rectangle([x0 * s, P(1) * s, x1 * s, (h - P(1)) * s], P(2) * s, fill=face)
        colour = AMBER if pressed else ((244, 244, 244) if hover else (160, 164, 170))
        cx, cy = (x0 + x1) / 2, h / 2 + (P(0.5) if pressed else 0)
        r = P(3.0)
        tri = ([(cx - r, cy), (cx + r * 0.8, cy - r), (cx + r * 0.8, cy + r)] if side < 0 else
               [(cx + r, cy), (cx - r * 0.8, cy - r), (cx - r * 0.8, cy + r)])
        d.polygon([(x * s, y * s) for x, y in tri], fill=colour)
    return down(img)


def learn_button(bg, label, state):
    """0 off, 1 mouse over, 2 on."""
    w, h = bg.size
    img = up(bg)
    d = ImageDraw.Draw(img)
    s = SS
    face = [(44, 46, 50), (60, 63, 68), (44, 46, 50)][state]
    d.rounded_rectangle([0, 0, w * s - 1, h * s - 1], P(3) * s, fill=(10, 10, 11))
    d.rounded_rectangle([P(1) * s, P(1) * s, (w - P(1)) * s, (h - P(1)) * s], P(2) * s, fill=face)
    led = [(70, 22, 20), (110, 34, 28), LED_RED][state]
    ellipse_ss(d, w / 2, P(4.0), P(1.7), fill=led)
    img = down(img)
    d = ImageDraw.Draw(img)
    colour = [(180, 184, 190), (250, 250, 250), (255, 120, 100)][state]
    d.text((w / 2, P(11)), label, font=font(6), fill=colour, anchor="mm")
    return img


# ---------------------------------------------------------------- rear view (129)
def draw_jack(d, cx, cy, label):
    """A panel-mount jack socket: hex nut, threaded collar, dark hole."""
    nut = [(cx + 12 * math.cos(math.radians(30 + 60 * i)),
            cy + 12 * math.sin(math.radians(30 + 60 * i))) for i in range(6)]
    d.polygon(nut, fill=(120, 124, 130), outline=(40, 42, 46))
    d.ellipse([cx - 9, cy - 9, cx + 9, cy + 9], fill=(170, 174, 180), outline=(80, 84, 90))
    d.ellipse([cx - 7, cy - 8, cx + 6, cy + 5], fill=(214, 218, 222))
    d.ellipse([cx - 6, cy - 6, cx + 6, cy + 6], fill=(96, 100, 106))
    d.ellipse([cx - 4, cy - 4, cx + 4, cy + 4], fill=(6, 6, 7))
    d.text((cx, cy + 20), label, font=font(8), fill=(220, 222, 224), anchor="mm")


VERSION_TEXT_AT = (740, 70)  # the program writes the version here, in white


def draw_iec_socket(d, x, y):
    """Mains inlet: a keyed socket with three pins."""
    d.rounded_rectangle([x, y, x + 46, y + 52], 4, fill=(16, 16, 18), outline=(84, 88, 94))
    for sx, sy in ((x + 6, y + 6), (x + 40, y + 46)):
        d.ellipse([sx - 2, sy - 2, sx + 2, sy + 2], fill=(120, 124, 130))
    d.polygon([(x + 9, y + 13), (x + 37, y + 13), (x + 37, y + 33), (x + 31, y + 40),
               (x + 15, y + 40), (x + 9, y + 33)], fill=(6, 6, 7), outline=(50, 52, 56))
    for px in (x + 15, x + 23, x + 31):
        py = y + 21 if px != x + 23 else y + 28
        d.rectangle([px - 1, py, px + 1, py + 7], fill=(150, 154, 160))


def draw_rear():
    img = Image.new("RGB", (L(WIDTH), L(HEIGHT)), (26, 27, 30))
    d = Scaled(ImageDraw.Draw(img))
    # chassis seen from behind, with the backs of the rack ears
    for x0, x1 in ((0, 29), (846, 874)):
        d.rectangle([x0, 0, x1, 152], fill=(36, 38, 42))
        cx = (x0 + x1) // 2
        for cy in (26, 127):
            d.rounded_rectangle([cx - 6, cy - 5, cx + 6, cy + 5], 5, fill=(12, 13, 14))
    d.rectangle([30, 4, 845, 150], fill=(40, 43, 47), outline=(16, 17, 19))
    d.line([31, 5, 844, 5], fill=(70, 74, 80))
    d.line([31, 149, 844, 149], fill=(24, 25, 28))
    for cx in (40, 835):
        for cy in (14, 140):
            draw_screw(d, cx, cy)
    # feet under the chassis
    for fx in (70, 805):
        d.rounded_rectangle([fx - 18, 151, fx + 18, 160], 3, fill=(14, 14, 15))

    # power
    draw_iec_socket(d, 54, 36)
    d.text((77, 98), "MAINS", font=font(7), fill=(214, 216, 218), anchor="mm")
    d.text((77, 108), "100-240 V~", font=font(6, bold=False), fill=(170, 174, 180), anchor="mm")
    d.text((77, 117), "50/60 Hz  12 W", font=font(6, bold=False), fill=(170, 174, 180),
           anchor="mm")
    d.ellipse([112, 70, 128, 86], fill=(18, 18, 20), outline=(90, 94, 100))
    d.rectangle([117, 74, 123, 82], fill=(70, 74, 80))
    d.text((120, 98), "FUSE", font=font(7), fill=(214, 216, 218), anchor="mm")
    d.text((120, 108), "T 500 mA", font=font(6, bold=False), fill=(170, 174, 180), anchor="mm")
    d.rounded_rectangle([144, 44, 168, 92], 3, fill=(8, 8, 9))
    d.rectangle([147, 47, 165, 69], fill=(120, 36, 30))
    d.line([147, 47, 165, 47], fill=(170, 70, 60))
    d.rectangle([147, 69, 165, 89], fill=(56, 18, 16))
    d.text((156, 58), "I", font=font(9), fill=(246, 236, 236), anchor="mm")
    d.text((156, 80), "O", font=font(8), fill=(190, 170, 170), anchor="mm")
    d.text((156, 103), "POWER", font=font(7), fill=(214, 216, 218), anchor="mm")

    # name plate
    d.rounded_rectangle([196, 28, 424, 122], 4, fill=(184, 188, 192), outline=(96, 100, 106))
    d.rounded_rectangle([200, 32, 420, 118], 3, outline=(140, 144, 150))
    for sx, sy in ((206, 38), (414, 38), (206, 112), (414, 112)):
        d.ellipse([sx - 2, sy - 2, sx + 2, sy + 2], fill=(116, 120, 126))
    spaced_text(d.draw, (P(310), P(47)), "VANTREL", 11, (30, 32, 36), 3)
    d.line([236, 57, 384, 57], fill=(120, 124, 130))
    d.text((310, 68), "Tyx 27  Stereo Delay", font=font(10, condensed=False),
           fill=(30, 32, 36), anchor="mm")
    d.text((310, 84), "Model TX-27    Serial No. 0271-0416", font=font(7, bold=False),
           fill=(50, 52, 56), anchor="mm")
    d.text((310, 95), "Designed and assembled by Vantrel", font=font(7, bold=False),
           fill=(50, 52, 56), anchor="mm")
    d.text((310, 107), "No user-serviceable parts inside.", font=font(6, bold=False),
           fill=(76, 78, 82), anchor="mm")

    # ventilation above the audio connections
    for i in range(30):
        x = 452 + i * 8
        d.rounded_rectangle([x, 16, x + 3, 46], 1, fill=(12, 12, 13))

    # audio connections
    for x0, title, jacks in ((448, "INPUT", ("L / MONO", "R")), (580, "OUTPUT", ("L", "R"))):
        d.rounded_rectangle([x0, 60, x0 + 120, 134], 4, outline=(104, 108, 114))
        d.rectangle([x0 + 38, 56, x0 + 82, 64], fill=(40, 43, 47))
        d.text((x0 + 60, 60), title, font=font(8), fill=(224, 226, 228), anchor="mm")
        draw_jack(d, x0 + 32, 88, jacks[0])
        draw_jack(d, x0 + 88, 88, jacks[1])
    d.text((574, 142), "unbalanced  \u00bc\" jacks  +4 dBu max.", font=font(6, bold=False),
           fill=(150, 154, 160), anchor="mm")

    # the spot where the version is printed: plain and dark, with a caption above
    vx, vy = VERSION_TEXT_AT
    d.text((vx, vy - 8), "FIRMWARE", font=font(6), fill=(150, 154, 160), anchor="lm")
    d.line([vx, vy - 3, vx + 60, vy - 3], fill=(70, 74, 80))
    # ground post
    draw_screw(d, 772, 118)
    d.text((772, 131), "GND", font=font(6), fill=(170, 174, 180), anchor="mm")
    return img


# ---------------------------------------------------------------- BMP writer
def _bmp_bytes(width, height, bits, palette, rows):
    """rows: top-down list of row byte strings already packed for the bit depth."""
    stride = (len(rows[0]) + 3) & ~3
    pixel_bytes = b"".join(r.ljust(stride, b"\0") for r in reversed(rows))
    palette_bytes = b"".join(bytes((b, g, r, 0)) for r, g, b in palette)
    offset = 14 + 40 + len(palette_bytes)
    size = offset + len(pixel_bytes)
    header = b"BM" + struct.pack("<IHHI", size, 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0, len(pixel_bytes), 2835,
                       2835, len(palette), 0)
    return header + info + palette_bytes + pixel_bytes


def bmp_24(img):
    img = img.convert("RGB")
    w, h = img.size
    px = img.load()
    rows = []
    for y in range(h):
        row = bytearray()
        for x in range(w):
            r, g, b = px[x, y]
            row += bytes((b, g, r))
        rows.append(bytes(row))
    return _bmp_bytes(w, h, 24, [], rows)


def small_palette(img, colours):
    """The most frequent colours, exact, and every pixel as the index of its nearest one.
    Keeps the panel colour around a tiny control exactly that of the 24-bit panel."""
    counts = {}
    for c in img.getdata():
        counts[c] = counts.get(c, 0) + 1
    palette = sorted(counts, key=lambda c: (-counts[c], c))[:colours]

    def nearest(c):
        return min(range(len(palette)),
                   key=lambda i: sum((a - b) ** 2 for a, b in zip(c, palette[i])))

    index = {c: nearest(c) for c in counts}
    q = Image.new("P", img.size)
    q.putdata([index[c] for c in img.getdata()])
    return q, palette + [(0, 0, 0)] * (colours - len(palette))


def bmp_indexed(img, bits):
    colours = 1 << bits
    img = img.convert("RGB")
    if bits <= 4:
        q, palette = small_palette(img, colours)
    else:
        q = img.quantize(colors=colours, method=Image.Quantize.MEDIANCUT, dither=0)
        pal = q.getpalette()[: 3 * colours]
        pal += [0] * (3 * colours - len(pal))
        palette = [tuple(pal[i:i + 3]) for i in range(0, 3 * colours, 3)]
    w, h = q.size
    px = q.load()
    rows = []
    for y in range(h):
        idx = [px[x, y] for x in range(w)]
        if bits == 8:
            rows.append(bytes(idx))
        else:
            if len(idx) % 2:
                idx.append(0)
            rows.append(bytes((idx[i] << 4) | idx[i + 1] for i in range(0, len(idx), 2)))
    return _bmp_bytes(w, h, bits, palette, rows)


# ---------------------------------------------------------------- assembly
class Bitmaps:
    def __init__(self, bare):
        self.bare = bare
        self.images = {}  # id -> (image, frame height)
        self.uses = []  # (id, x, y, resting frame)
        self.problems = []

    def crop(self, x, y, w, h):
        return self.bare.crop((x, y, x + w, y + h))

    def add(self, bid, x, y, w, h, make_frames, resting):
        """make_frames(bg) -> list of frames; a second use must sit on the same panel.
        x, y, w, h: the control's 100 % rectangle, drawn at its device rectangle."""
        x, y, w, h = D(x), D(y), L(w), L(h)
        bg = self.crop(x, y, w, h)
        if bid in self.images:
            first = self.images[bid][2]
            if list(first.getdata()) != list(bg.getdata()):
                self.problems.append("bitmap %d: panel differs under the use at (%d, %d)" %
                                     (bid, x, y))
        else:
            frames = make_frames(bg)
            if any(f.size != (w, h) for f in frames):
                self.problems.append("bitmap %d: a frame is not %d x %d" % (bid, w, h))
            self.images[bid] = (stack(frames), h, bg)
        self.uses.append((bid, x, y, resting))

    def window_background(self):
        img = self.bare.copy()
        for bid, x, y, resting in self.uses:
            strip, fh, _ = self.images[bid]
            img.paste(strip.crop((0, resting * fh, strip.width, (resting + 1) * fh)), (x, y))
        return img


def build():
    bare = draw_bare_panel()
    bm = Bitmaps(bare)

    for bid, x, y, _l, _lo, _hi, accent, rest in KNOBS:
        w, h = knob_size(bid)
        bm.add(bid, x, y, w, h, lambda bg, a=accent: make_knob(bg, a), round(rest * 100))

    bm.add(BYPASS_BUTTON[0], BYPASS_BUTTON[1], BYPASS_BUTTON[2], 25, 22,
           lambda bg: [bypass_button(bg, False), bypass_button(bg, True)], 0)
    for bid, x, y in ROUND_BUTTONS:
        bm.add(bid, x, y, 24, 20, lambda bg: [round_button(bg, False), round_button(bg, True)],
               0)
    for bid, x, y, w, fh, n, rest in SLIDE_SWITCHES:
        bm.add(bid, x, y, w, fh, lambda bg, n=n: [slide_switch(bg, n, p) for p in range(n)], rest)
    for bid, x, y, w, fh, name in SECTION_NAMES:
        bm.add(bid, x, y, w, fh,
               lambda bg, s=name: [section_name(bg, s, False), section_name(bg, s, True)], 1)

    chars164 = [" "] + [str(i) for i in range(10)]
    chars165 = chars164 + ["-", "+"]
    for bid, x in DIGITS:
        chars = chars165 if bid == 165 else chars164
        bm.add(bid, x, DIGIT_TOP, 13, 16, lambda bg, c=chars: [digit_frame(bg, ch) for ch in c],
               0)
    for x in POINTS:
        bm.add(163, x, POINT_TOP, 3, 2,
               lambda bg: [dots_frame(bg, [(1.5, 1.0)], False, (3, 2)),
                           dots_frame(bg, [(1.5, 1.0)], True, (3, 2))],
               0)
    for x in COLONS:
        dots = [(1.5, 2.4), (1.5, 6.0)]
        bm.add(166, x, COLON_TOP, 3, 8,
               lambda bg, d=dots: [dots_frame(bg, d, False, (3, 8)),
                                   dots_frame(bg, d, True, (3, 8))],
               0)

    for bid, x, y, w, direction in STEP_BUTTONS:
        bm.add(bid, x, y, w, 19,
               lambda bg, dr=direction: [step_button(bg, dr, False), step_button(bg, dr, True)], 0)

    for x, y in METERS:
        bm.add(173, x, y, METER_W, METER_H,
               lambda bg: [meter_frame(bg, k) for k in range(METER_FRAMES)], 0)
    bid, x, y = WAVE_SWITCH
    bm.add(bid, x, y, WAVE_W, WAVE_H, lambda bg: [wave_frame(bg, k) for k in range(WAVE_FRAMES)],
           0)

    labels = {992: "BANK", 993: "PRESET", 994: "MIDI"}
    for bid, x, y, fh, n in PRESET_BUTTONS:
        w = PRESET_WIDTHS[bid]
        if bid in (990, 991):
            make = lambda bg, save=(bid == 991): [arrow_button(bg, save, s) for s in range(3)]
        elif bid in labels:
            make = lambda bg, t=labels[bid]: [label_button(bg, t, s) for s in range(3)]
        elif bid == 995:
            make = lambda bg: [rocker(bg, s) for s in range(5)]
        else:
            make = lambda bg, t=("learn" if bid == 998 else "unlearn"): [
                learn_button(bg, t, s) for s in range(3)]
        bm.add(bid, x, y, w, fh, make, 0)

    return bm


BIT_DEPTH = {129: 8, 163: 4, 166: 4}


def draw_density(density):
    """Every bitmap of one density: id -> picture. Stops on a panel mismatch."""
    global S
    S = 1 if density == 100 else density / 100
    bm = build()
    if bm.problems:
        for p in bm.problems:
            print("%d %%: %s" % (density, p), file=sys.stderr)
        sys.exit(1)
    outputs = {128: bm.window_background(), 129: draw_rear()}
    for bid, (strip, _fh, _bg) in bm.images.items():
        outputs[bid] = strip
    S = 1
    return outputs


def write_bmp_set(outputs):
    os.makedirs(OUT_DIR, exist_ok=True)
    for bid in sorted(outputs):
        bits = BIT_DEPTH.get(bid, 24)
        data = bmp_24(outputs[bid]) if bits == 24 else bmp_indexed(outputs[bid], bits)
        with open(os.path.join(OUT_DIR, "%d.bmp" % bid), "wb") as f:
            f.write(data)
        print("%d.bmp  %d x %d  %d-bit" % (bid, outputs[bid].width, outputs[bid].height, bits))


def write_png_set(density, outputs):
    """8-bit RGB PNG, not interlaced, no metadata: the same bytes for the same pictures."""
    folder = os.path.join(OUT_DIR, str(density))
    os.makedirs(folder, exist_ok=True)
    for bid in sorted(outputs):
        img = outputs[bid].convert("RGB")
        img.save(os.path.join(folder, "%d.png" % bid), "PNG", compress_level=9)
        print("%d/%d.png  %d x %d" % (density, bid, img.width, img.height))


def main():
    for density in DENSITIES:
        outputs = draw_density(density)
        if density == 100:
            write_bmp_set(outputs)
        else:
            write_png_set(density, outputs)


if __name__ == "__main__":
    main()
